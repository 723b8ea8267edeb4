// What the user sections of the settings window decide without the page: how stored preferences
// read, the checks before a request, the status texts and which navigation entries a search keeps.

/** A stored switch: missing reads as the default; "true"-only switches are on for "true" alone. */
export function toggleOn(stored: string | null, defaultOn: boolean): boolean {
  if (stored === null) return defaultOn;
  return defaultOn ? stored !== 'false' : stored === 'true';
}

/** A stored volume fraction as the slider's 0 to 100, the default when nothing usable is stored. */
export function sliderValue(stored: string | null, fallback: number): number {
  const n = stored === null ? Number.NaN : Number.parseFloat(stored);
  const fraction = Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : fallback;
  return Math.round(fraction * 100);
}

/** The slider's value as the stored fraction. */
export const storedVolume = (slider: number): string => String(slider / 100);

/** The storage key of a desktop preference: "jorvo_" and the control's id with "-" as "_". */
export const prefKeyOf = (controlId: string): string => `jorvo_${controlId.replaceAll('-', '_')}`;

/** The first problem with a password change's fields, before any request; null when they pass. */
export function passwordProblem(current: string, next: string, confirm: string): string | null {
  if (!current || !next) return 'Current and new password are required.';
  if (next.length < 8) return 'New password must be at least 8 characters.';
  if (next !== confirm) return 'New passwords do not match.';
  return null;
}

/** The trimmed authenticator code when it is six digits, else null. */
export function authenticatorCode(text: string): string | null {
  const code = text.trim();
  return /^\d{6}$/.test(code) ? code : null;
}

/** Only a picture carried in the answer itself is shown as the QR code. */
export function qrImageUrl(value: unknown): string | null {
  return typeof value === 'string' && /^data:image\/[\w.+-]+[;,]/i.test(value) ? value : null;
}

export function backupCountText(count: unknown): string {
  return typeof count === 'number' && Number.isFinite(count) ? `${count} backup codes remaining` : '';
}

export function recoveryStatusText(remaining: unknown): string {
  if (typeof remaining !== 'number' || !Number.isFinite(remaining)) return 'No recovery codes generated yet.';
  return `${remaining} unused recovery code${remaining === 1 ? '' : 's'}`;
}

/** A list of codes from an answer: its texts only. */
export function codeList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((code): code is string => typeof code === 'string' && code !== '') : [];
}

/** The navigation search: an entry stays when its label or its section's text holds the query. */
export function navEntryMatches(query: string, entryText: string, sectionText: string): boolean {
  const q = query.trim().toLowerCase();
  return q === '' || `${entryText} ${sectionText}`.toLowerCase().includes(q);
}

/** The badge a picker starts on: the first shown badge, else none. */
export function initialBadge(display: unknown): string | null {
  return Array.isArray(display) && display.length > 0 && display[0] !== null && display[0] !== undefined ? String(display[0]) : null;
}

/** An owned badge list: ids as text. */
export function ownedBadges(tiers: unknown): string[] {
  return Array.isArray(tiers) ? tiers.filter((id) => typeof id === 'string' || typeof id === 'number').map(String) : [];
}
