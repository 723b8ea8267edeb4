// The emoji manager: bulk upload within the server's size limit, and one row per custom emoji
// with its size buttons, code, category menu and delete. The list is the server's: it is fetched
// while the manager is open, and again on every change the server announces.
import { CategorySection } from '../emoji/category-manager';
import { emojiCountText } from '../emoji/category-rules';
import { categoryOf, DEFAULT_CATEGORIES, type EmojiCategory } from '../emoji/rules';
import type { CustomEmoji } from '../markup/emoji';
import { element } from '../ui/element';
import { canManageEmojis } from '../session/permissions';
import { settingText } from '../session/server-settings';
import { listenDom } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import {
  codePrefill, EMOJI_SIZES, emojiCodeAnswer, emojiLimitKb, emojiSizeOf, filterEmojis, hasCategoryMenu, shownCode,
  uploadedNotice, uploadingText, withinLimit, type EmojiSize,
} from './content-rules';
import { openToolModal, type ToolDeps, type ToolModal } from './tool-modal';

const SIZE_CLASSES = EMOJI_SIZES.map((size) => `size-${size}`);

export class EmojiManager {
  private modal: ToolModal | null = null;
  private emojis: CustomEmoji[] = [];
  private categories: readonly EmojiCategory[] = DEFAULT_CATEGORIES;
  /** The server's own categories, which the category section lists and counts. */
  private serverCategories: readonly EmojiCategory[] = [];
  private section: CategorySection | null = null;
  private list: HTMLElement | null = null;
  private search: HTMLInputElement | null = null;
  /** Only the newest load is drawn. */
  private loads = 0;

  constructor(private readonly deps: ToolDeps) {}

  get isOpen(): boolean {
    return !!this.modal?.root.isConnected;
  }

  open(): void {
    const { doc } = this.deps;
    this.modal = openToolModal(doc, 'emoji-modal', 'Emoji Management', 'Upload custom emojis, organise them into categories, and fine-tune sizes.',
      () => { this.modal = null; });
    const input = element(doc, 'input', { attrs: { id: 'emoji-bulk-input', type: 'file', multiple: '', accept: 'image/png,image/gif,image/webp,image/jpeg' } });
    listenDom(input, 'change', () => void this.upload(input));
    const search = element(doc, 'input', { className: 'emoji-mgr-search-input', attrs: { id: 'emoji-search-input', type: 'text', placeholder: 'Search emojis…' } });
    const bar = element(doc, 'div', { className: 'emoji-mgr-search' }, [search]);
    const clear = element(doc, 'button', { className: 'emoji-mgr-search-clear', text: '✕', attrs: { type: 'button', title: 'Clear' } });
    bar.append(clear);
    listenDom(search, 'input', () => {
      bar.classList.toggle('has-input', search.value !== '');
      this.draw();
    });
    listenDom(clear, 'click', () => {
      search.value = '';
      bar.classList.remove('has-input');
      this.draw();
      search.focus();
    });
    this.search = search;
    this.list = element(doc, 'div', { className: 'emoji-mgr-list', attrs: { id: 'custom-emojis-list' }, text: 'Loading...' });
    this.section = new CategorySection({
      doc,
      api: (method, path, body) => this.deps.api(method, path, body === undefined ? {} : { body }),
      notice: (text, kind) => this.deps.notice(text, kind),
      confirm: (text) => this.deps.confirm(text),
      prompt: async (text, value) => {
        const answer = await this.deps.dialog({ title: 'Set tab icon', text, value, okLabel: 'Save' });
        return typeof answer === 'string' ? answer : null;
      },
      srcOf: (emoji) => absoluteUrl(this.deps.state.serverUrl, emoji.url ?? '') || null,
      changed: () => void this.load(),
    });
    this.section.render([], [], false);
    this.modal.body.append(
      element(doc, 'label', { className: 'emoji-mgr-upload' }, [element(doc, 'span', { text: 'Upload emojis (PNG, GIF, WebP, JPEG)' }), input]),
      element(doc, 'div', { className: 'emoji-mgr-count', attrs: { id: 'emoji-count' } }),
      this.section.root,
      this.section.addRow,
      bar,
      this.list,
    );
    listenDom(this.modal.root, 'click', (event) => {
      if (!(event.target as Element | null)?.closest?.('.emoji-cat-dropdown')) this.closeMenus();
    });
    void this.load();
  }

  /** The server's list and categories, while the manager is open. */
  async load(): Promise<void> {
    if (!this.isOpen) return;
    const load = ++this.loads;
    const [emojis, categories] = await Promise.all([this.deps.api('GET', '/api/emojis'), this.deps.api('GET', '/api/emoji-categories')]);
    if (load !== this.loads || !this.isOpen) return;
    const listed = (emojis.data as { emojis?: unknown } | null)?.emojis;
    if (emojis.ok && Array.isArray(listed)) this.emojis = listed.filter((e): e is CustomEmoji => !!e && typeof (e as CustomEmoji).name === 'string');
    const cats = (categories.data as { categories?: unknown } | null)?.categories;
    if (categories.ok && Array.isArray(cats)) {
      const valid = cats.filter((c): c is EmojiCategory => !!c && typeof (c as EmojiCategory).key === 'string');
      this.serverCategories = valid;
      this.categories = valid.length ? valid : DEFAULT_CATEGORIES;
    }
    this.draw();
  }

  private async upload(input: HTMLInputElement): Promise<void> {
    const limit = emojiLimitKb(this.deps.state.connection.serverSettings.max_emoji_kb);
    const { kept, skipped } = withinLimit([...(input.files ?? [])], limit);
    if (!kept.length) {
      input.value = '';
      this.deps.notice(`All files exceeded the ${limit} KB limit`, 'error');
      return;
    }
    this.deps.notice(uploadingText(kept.length), 'info');
    const form = new FormData();
    for (const file of kept) form.append('emojis', file, file.name);
    const result = await this.deps.api('POST', '/api/upload-emojis', { form });
    input.value = '';
    if (result.status === 0) {
      this.deps.notice('Bulk upload failed', 'error');
      return;
    }
    if (!result.ok) {
      this.deps.notice(result.error ?? `Upload failed (${result.status})`, 'error');
      return;
    }
    const data = result.data as { uploaded?: unknown; errors?: unknown } | null;
    const uploaded = Array.isArray(data?.uploaded) ? data!.uploaded.length : 0;
    const errors = Array.isArray(data?.errors) ? data!.errors.length : 0;
    const outcome = uploadedNotice(uploaded, errors + skipped);
    this.deps.notice(outcome.text, outcome.kind);
    void this.load();
  }

  private sizeOf(emoji: CustomEmoji): EmojiSize {
    let local: string | null = null;
    try {
      local = this.deps.doc.defaultView?.localStorage.getItem('jorvo_emoji_size') ?? null;
    } catch {
      // Storage blocked: the default size.
      local = null;
    }
    return emojiSizeOf(emoji, settingText(this.deps.state.connection.serverSettings, 'emoji_size'), local);
  }

  private draw(): void {
    const { doc } = this.deps;
    const count = doc.getElementById('emoji-count');
    if (count) {
      const text = emojiCountText(this.emojis.length, this.serverCategories.length);
      count.textContent = text ?? '';
      count.hidden = text === null;
    }
    this.section?.render(this.serverCategories, this.emojis, canManageEmojis(this.deps.state.account.currentUser));
    const list = this.list;
    if (!list) return;
    const query = this.search?.value ?? '';
    const shown = filterEmojis(this.emojis, query);
    if (!shown.length) {
      list.replaceChildren(element(doc, 'div', { className: 'emoji-mgr-empty', text: query.trim() ? 'No emojis match your search' : 'No custom emojis uploaded' }));
      return;
    }
    list.replaceChildren(...shown.map((emoji) => this.row(emoji)));
  }

  private row(emoji: CustomEmoji): HTMLElement {
    const { doc } = this.deps;
    const name = emoji.name ?? '';
    const size = this.sizeOf(emoji);
    const src = absoluteUrl(this.deps.state.serverUrl, emoji.url ?? '');
    const image = element(doc, 'img', { className: `custom-emoji-preview size-${size}`, attrs: { alt: `:${name}:`, title: shownCode(emoji), ...(src ? { src } : {}) } });
    const sizes = element(doc, 'div', { className: 'emoji-mgr-sizes' }, EMOJI_SIZES.map((key) => {
      const button = element(doc, 'button', { className: `size-btn-xs${key === size ? ' active' : ''}`, text: key.toUpperCase(), attrs: { type: 'button', 'data-size': key } });
      listenDom(button, 'click', () => {
        sizes.querySelectorAll('.size-btn-xs').forEach((b) => b.classList.toggle('active', b === button));
        image.classList.remove(...SIZE_CLASSES);
        image.classList.add(`size-${key}`);
        void this.setSize(name, key);
      });
      return button;
    }));
    const edit = element(doc, 'button', { className: 'emoji-mgr-edit', text: '✏️', attrs: { type: 'button', title: 'Edit code' } });
    listenDom(edit, 'click', () => void this.editCode(emoji));
    const remove = element(doc, 'button', { className: 'emoji-mgr-delete aml-action-btn aml-btn-ban', text: '🗑️', attrs: { type: 'button', title: 'Delete' } });
    listenDom(remove, 'click', () => void this.remove(name));
    return element(doc, 'div', { className: 'custom-sound-item emoji-mgr-row', attrs: { 'data-name': name } }, [
      image,
      element(doc, 'span', { className: 'emoji-mgr-name', text: shownCode(emoji) }),
      emoji.code
        ? element(doc, 'span', { className: 'emoji-mgr-code', text: emoji.code })
        : element(doc, 'span', { className: 'emoji-mgr-code emoji-mgr-muted', text: 'no code' }),
      sizes,
      edit,
      hasCategoryMenu(emoji) ? this.categoryMenu(emoji) : null,
      remove,
    ]);
  }

  private async setSize(name: string, size: EmojiSize): Promise<void> {
    const result = await this.deps.api('PUT', `/api/emojis/${encodeURIComponent(name)}/size`, { body: { size } });
    if (result.ok) this.deps.notice(`Size set to ${size.toUpperCase()}`, 'success');
    else this.deps.notice(result.status === 0 ? 'Failed to save size: network error' : result.error ?? 'Failed to save size', 'error');
    // A refused size goes back to the server's.
    void this.load();
  }

  private categoryMenu(emoji: CustomEmoji): HTMLElement {
    const { doc } = this.deps;
    const current = categoryOf(emoji, this.categories);
    const toggle = element(doc, 'button', { className: 'emoji-cat-btn', text: '🏷️', attrs: { type: 'button', title: 'Category', 'aria-haspopup': 'menu' } });
    const items = this.categories.map((category) => {
      const item = element(doc, 'button', {
        className: `emoji-cat-item${category.key === current ? ' active' : ''}`, text: category.name || category.key, attrs: { type: 'button', role: 'menuitem' },
      });
      listenDom(item, 'click', () => {
        this.closeMenus();
        void this.setCategory(emoji.name ?? '', category.key);
      });
      return item;
    });
    const menu = element(doc, 'div', { className: 'emoji-cat-menu', attrs: { role: 'menu' }, style: { display: 'none' } }, items);
    const box = element(doc, 'div', { className: 'emoji-cat-dropdown' }, [toggle, menu]);
    const openMenu = (): void => {
      this.closeMenus();
      menu.style.display = '';
      box.classList.add('open');
      (items.find((i) => i.classList.contains('active')) ?? items[0])?.focus();
    };
    listenDom(toggle, 'click', () => (box.classList.contains('open') ? this.closeMenus() : openMenu()));
    listenDom(toggle, 'keydown', (event) => {
      if (['Enter', ' ', 'ArrowDown'].includes(event.key)) {
        event.preventDefault();
        openMenu();
      }
    });
    listenDom(menu, 'keydown', (event) => {
      const at = items.indexOf(doc.activeElement as HTMLButtonElement);
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        const step = event.key === 'ArrowDown' ? 1 : -1;
        items[(at + step + items.length) % items.length]?.focus();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        this.closeMenus();
        toggle.focus();
      }
    });
    return box;
  }

  private closeMenus(): void {
    this.modal?.root.querySelectorAll<HTMLElement>('.emoji-cat-dropdown.open').forEach((box) => {
      box.classList.remove('open');
      const menu = box.querySelector<HTMLElement>('.emoji-cat-menu');
      if (menu) menu.style.display = 'none';
    });
  }

  private async setCategory(name: string, key: string): Promise<void> {
    const result = await this.deps.api('PUT', `/api/emojis/${encodeURIComponent(name)}/category`, { body: { category: key } });
    if (result.ok) this.deps.notice(`Category → ${key.toUpperCase()}`, 'success');
    else this.deps.notice('Category update failed', 'error');
    void this.load();
  }

  private async editCode(emoji: CustomEmoji): Promise<void> {
    const name = emoji.name ?? '';
    const answer = await this.deps.dialog({
      title: 'Emoji Code', text: `Enter emoji code for :${name}: (e.g., smile, :), =D, =->, =8->, =b-), =:bz)`, value: codePrefill(emoji.code), okLabel: 'Save',
    });
    if (typeof answer !== 'string') return;
    const checked = emojiCodeAnswer(answer);
    if ('error' in checked) {
      this.deps.notice(checked.error, 'error');
      return;
    }
    const result = await this.deps.api('PUT', `/api/emojis/${encodeURIComponent(name)}/code`, { body: { code: checked.code } });
    if (!result.ok) {
      this.deps.notice('Failed to update code', 'error');
      return;
    }
    this.deps.notice(checked.code ? `Code set: :${checked.code}:` : 'Code cleared', 'success');
    void this.load();
  }

  private async remove(name: string): Promise<void> {
    if (!(await this.deps.confirm(`Delete the emoji :${name}:?`))) return;
    const result = await this.deps.api('DELETE', `/api/emojis/${encodeURIComponent(name)}`);
    if (!result.ok) {
      this.deps.notice('Delete failed', 'error');
      return;
    }
    this.deps.notice(`Emoji :${name}: deleted`, 'success');
    void this.load();
  }
}
