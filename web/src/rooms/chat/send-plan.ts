// What Send does with the input's text: a music request, an announcement, or a message. Pure;
// the room chat carries the plan out.

/** The style tags of the input's markup, opening or closing, with or without a value. */
const STYLE_TAG = /\[\/?(?:b|i|u|color|size|font)(?:=[^\]]*)?\]/gi;
const OPENING_STYLE_TAGS = /^(?:\[(?:b|i|u|color|size|font)(?:=[^\]]*)?\])+/i;
const PLAY = /^\/play(?:\s+([\s\S]*))?$/i;
const POST = /^\/post\s+(\S[\s\S]*)$/i;
const ZERO_WIDTH = /\u200B/g;

export function stripStyleTags(text: string): string {
  return text.replace(STYLE_TAG, '');
}

type SendPlan =
  | { kind: 'nothing' }
  /** Ask the room's music player to play `query`. */
  | { kind: 'play'; query: string }
  /** Post an administrator's announcement of `text`. */
  | { kind: 'announce'; text: string }
  /** Send `text` (null: only the pending file goes). */
  | { kind: 'send'; text: string | null };

interface SendInput {
  /** The input as markup text. */
  markup: string;
  hasFile: boolean;
  /** An administrator or a holder of the "announcement" permission. */
  canAnnounce: boolean;
  whispering: boolean;
}

export function planSend(input: SendInput): SendPlan {
  const written = input.markup.trim();
  if (!written && !input.hasFile) return { kind: 'nothing' };
  let text = written;
  // Commands go without styling.
  const bare = stripStyleTags(text);
  if (bare.startsWith('/')) text = bare;
  const play = PLAY.exec(text);
  if (play) return { kind: 'play', query: (play[1] ?? '').trim() };
  if (input.canAnnounce && text && !input.whispering) {
    const announced = announcedText(written);
    if (announced !== null) return { kind: 'announce', text: announced };
  }
  return { kind: 'send', text: text || null };
}

/**
 * "/post text" or "!text" (more than the mark alone), read without zero-width spaces; the style
 * tags that open the message stay in front of the announced text. Null when it is no announcement.
 */
export function announcedText(markup: string): string | null {
  const text = markup.replace(ZERO_WIDTH, '');
  const opening = OPENING_STYLE_TAGS.exec(text)?.[0] ?? '';
  const rest = text.slice(opening.length);
  const plain = stripStyleTags(rest).trim();
  let body: string | null = null;
  if (POST.test(plain)) body = POST.exec(rest.trimStart())?.[1] ?? null;
  else if (plain.length > 1 && plain.startsWith('!')) body = rest.trimStart().slice(1);
  if (body === null || stripStyleTags(body).trim() === '') return null;
  return opening + body.trim();
}
