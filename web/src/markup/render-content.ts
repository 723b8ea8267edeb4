// `renderContent`: a message's content as HTML, for every message view. The passes run in a
// fixed order over the raw text; placeholders.ts says why that keeps them out of each other's
// tags, and why text is escaped exactly once.
import { escapeHtml } from '../util/escape-html';
import { absoluteUrl } from '../util/urls';
import { renderBbcode } from './bbcode';
import { renderMarkdownBlocks } from './blocks';
import { readableTextColor as canvasReadableTextColor } from './colors';
import { emojiPass, isEmojiOnly, type EmojiSources } from './emoji';
import { formatFileSize } from './file-size';
import { Placeholders, PLACEHOLDER_CHARS, withoutPlaceholders } from './placeholders';
import { safeHttpUrl } from './safe-url';

export { formatFileSize };

export interface MarkupOptions extends EmojiSources {
  /** The signed-in user's `username`; mentions of it are marked. */
  currentUsername?: string | null;
  /** Chat font key (lower case) → CSS font stack. */
  chatFontStacks?: ReadonlyMap<string, string>;
  /** Hosts of the GIF service's media: their https URLs show as images. None by default. */
  gifMediaHosts?: RegExp | null;
  /** Defaults to the canvas check of the page. */
  readableTextColor?: (color: string) => string;
  /** Characters rendered with the markup, `MARKUP_LIMIT` by default. */
  markupLimit?: number;
}

export const DECRYPT_FAILED_TEXT = '[Encrypted — unable to decrypt]';
/** Characters of a message that get the markup; the rest of a longer text shows as plain text. */
export const MARKUP_LIMIT = 20_000;
/** The longest link label or image description. */
export const LABEL_MAX = 1000;

// Each pattern scans any stretch of text a bounded number of times, so a hostile message costs
// time in proportion to its length: a fence's language cannot give characters back to the code;
// a label holds no "[", so a run of openings fails at once instead of each scanning on; a URL
// stops before "](", so no two URLs are scanned over the same text.
const UPLOADED_IMAGE = /^\/uploads\/[\w\-./]+\.(jpg|jpeg|png|gif|webp)(\?[^\s]*)?$/i;
const FILE_ATTACHMENT = /^\[file:([^\]]+)\]\(([^|]+)\|([^)]+)\)$/;
const CODE_BLOCK = /```([\w+-]*)(?![\w+-])\n?([\s\S]*?)```/g;
const LABEL = `[^\\[\\]]`;
const URL_BODY = `https?:\\/\\/(?:[^\\s)\\]${PLACEHOLDER_CHARS}]|\\](?!\\())+`;
const IMAGE = new RegExp(`!\\[(${LABEL}{0,${LABEL_MAX}})\\]\\((${URL_BODY})\\)`, 'g');
const LINK = new RegExp(`\\[(${LABEL}{1,${LABEL_MAX}})\\]\\((${URL_BODY})\\)`, 'g');
const BARE_URL = new RegExp(`(^|[\\s(])(https?:\\/\\/[^\\s<\\[\\]${PLACEHOLDER_CHARS}]+)`, 'g');
const URL_TRAIL = new Set('.,;:!?)]');
const IMAGE_URL = /\.(?:jpg|jpeg|png|gif|webp)(?:\?.*)?$/i;
const MENTION = /(?<=^|\s)@(\w{1,30})/g;
const SPOILER = /\|\|([\s\S]+?)\|\|/g;
const ACTION = /^_([\s\S]+)_$/;
const STRONG = /\*\*([^*\n]+)\*\*/g;
const EM = /(?<!\*)\*([^*\n]+)\*(?!\*)/g;
const DEL = /~~([^~\n]+)~~/g;
const CODE = /`([^`\n]+)`/g;

const LINK_REL = 'noopener noreferrer nofollow';

const chatImage = (src: string, alt: string): string =>
  `<img class="chat-image" src="${escapeHtml(src)}" alt="${escapeHtml(alt)}" loading="lazy" decoding="async">`;

const linkOpen = (href: string): string => `<a href="${escapeHtml(href)}" target="_blank" rel="${LINK_REL}">`;

function decryptFailure(): string {
  return '<span class="e2e-decrypt-fail" title="This device could not derive the key used for this message — click to try fixing it">'
    + '\u{1F512} Encrypted — unable to decrypt <span class="e2e-fix-hint">(tap to fix)</span></span>';
}

const AUDIO = new Set(['mp3', 'wav', 'ogg', 'm4a', 'flac']);
const VIDEO = new Set(['mp4', 'webm', 'mov', 'mkv']);
const ARCHIVES = new Set(['zip', 'rar', '7z', 'tar', 'gz']);

/**
 * A file attachment: an audio player, a video card (chat-images.ts puts the player in its place on
 * a click, so a list of videos builds no player controls), or a download card.
 */
export function renderFileAttachment(name: string, url: string, size: string, serverUrl: string): string {
  const dot = name.lastIndexOf('.');
  const ext = dot >= 0 ? name.slice(dot + 1).toLowerCase() : '';
  const src = escapeHtml(absoluteUrl(serverUrl, url));
  const meta = `<div class="file-attachment-meta"><span class="file-attachment-name">${escapeHtml(name)}</span>`
    + `<span class="file-attachment-size">${escapeHtml(size)}</span></div>`;
  if (AUDIO.has(ext)) return `<div class="file-attachment"><audio controls src="${src}"></audio>${meta}</div>`;
  if (VIDEO.has(ext)) {
    return `<div class="file-attachment"><button type="button" class="chat-video-card" data-src="${src}" aria-label="Play ${escapeHtml(name)}"></button>${meta}</div>`;
  }
  const icon = ext === 'pdf' ? '\u{1F4C4}' : ARCHIVES.has(ext) ? '\u{1F4E6}' : '\u{1F4CE}';
  return `<a class="file-attachment file-attachment-link" href="${src}" target="_blank" rel="noopener noreferrer" download="${escapeHtml(name)}">`
    + `<span class="file-attachment-icon">${icon}</span>${meta}</a>`;
}

function bareUrl(slots: Placeholders, options: MarkupOptions, lead: string, found: string): string {
  let end = found.length;
  while (end > 0 && URL_TRAIL.has(found[end - 1]!)) end--;
  const text = found.slice(0, end);
  const trail = found.slice(end);
  const href = safeHttpUrl(text);
  if (!href) return lead + found;
  const url = new URL(href);
  const gif = url.protocol === 'https:' && !!options.gifMediaHosts?.test(url.hostname);
  // The shown URL text is part of the link, so no later pass reads markup into it.
  const html = IMAGE_URL.test(text) || gif ? chatImage(href, '') : `${linkOpen(href)}${escapeHtml(text)}</a>`;
  return lead + slots.put(html) + trail;
}

function renderRichText(text: string, options: MarkupOptions): string {
  const slots = new Placeholders();
  const emojiOnly = isEmojiOnly(text);
  let work = slots.guard(text);
  work = work.replace(CODE_BLOCK, (_all, lang: string, code: string) =>
    slots.put(`<div class="code-block" data-lang="${escapeHtml(lang)}"><pre><code>${slots.finish(code)}</code></pre></div>`));
  work = work.replace(IMAGE, (all, alt: string, url: string) => {
    const src = safeHttpUrl(url);
    return src ? slots.put(chatImage(src, withoutPlaceholders(alt))) : all;
  });
  work = work.replace(LINK, (all, label: string, url: string) => {
    const href = safeHttpUrl(url);
    return href ? slots.wrap(linkOpen(href), label, '</a>') : all;
  });
  work = work.replace(BARE_URL, (_all, lead: string, found: string) => bareUrl(slots, options, lead, found));
  const self = options.currentUsername ? options.currentUsername.toLowerCase() : null;
  work = work.replace(MENTION, (_all, name: string) =>
    slots.put(`<span class="mention${name.toLowerCase() === self ? ' mention-self' : ''}">@${escapeHtml(name)}</span>`));
  work = work.replace(SPOILER, (_all, inner: string) => slots.wrap('<span class="spoiler">', inner, '</span>'));
  work = emojiPass(work, slots, options);
  const action = ACTION.exec(work);
  if (action) {
    work = slots.wrap('<em class="action-text">', action[1]!, '</em>');
  } else {
    work = work
      .replace(STRONG, (_all, inner: string) => slots.wrap('<strong>', inner, '</strong>'))
      .replace(EM, (_all, inner: string) => slots.wrap('<em>', inner, '</em>'))
      .replace(DEL, (_all, inner: string) => slots.wrap('<del>', inner, '</del>'))
      .replace(CODE, (_all, inner: string) => slots.wrap('<code>', inner, '</code>'));
  }
  work = renderMarkdownBlocks(work, slots);
  // A code block is finished HTML behind its placeholder, so BBCode written inside stays as written.
  work = renderBbcode(work, slots, {
    chatFontStacks: options.chatFontStacks,
    readableTextColor: options.readableTextColor ?? canvasReadableTextColor,
  });
  if (emojiOnly) work = slots.wrap('<span class="emoji-only-msg">', work, '</span>');
  return slots.finish(work);
}

/** A message's content as HTML; an absent text gives an empty text. */
export function renderContent(content: unknown, options: MarkupOptions): string {
  if (content === null || content === undefined) return '';
  const text = String(content);
  if (text === DECRYPT_FAILED_TEXT) return decryptFailure();
  const trimmed = text.trim();
  if (UPLOADED_IMAGE.test(trimmed)) return chatImage(absoluteUrl(options.serverUrl, trimmed)!, '');
  const file = FILE_ATTACHMENT.exec(trimmed);
  if (file) return renderFileAttachment(file[1]!, file[2]!, file[3]!, options.serverUrl);
  const head = markedUpLength(text, options.markupLimit ?? MARKUP_LIMIT);
  if (head >= text.length) return renderRichText(text, options);
  return renderRichText(text.slice(0, head), options) + text.slice(head).split('\n').map(escapeHtml).join('<br>');
}

/** How much of the text gets the markup: up to the limit, never half of a surrogate pair. */
function markedUpLength(text: string, limit: number): number {
  if (text.length <= limit) return text.length;
  const last = text.charCodeAt(limit - 1);
  return last >= 0xd800 && last <= 0xdbff ? limit - 1 : limit;
}

/** The visible text of the rendered content. The HTML is parsed in an inert template. */
export function contentPlainText(content: unknown, options: MarkupOptions, doc: Document = document): string {
  const template = doc.createElement('template');
  template.innerHTML = renderContent(content, options);
  return template.content.textContent ?? '';
}
