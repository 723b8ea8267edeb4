// The checks and texts of the menu's dialogs: usernames, amounts, the balance preview, reports.

export const USERNAME_MAX = 26;
export const USERNAME_HINT = '1-26 characters — letters, numbers, spaces, symbols all allowed';
export const DISPLAY_NAME_MIN = 5;
export const CURRENCY_MIN = 1;
export const CURRENCY_MAX = 1_000_000;
export const BALANCE_STEP_MAX = 10_000_000;
export const NOTE_MAX = 200;
export const REPORT_DETAILS_MAX = 1000;

export interface UsernameCheck {
  ok: boolean;
  text: string;
}

/** The hint under the username field, on every input. */
export function checkUsername(typed: string, current: string): UsernameCheck {
  const name = typed.trim();
  if (name === '') return { ok: false, text: USERNAME_HINT };
  if ([...name].length > USERNAME_MAX) return { ok: false, text: 'Too long — maximum 26 characters' };
  // eslint-disable-next-line no-control-regex
  if (/[\u0000-\u001f\u007f]/.test(name)) return { ok: false, text: 'No control characters allowed' };
  if (name === current) return { ok: false, text: "That's already their username" };
  return { ok: true, text: 'Looks good' };
}

/** A typed whole amount within the bounds, or null. */
export function wholeAmount(typed: string, min: number, max: number): number | null {
  const text = typed.trim();
  if (text === '') return null;
  const n = Math.round(Number(text));
  return Number.isFinite(n) && n >= min && n <= max ? n : null;
}

/** Add Currency: 1 to 1,000,000 coins. */
export const currencyAmount = (typed: string): number | null => wholeAmount(typed, CURRENCY_MIN, CURRENCY_MAX);

/** The balance editor: a non-zero step of at most ten million either way. */
export function balanceStep(typed: string): number | null {
  const n = wholeAmount(typed, -BALANCE_STEP_MAX, BALANCE_STEP_MAX);
  return n === 0 ? null : n;
}

/** "New balance: …" while typing; empty for a missing or zero amount. Never below zero. */
export function balancePreview(balance: number, typed: string, locale?: string): string {
  const step = balanceStep(typed);
  if (step === null) return '';
  return `New balance: ${Math.max(0, balance + step).toLocaleString(locale)} QN`;
}

export type ReportKind = 'user' | 'room' | 'issue';

export interface ReportForm {
  kind: ReportKind;
  title: string;
  /** "Reporting: …", or null. */
  subject: string | null;
  categories: ReadonlyArray<{ value: string; label: string }>;
  placeholder: string;
}

/** Anything but "user" and "room" is an "issue". */
export function reportKind(kind: unknown): ReportKind {
  return kind === 'user' || kind === 'room' ? kind : 'issue';
}

export function reportForm(kind: unknown, name: string | null | undefined): ReportForm {
  const given = typeof name === 'string' && name !== '' ? name : null;
  switch (reportKind(kind)) {
    case 'user': return {
      kind: 'user',
      title: `Report ${given ?? 'User'}`,
      subject: given === null ? null : `Reporting: ${given}`,
      categories: [
        { value: 'harassment', label: 'Harassment or bullying' }, { value: 'spam', label: 'Spam' },
        { value: 'inappropriate', label: 'Inappropriate content' }, { value: 'impersonation', label: 'Impersonation' },
        { value: 'other', label: 'Other' },
      ],
      placeholder: 'What happened?',
    };
    case 'room': return {
      kind: 'room',
      title: given === null ? 'Report Room' : `Report #${given}`,
      subject: given === null ? null : `Reporting: #${given}`,
      categories: [
        { value: 'inappropriate', label: 'Inappropriate name / topic / content' }, { value: 'spam', label: 'Spam or scam room' },
        { value: 'harassment', label: 'Harassment hub' }, { value: 'other', label: 'Other' },
      ],
      placeholder: "What's wrong with this room?",
    };
    default: return {
      kind: 'issue',
      title: 'Report an Issue',
      subject: null,
      categories: [
        { value: 'bug', label: 'Bug / technical issue' }, { value: 'inappropriate', label: 'Inappropriate content' },
        { value: 'harassment', label: 'Harassment or abuse' }, { value: 'other', label: 'Other' },
      ],
      placeholder: 'Describe the issue…',
    };
  }
}
