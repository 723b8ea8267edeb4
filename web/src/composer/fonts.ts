// The chat fonts of a window: the list from the server (the four packaged ones until it answers),
// their stacks, and their font faces. Every load, good or not, tells the page's composers.
import type { ApiResult } from '../net/rest';
import { chatFontOf, DEFAULT_CHAT_FONTS, fontStack, type ChatFont } from './format';

export const FONTS_CHANGED = 'chat-fonts-changed';
const FACES_ID = 'rt-chat-font-faces';

/** A quoted CSS string: only what a CSS string may hold unescaped stays as it is. */
const cssString = (text: string): string => `"${text.replace(/[^\w .:/?=&%#+~,@-]/g, (c) => `\\${c.codePointAt(0)!.toString(16)} `)}"`;

/** A font's source: an http(s) URL, a server path made absolute; anything else none. */
function fontSource(src: string, serverUrl: string): string | null {
  try {
    const url = new URL(src, serverUrl);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    // Not a URL.
    return null;
  }
}

export class ChatFonts {
  private fonts: ChatFont[] = [...DEFAULT_CHAT_FONTS];
  private stacks = new Map<string, string>();

  constructor(private readonly doc: Document, private readonly serverUrl: () => string) {
    this.rebuildStacks();
  }

  get list(): readonly ChatFont[] {
    return this.fonts;
  }

  /** Key → CSS font stack, for the message display. */
  get fontStacks(): ReadonlyMap<string, string> {
    return this.stacks;
  }

  stackOf(key: string | null): string | null {
    return key ? this.stacks.get(key) ?? null : null;
  }

  /** `loadChatFonts`: a non-empty list replaces the current one; then the faces and the event, always. */
  async load(get: () => Promise<ApiResult<{ fonts?: unknown }>>): Promise<void> {
    try {
      const answer = await get();
      const listed = answer.ok && Array.isArray(answer.data?.fonts) ? answer.data!.fonts : [];
      const fonts = listed.map(chatFontOf).filter((font): font is ChatFont => font !== null);
      if (fonts.length) this.fonts = fonts;
    } catch {
      // The list stays.
    }
    this.rebuildStacks();
    this.writeFaces();
    this.doc.dispatchEvent(new Event(FONTS_CHANGED));
  }

  private rebuildStacks(): void {
    this.stacks = new Map();
    for (const font of this.fonts) {
      const stack = fontStack(font);
      if (stack) this.stacks.set(font.key, stack);
    }
  }

  private writeFaces(): void {
    let style = this.doc.getElementById(FACES_ID) as HTMLStyleElement | null;
    if (!style) {
      style = this.doc.createElement('style');
      style.id = FACES_ID;
      this.doc.head.append(style);
    }
    style.textContent = this.fonts.map((font) => {
      const src = font.src_url ? fontSource(font.src_url, this.serverUrl()) : null;
      if (!src) return '';
      const format = font.format ? ` format(${cssString(font.format)})` : '';
      return `@font-face { font-family: ${cssString(font.family)}; src: url(${cssString(src)})${format}; font-weight: 400; font-style: normal; font-display: swap; }`;
    }).filter(Boolean).join('\n');
  }
}
