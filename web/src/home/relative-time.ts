// How long ago something happened, in the short form the lists show.

/** The locale's short month and day. */
function shortDate(date: Date): string {
  return date.toLocaleDateString(undefined, { month: 'short', day: 'numeric' });
}

function timeOf(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const time = typeof value === 'number' ? value : Date.parse(String(value));
  return Number.isFinite(time) ? time : null;
}

/** Empty for a missing or unreadable time; a time in the future reads "just now". */
export function relativeTime(value: unknown, now: number, formatDate: (date: Date) => string = shortDate): string {
  const time = timeOf(value);
  if (time === null) return '';
  const age = Math.max(0, Math.floor((now - time) / 1000));
  if (age < 60) return 'just now';
  if (age < 3600) return `${Math.floor(age / 60)}m ago`;
  if (age < 86_400) return `${Math.floor(age / 3600)}h ago`;
  if (age < 604_800) return `${Math.floor(age / 86_400)}d ago`;
  return formatDate(new Date(time));
}
