// The window's custom emoji and the emoji parts of each room and DM composer: the picker behind
// the emoji button and the ":" suggestions.
import type { Composers } from '../../composer/composers';
import { EMOJI_SHORTCODES } from '../../emoji/standard';
import { refreshEmojiPicker, toggleEmojiPicker, type PickerDeps } from '../../emoji/picker';
import { EmojiStore } from '../../emoji/store';
import { wireEmojiSuggestions } from '../../emoji/suggestions';
import type { CustomEmoji } from '../../markup/emoji';
import { DisposableStore, listenDom } from '../../util/disposable';
import { absoluteUrl } from '../../util/urls';
import type { FeatureContext } from './context';

export interface EmojiView {
  customEmojis: readonly CustomEmoji[];
  emojiShortcodes: ReadonlyMap<string, string>;
}

export interface EmojiFeature {
  view(): EmojiView;
  /** The room picker in a dialog of its own, beside `anchor`: shown or hidden; a pick goes to `insert`. */
  togglePicker(picker: HTMLElement, insert: (text: string) => void, anchor?: HTMLElement): void;
}

export function wireEmoji(ctx: FeatureContext, composers: Composers): EmojiFeature {
  const { doc, state } = ctx;
  const store = new EmojiStore({
    doc,
    serverUrl: () => state.serverUrl,
    hasToken: () => !!ctx.store.token(),
    api: (method, path, body) => ctx.api(method, path, body === undefined ? {} : { body }),
    socket: ctx.socket,
  });
  ctx.teardown.add(store.listen());
  ctx.teardown.add(ctx.socket.onConnect(() => {
    if (!state.isToolWindow) void store.loadCustomEmojis();
  }));
  const srcOf = (emoji: CustomEmoji): string | null => absoluteUrl(state.serverUrl, emoji.url);

  composers.attachExtras = (kind, code, editor) => {
    const part = (name: string): HTMLElement | null => doc.getElementById(`${kind}-float-${name}-${code}`);
    const listeners = new DisposableStore();
    const list = part('emoji-ac');
    if (list) listeners.add(wireEmojiSuggestions(editor.box, list, kind, { store, srcOf }));
    const picker = part('emoji-picker');
    const button = part('emoji-btn');
    const deps: PickerDeps = {
      store,
      storage: ctx.local,
      srcOf,
      anchor: button,
      insert: (text) => {
        editor.restoreSelection();
        editor.box.focus();
        if (!doc.execCommand('insertText', false, text)) editor.box.append(text);
        editor.box.dispatchEvent(new Event('input', { bubbles: true }));
      },
    };
    if (picker && button) {
      listeners.add(listenDom(button, 'click', () => toggleEmojiPicker(picker, kind, deps)));
      // An open picker follows the favourites, the emoji list and the categories in place.
      listeners.add(listenDom(doc, 'emoji-picks-changed' as keyof DocumentEventMap, () => refreshEmojiPicker(picker, kind, deps)));
      if (kind === 'dm') {
        listeners.add(listenDom(doc, 'mousedown', (event) => {
          const target = event.target as Node | null;
          if (target && !picker.contains(target) && !button.contains(target)) {
            picker.style.display = 'none';
            picker.hidden = true;
          }
        }));
      }
    }
    return () => listeners.dispose();
  };
  return {
    view: () => ({ customEmojis: store.customEmojis, emojiShortcodes: EMOJI_SHORTCODES }),
    togglePicker: (picker, insert, anchor) => toggleEmojiPicker(picker, 'room', { store, storage: ctx.local, srcOf, insert, anchor }),
  };
}
