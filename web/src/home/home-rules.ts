// The home card's texts: greeting by the hour, the user's name and the reports badge.
import { counterText } from '../net/records';

export function greetingFor(hour: number): string {
  if (hour >= 5 && hour <= 11) return 'Good Morning';
  if (hour >= 12 && hour <= 16) return 'Good Afternoon';
  if (hour >= 17 && hour <= 20) return 'Good Evening';
  return 'Good Night';
}


/** A whole number, at least 0. */
function reportsCount(value: unknown): number {
  const n = Math.trunc(Number(value));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

interface ReportsBadge {
  /** null hides the badge. */
  text: string | null;
  title: string;
}

export function reportsBadge(value: unknown): ReportsBadge {
  const count = reportsCount(value);
  return { text: counterText(count), title: count === 0 ? 'Reports' : `Reports — ${count} open` };
}
