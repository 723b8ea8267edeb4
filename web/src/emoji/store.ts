// The window's custom emoji, categories and favourites: loaded on connect, kept live by the
// server's events, and put into the messages already shown when an emoji is added or changed.
import type { CustomEmoji } from '../markup/emoji';
import type { ApiResult } from '../net/rest';
import type { ServerEvents } from '../net/socket-events';
import type { SocketPort } from '../net/socket-port';
import { DisposableStore, type Disposer } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import { DEFAULT_CATEGORIES, replaceTokens, toggledFavorites, tokenImages, type EmojiCategory } from './rules';

export const PICKS_CHANGED = 'emoji-picks-changed';
const SIZE_CLASSES = ['size-xxs', 'size-xs', 'size-s', 'size-m', 'size-l', 'size-xl', 'size-xxl'];
const SKIPPED = 'code, pre, a, .custom-emoji, .yahoo-emoji, .inline-code, .spoiler';

type Api = <T>(method: string, path: string, body?: unknown) => Promise<ApiResult<T>>;

export interface EmojiStoreDeps {
  doc: Document;
  serverUrl(): string;
  hasToken(): boolean;
  api: Api;
  socket: Pick<SocketPort, 'on'>;
  /** The admin emoji list and the category manager, when this window shows them. */
  rendered?(): void;
}

export class EmojiStore {
  customEmojis: CustomEmoji[] = [];
  categories: EmojiCategory[] = [];
  favorites: string[] = [];

  constructor(private readonly deps: EmojiStoreDeps) {}

  /** The categories in use: the server's, or the four defaults while it sends none. */
  get shownCategories(): readonly EmojiCategory[] {
    return this.categories.length ? this.categories : DEFAULT_CATEGORIES;
  }

  private picksChanged(): void {
    this.deps.doc.dispatchEvent(new Event(PICKS_CHANGED));
  }

  listen(): Disposer {
    const store = new DisposableStore();
    const on = this.deps.socket.on;
    store.add(on('emoji-categories-updated', () => {
      void Promise.all([this.loadEmojiCategories(), this.loadFavoriteEmojis()]).then(() => {
        this.deps.rendered?.();
        this.picksChanged();
      });
    }));
    store.add(on('emoji-picks-updated', ({ names }) => {
      this.favorites = names;
      this.picksChanged();
    }));
    store.add(on('emoji-updated', (payload) => this.emojiUpdated(payload)));
    return () => store.dispose();
  }

  async loadEmojiCategories(): Promise<void> {
    const answer = await this.deps.api<{ categories?: unknown }>('GET', '/api/emoji-categories');
    if (answer.ok && Array.isArray(answer.data?.categories)) {
      this.categories = answer.data!.categories.filter((c): c is EmojiCategory => !!c && typeof (c as EmojiCategory).key === 'string');
    }
  }

  async loadFavoriteEmojis(): Promise<void> {
    const answer = await this.deps.api<{ names?: unknown }>('GET', '/api/emoji-picks');
    if (answer.ok && Array.isArray(answer.data?.names)) this.favorites = answer.data!.names.filter((n): n is string => typeof n === 'string');
  }

  /** `loadCustomEmojis`: categories and favourites side by side, then the emoji list. Only with a session. */
  async loadCustomEmojis(): Promise<void> {
    if (!this.deps.hasToken()) return;
    await Promise.all([this.loadEmojiCategories(), this.loadFavoriteEmojis()]);
    const answer = await this.deps.api<{ emojis?: unknown }>('GET', '/api/emojis');
    if (answer.ok && Array.isArray(answer.data?.emojis)) {
      this.customEmojis = answer.data!.emojis.filter((e): e is CustomEmoji => !!e && typeof (e as CustomEmoji).name === 'string');
      this.deps.rendered?.();
    }
  }

  /** `toggleFavoriteEmoji`: the whole list goes to the server; a failure leaves the local change. */
  toggleFavoriteEmoji(name: string): void {
    if (!this.deps.hasToken()) return;
    this.favorites = toggledFavorites(this.favorites, name);
    void this.deps.api('PUT', '/api/emoji-picks', { names: this.favorites });
    this.picksChanged();
  }

  private emojiUpdated({ name, size, code, added }: ServerEvents['emoji-updated']): void {
    void this.loadCustomEmojis().then(() => {
      this.replaceNewEmojiInMessages(added);
      this.picksChanged();
      this.deps.rendered?.();
    });
    if (!name) return;
    for (const el of this.deps.doc.querySelectorAll<HTMLElement>('img.custom-emoji, .custom-emoji-preview')) {
      if (!(el.getAttribute('alt') ?? '').includes(name)) continue;
      if (size) {
        el.classList.remove(...SIZE_CLASSES);
        el.classList.add(`size-${size}`);
      }
      if (code !== undefined) el.title = code || `:${name}:`;
    }
  }

  /** `replaceNewEmojiInMessages`: the named emoji's tokens in the shown messages become their images. */
  replaceNewEmojiInMessages(names: readonly string[]): void {
    if (!names.length || !this.customEmojis.length) return;
    const images = tokenImages(names, this.customEmojis, (emoji) => absoluteUrl(this.deps.serverUrl(), emoji.url) || null);
    if (!images.size) return;
    const tokens = [...images.keys()];
    const doc = this.deps.doc;
    for (const content of doc.querySelectorAll<HTMLElement>('.message-content')) {
      if (!tokens.some((token) => content.textContent?.includes(token))) continue;
      const walker = doc.createTreeWalker(content, 4);
      const texts: Text[] = [];
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const text = node as Text;
        if (!text.parentElement?.closest(SKIPPED) && tokens.some((token) => text.data.includes(token))) texts.push(text);
      }
      for (const text of texts) {
        const html = replaceTokens(text.data, images);
        if (html === null) continue;
        const template = doc.createElement('template');
        template.innerHTML = html;
        text.replaceWith(template.content);
      }
    }
  }
}
