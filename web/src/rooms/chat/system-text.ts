// A system line's text cut into pieces: plain text, names in their colour, and the badge icon.
// The pieces become DOM text and spans; nothing here is HTML, so no name can reach markup.
import { safeColor } from '../../util/colors';

export type TextPiece =
  | { kind: 'text'; text: string }
  | { kind: 'name'; text: string; color: string }
  | { kind: 'badge' };

const BADGE_TOKEN = '{{badge_icon}}';
const MUTED = 'var(--text-muted)';

interface SystemTextSource {
  text: string;
  /** Name → colour; every occurrence of every name is coloured, longest names first. */
  nameColors?: unknown;
  /** Without name colours: the first occurrence of this name takes `lineColor`. */
  username?: unknown;
  lineColor?: string;
  /** Whether "{{badge_icon}}" becomes the badge image. */
  badge: boolean;
}

function colouredNames(value: unknown): Array<[string, string]> {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return [];
  return Object.entries(value as Record<string, unknown>)
    .filter(([name]) => name !== '')
    .map(([name, color]): [string, string] => [name, safeColor(color) ?? MUTED])
    .sort((a, b) => b[0].length - a[0].length);
}

export function systemTextPieces(source: SystemTextSource): TextPiece[] {
  const { text } = source;
  const names = colouredNames(source.nameColors);
  const username = typeof source.username === 'string' && source.username !== '' ? source.username : null;
  const pieces: TextPiece[] = [];
  let plain = '';
  const flush = (): void => {
    if (plain) pieces.push({ kind: 'text', text: plain });
    plain = '';
  };
  let usernameDone = names.length > 0 || username === null;
  let at = 0;
  while (at < text.length) {
    if (source.badge && text.startsWith(BADGE_TOKEN, at)) {
      flush();
      pieces.push({ kind: 'badge' });
      at += BADGE_TOKEN.length;
      continue;
    }
    const named = names.find(([name]) => text.startsWith(name, at));
    if (named) {
      flush();
      pieces.push({ kind: 'name', text: named[0], color: named[1] });
      at += named[0].length;
      continue;
    }
    if (!usernameDone && text.startsWith(username!, at)) {
      flush();
      pieces.push({ kind: 'name', text: username!, color: source.lineColor ?? MUTED });
      at += username!.length;
      usernameDone = true;
      continue;
    }
    plain += text[at];
    at++;
  }
  flush();
  return pieces;
}

const JOIN_LEAVE = / (joined|left) the room\.$/;
export const isJoinLeaveText = (text: string): boolean => JOIN_LEAVE.test(text);

const LEADING_GIFT = /^\u{1F381}\s*/u;
/** A gift line's text without its leading gift sign and the blanks after it. */
export const withoutGiftSign = (text: string): string => text.replace(LEADING_GIFT, '');
