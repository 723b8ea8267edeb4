// The emoji pickers of the DM and room windows: search, recents, the tabs of favourites, custom
// categories and the standard emoji by group, and a star on each custom emoji that toggles it as a
// favourite. The picker opens beside the button that opened it.
import { findCustomEmoji, type CustomEmoji } from '../markup/emoji';
import { element } from '../ui/element';
import { addRecentEmoji, FAVORITES_TAB, pickerPlacement, pickerTabs, readRecentEmojis, RECENTS_KEY, searchEmoji, tokenOf } from './rules';
import { STANDARD_CATEGORIES } from './standard';
import type { EmojiStore } from './store';

export interface PickerDeps {
  store: EmojiStore;
  storage: Storage | null;
  srcOf(emoji: CustomEmoji): string | null;
  /** Inserts a pick's text where the user was typing. */
  insert(text: string): void;
  /** The button that opens the picker: the picker is placed beside it. */
  anchor?: HTMLElement | null;
}

interface Tab {
  key: string;
  label: string;
  icon: string;
  emojis: ReadonlyArray<string | CustomEmoji>;
  standard?: boolean;
}

/** The selected tab per kind of picker, for the life of the page. */
const selectedTab = { dm: null as string | null, room: null as string | null };

const TEXTS = {
  dm: { search: 'Search emoji…', searchClass: 'emoji-search-input', recent: 'Recently Used', clear: 'Clear recently used emojis', shownRecents: 10 },
  room: { search: 'Search emojis…', searchClass: 'emoji-search-input rep-search', recent: 'Recent', clear: 'Clear recently used', shownRecents: 5 },
};

function defaultTab(kind: 'dm' | 'room', tabs: readonly Tab[]): string | null {
  const keys = tabs.map((tab) => tab.key);
  if (keys.includes(FAVORITES_TAB)) return FAVORITES_TAB;
  if (kind === 'room' && keys.includes('cuties')) return 'cuties';
  return keys[0] ?? null;
}

const isShown = (picker: HTMLElement): boolean => picker.style.display === 'flex' && !picker.hidden;

/**
 * `renderDmEmojiPicker` and `renderRoomEmojiPicker`: the picker rebuilt, shown, the search focused.
 * `refresh` redraws a shown picker where it is, keeping the search being typed and its caret.
 */
export function renderEmojiPicker(picker: HTMLElement, kind: 'dm' | 'room', deps: PickerDeps, refresh = false): void {
  const doc = picker.ownerDocument;
  const typed = refresh ? picker.querySelector<HTMLInputElement>('.emoji-search-input') : null;
  const hadFocus = !!typed && doc.activeElement === typed;
  const caret = typed ? [typed.selectionStart, typed.selectionEnd] as const : null;
  const { store } = deps;
  const texts = TEXTS[kind];
  // Custom tabs first, as the server's categories order them; the standard groups after them.
  const tabs: Tab[] = [
    ...pickerTabs(store.customEmojis, store.shownCategories, store.favorites),
    ...STANDARD_CATEGORIES.map((group) => ({ ...group, standard: true })),
  ];
  if (!tabs.some((tab) => tab.key === selectedTab[kind])) selectedTab[kind] = defaultTab(kind, tabs);

  const item = (pick: string | CustomEmoji): HTMLElement => {
    const custom = typeof pick === 'string' ? findCustomEmoji(pick, store.customEmojis) : pick;
    const src = custom ? deps.srcOf(custom) : null;
    const button = element(doc, 'button', { className: `emoji-item emoji-btn-inline${src ? ' has-fav-star' : ''}`, attrs: { type: 'button' } });
    if (custom && src) {
      const name = custom.name ?? '';
      const fav = store.favorites.includes(name);
      button.title = name;
      button.append(
        element(doc, 'img', { className: `custom-emoji size-${custom.size ?? 'm'}`, attrs: { src, alt: `:${name}:` } }),
        element(doc, 'span', { className: `emoji-fav-star${fav ? ' is-fav' : ''}`, text: fav ? '\u2605' : '\u2606', attrs: { 'data-emoji-fav': name, title: 'Toggle Favorites tab' } }),
      );
    } else {
      button.textContent = typeof pick === 'string' ? pick : tokenOf(pick);
    }
    button.addEventListener('click', (event) => {
      const star = (event.target as Element | null)?.closest<HTMLElement>('.emoji-fav-star');
      if (star) {
        store.toggleFavoriteEmoji(star.dataset.emojiFav ?? '');
        renderEmojiPicker(picker, kind, deps, true);
        return;
      }
      const chosen = custom ?? pick;
      addRecentEmoji(deps.storage, chosen);
      deps.insert(tokenOf(chosen));
    });
    return button;
  };

  const grid = element(doc, 'div', { className: 'emoji-grid' });
  const search = element(doc, 'input', { className: texts.searchClass, attrs: { type: 'text', placeholder: texts.search, maxlength: '30' } });
  const fill = (): void => {
    const query = search.value.trim();
    if (query) {
      const found = searchEmoji(query, store.customEmojis);
      grid.replaceChildren(...(found.length ? found.map(item) : [element(doc, 'div', { className: 'emoji-empty', text: 'No results' })]));
      return;
    }
    const tab = tabs.find((t) => t.key === selectedTab[kind]);
    if (!tab || !tab.emojis.length) {
      grid.replaceChildren(element(doc, 'div', { className: 'emoji-empty', text: 'Tap \u2606 on any emoji to add it to your Favorites tab' }));
      return;
    }
    grid.replaceChildren(...tab.emojis.map(item));
  };
  search.addEventListener('input', fill);
  if (typed) search.value = typed.value;

  const recents = readRecentEmojis(deps.storage).slice(0, texts.shownRecents);
  const recentRow = element(doc, 'div', { className: kind === 'room' ? 'rep-recent' : 'emoji-recent-row' }, [
    element(doc, 'span', { className: 'emoji-recent-label', text: recents.length || kind === 'dm' ? texts.recent : '' }),
    element(doc, 'span', { className: kind === 'room' ? 'rep-recent-list' : 'emoji-recent-list' }, recents.map(item)),
  ]);
  if (recents.length) {
    const clear = element(doc, 'button', { className: kind === 'room' ? 'rep-clear' : 'emoji-clear-btn', text: '\u{1F5D1}', attrs: { type: 'button', title: texts.clear } });
    clear.addEventListener('click', () => {
      try {
        deps.storage?.removeItem(RECENTS_KEY);
      } catch {
        // Nothing kept to clear.
      }
      if (kind === 'room') recentRow.remove();
      else recentRow.replaceChildren(element(doc, 'span', { className: 'emoji-recent-label' }));
    });
    recentRow.append(clear);
  }

  const tabRow = element(doc, 'div', { className: 'emoji-tab-row' }, tabs.map((tab) => {
    const button = element(doc, 'button', { className: `emoji-tab${tab.key === selectedTab[kind] ? ' active' : ''}`, attrs: { type: 'button', title: tab.label } });
    const iconEmoji = /^[:=]/.test(tab.icon) ? findCustomEmoji(tab.icon, store.customEmojis) : null;
    const src = iconEmoji ? deps.srcOf(iconEmoji) : null;
    if (tab.key === FAVORITES_TAB) button.textContent = '\u2605';
    else if (tab.standard) button.textContent = tab.icon;
    else if (src) button.append(element(doc, 'img', { className: 'emoji-tab-icon', attrs: { src, alt: kind === 'room' ? tab.label : '', title: kind === 'room' ? tab.label : '' } }));
    else {
      const letter = [...(tab.icon || tab.label || '?')][0] ?? '?';
      button.textContent = kind === 'room' ? letter.toUpperCase() : letter;
    }
    button.addEventListener('click', () => {
      selectedTab[kind] = tab.key;
      search.value = '';
      tabRow.querySelectorAll('.emoji-tab').forEach((t) => t.classList.toggle('active', t === button));
      fill();
    });
    return button;
  }));

  picker.replaceChildren(
    element(doc, 'div', { className: 'emoji-header-row' }, [element(doc, 'div', { className: 'emoji-search-row' }, [search]), recentRow]),
    tabRow,
    grid,
  );
  fill();
  if (refresh) {
    if (hadFocus) {
      search.focus();
      if (caret) search.setSelectionRange(caret[0], caret[1]);
    }
    return;
  }
  picker.hidden = false;
  picker.style.display = 'flex';
  if (deps.anchor) placeBeside(picker, deps.anchor);
  search.focus();
}

/** A shown picker follows the favourites, the emoji and the categories without losing its search. */
export function refreshEmojiPicker(picker: HTMLElement, kind: 'dm' | 'room', deps: PickerDeps): void {
  if (isShown(picker)) renderEmojiPicker(picker, kind, deps, true);
}

/** Puts the shown picker beside its button, inside the window. */
function placeBeside(picker: HTMLElement, anchor: HTMLElement): void {
  const doc = picker.ownerDocument;
  const view = doc.defaultView;
  if (!view) return;
  // Positioned against its offset parent when it has one inside the page, else against the window.
  Object.assign(picker.style, { position: 'absolute', right: 'auto', bottom: 'auto' });
  const parent = picker.offsetParent;
  const inPage = parent && parent !== doc.body && parent !== doc.documentElement ? parent : null;
  if (!inPage) picker.style.position = 'fixed';
  const button = anchor.getBoundingClientRect();
  const own = picker.getBoundingClientRect();
  const at = pickerPlacement(
    { left: button.left, top: button.top, width: button.width, height: button.height },
    { width: own.width, height: own.height },
    { left: 0, top: 0, width: view.innerWidth, height: view.innerHeight },
  );
  const origin = inPage ? inPage.getBoundingClientRect() : { left: 0, top: 0 };
  const scroll = inPage ? { left: inPage.scrollLeft - inPage.clientLeft, top: inPage.scrollTop - inPage.clientTop } : { left: 0, top: 0 };
  picker.style.left = `${at.left - origin.left + scroll.left}px`;
  picker.style.top = `${at.top - origin.top + scroll.top}px`;
}

/** `toggleRoomEmojiPicker` and the DM's toggle: a shown picker hides, else it is rendered. */
export function toggleEmojiPicker(picker: HTMLElement, kind: 'dm' | 'room', deps: PickerDeps): void {
  if (isShown(picker)) {
    picker.style.display = 'none';
    picker.hidden = true;
  } else {
    renderEmojiPicker(picker, kind, deps);
  }
}
