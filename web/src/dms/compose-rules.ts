// Text rules of the DM composer and the message menu: slash commands sent without formatting, and
// the plain text of a message's markup for copying.

const FORMAT_TAGS = /\[\/?(?:b|i|u)\]|\[(?:color|size|font)=[^\]]*\]|\[\/(?:color|size|font)\]/gi;

function withoutFormatTags(text: string): string {
  return text.replace(FORMAT_TAGS, '');
}

/** A text that, without its formatting, begins with "/" is a command: it goes without formatting. */
export function outgoingText(text: string): string {
  const plain = withoutFormatTags(text).trim();
  return plain.startsWith('/') ? plain : text;
}

const FILE_LINE = /^\[file:([^\]]+)\]\([^|)]+\|[^)]+\)$/gm;
const REWRITES: Array<[RegExp, string]> = [
  [/```[\w+-]*\n?([\s\S]*?)\s*```/g, '$1'],
  [/`([^`\n]+)`/g, '$1'],
  [/!\[([^\]]*)\]\([^)]*\)/g, '$1'],
  [/\[([^\]]+)\]\([^)]*\)/g, '$1'],
  [/\[(b|i|u|sup|sub)\]([\s\S]*?)\[\/\1\]/gi, '$2'],
  [/\[(color|size|font|bg)=[^\]]+\]([\s\S]*?)\[\/\1\]/gi, '$2'],
  [/\*\*([^*]+)\*\*/g, '$1'],
  [/~~([^~]+)~~/g, '$1'],
  [/\|\|([^|]+)\|\|/g, '$1'],
  [/\*([^*\n]+)\*/g, '$1'],
];

/** `markupToPlainText`: what a message says, without its markup. */
export function markupToPlainText(raw: unknown): string {
  let text = typeof raw === 'string' ? raw.replace(/\u200B/g, '') : '';
  if (text === '' || text.startsWith('e2e-img:')) return '';
  text = text.replace(FILE_LINE, '$1');
  for (let round = 0; round < 5; round++) {
    const before = text;
    for (const [pattern, replacement] of REWRITES) text = text.replace(pattern, replacement);
    if (text === before) break;
  }
  return text;
}
