// The category section of the emoji manager: one row per category with its icon, name, tab icon,
// order and delete, and the field that adds one. Rows are kept by key and updated in place, so a
// redraw while someone types a name or a new category keeps what they typed.
import type { CustomEmoji } from '../markup/emoji';
import { element } from '../ui/element';
import type { ApiResult } from '../net/rest';
import type { NoticeKind } from '../ui/notices';
import { listenDom } from '../util/disposable';
import {
  addFailure, CATEGORY_NAME_MAX, categoryIcon, categoryPath, deleteQuestion, movedOrder, renamedTo, TAB_ICON_PROMPT,
} from './category-rules';
import type { EmojiCategory } from './rules';

export interface CategorySectionDeps {
  doc: Document;
  api(method: string, path: string, body?: unknown): Promise<ApiResult>;
  notice(text: string, kind: NoticeKind): void;
  confirm(text: string): Promise<boolean>;
  /** The typed answer, or null when cancelled. */
  prompt(text: string, value: string): Promise<string | null>;
  srcOf(emoji: CustomEmoji): string | null;
  /** After a successful change: the categories are loaded again and the manager redrawn. */
  changed(): void;
}

interface Row {
  root: HTMLElement;
  icon: HTMLElement;
  name: HTMLInputElement;
  up: HTMLButtonElement;
  down: HTMLButtonElement;
  remove: HTMLButtonElement;
  /** The name last drawn from the server. */
  shownName: string;
}

const succeeded = (result: ApiResult): boolean => result.ok && !(result.data as { error?: unknown } | null)?.error;

export class CategorySection {
  readonly root: HTMLElement;
  private readonly list: HTMLElement;
  private readonly addWrap: HTMLElement;
  private readonly newName: HTMLInputElement;
  private readonly addButton: HTMLButtonElement;
  private readonly rows = new Map<string, Row>();
  private categories: readonly EmojiCategory[] = [];
  private emojis: readonly CustomEmoji[] = [];
  private adding = false;
  private moving = false;
  private readonly deleting = new Set<string>();

  constructor(private readonly deps: CategorySectionDeps) {
    const { doc } = deps;
    this.list = element(doc, 'div', { className: 'emoji-cat-manager', attrs: { id: 'emoji-cat-manager' } });
    this.newName = element(doc, 'input', {
      className: 'emoji-cat-new-name', attrs: { id: 'emoji-cat-new-name', type: 'text', maxlength: String(CATEGORY_NAME_MAX), placeholder: 'New category name' },
    });
    this.addButton = element(doc, 'button', { className: 'emoji-cat-add-btn', attrs: { id: 'emoji-cat-add-btn', type: 'button' }, text: '➕ Add category' });
    listenDom(this.addButton, 'click', () => void this.add());
    listenDom(this.newName, 'keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        void this.add();
      }
    });
    this.addWrap = element(doc, 'div', { className: 'emoji-cat-add-wrap', attrs: { id: 'emoji-cat-add-wrap' } }, [this.newName, this.addButton]);
    this.root = element(doc, 'div', { className: 'emoji-cat-section', attrs: { id: 'emoji-cat-section' } }, [this.list]);
  }

  /** The add field sits after the section; the manager places both. */
  get addRow(): HTMLElement {
    return this.addWrap;
  }

  /** `renderCategoryManager`: the server's categories in order, for those who may manage emoji. */
  render(categories: readonly EmojiCategory[], emojis: readonly CustomEmoji[], allowed: boolean): void {
    this.root.hidden = !allowed;
    this.addWrap.hidden = !allowed;
    this.categories = allowed ? categories : [];
    this.emojis = emojis;
    const keys = new Set(this.categories.map((c) => c.key));
    for (const [key, row] of this.rows) {
      if (!keys.has(key)) {
        row.root.remove();
        this.rows.delete(key);
      }
    }
    this.categories.forEach((category, index) => {
      const row = this.rows.get(category.key) ?? this.row(category.key);
      this.rows.set(category.key, row);
      this.fill(row, category, index);
      // Appending a row already in place moves it to its position.
      if (this.list.children[index] !== row.root) this.list.insertBefore(row.root, this.list.children[index] ?? null);
    });
  }

  private row(key: string): Row {
    const { doc } = this.deps;
    const button = (className: string, text: string, title: string): HTMLButtonElement => element(doc, 'button', { className, text, attrs: { type: 'button', title, 'aria-label': title } });
    const icon = element(doc, 'span', { className: 'emoji-cat-icon' });
    const name = element(doc, 'input', { className: 'emoji-cat-name-input', attrs: { type: 'text', maxlength: String(CATEGORY_NAME_MAX), 'aria-label': 'Category name' } });
    const setIcon = button('emoji-cat-icon-btn', 'Set tab icon', 'Set tab icon');
    const up = button('emoji-cat-up', '▲', 'Move up');
    const down = button('emoji-cat-down', '▼', 'Move down');
    const remove = button('emoji-cat-delete', '🗑️', 'Delete category');
    const root = element(doc, 'div', { className: 'emoji-cat-row', attrs: { 'data-key': key } }, [icon, name, setIcon, up, down, remove]);
    const row: Row = { root, icon, name, up, down, remove, shownName: '' };
    listenDom(name, 'change', () => void this.rename(key, row));
    listenDom(setIcon, 'click', () => void this.setIcon(key));
    listenDom(up, 'click', () => void this.move(key, -1));
    listenDom(down, 'click', () => void this.move(key, 1));
    listenDom(remove, 'click', () => void this.remove(key));
    return row;
  }

  private fill(row: Row, category: EmojiCategory, index: number): void {
    const { doc } = this.deps;
    const name = category.name || category.key;
    // A name being typed stays until it is sent.
    if (doc.activeElement !== row.name || row.name.value === row.shownName) row.name.value = name;
    row.shownName = name;
    const icon = categoryIcon(category, this.emojis);
    const src = 'emoji' in icon ? this.deps.srcOf(icon.emoji) : null;
    if (src) row.icon.replaceChildren(element(doc, 'img', { className: 'custom-emoji size-s', attrs: { src, alt: category.icon ?? '' } }));
    else row.icon.textContent = 'text' in icon ? icon.text : [...name][0] ?? '?';
    row.up.disabled = index === 0;
    row.down.disabled = index === this.categories.length - 1;
    row.remove.hidden = category.is_system === true;
  }

  private async rename(key: string, row: Row): Promise<void> {
    const name = renamedTo(row.name.value, row.shownName);
    if (name === null) return;
    const result = await this.deps.api('PUT', categoryPath(key), { name });
    if (succeeded(result)) this.deps.changed();
  }

  private async setIcon(key: string): Promise<void> {
    const current = this.categories.find((c) => c.key === key)?.icon ?? '';
    const answer = await this.deps.prompt(TAB_ICON_PROMPT, current);
    if (answer === null) return;
    const result = await this.deps.api('PUT', categoryPath(key), { icon_code: answer.trim() });
    if (succeeded(result)) this.deps.changed();
  }

  /** Every category gets its place in the new order, all at once; one move at a time. */
  private async move(key: string, step: -1 | 1): Promise<void> {
    if (this.moving) return;
    const keys = this.categories.map((c) => c.key);
    const order = movedOrder(keys, keys.indexOf(key), step);
    if (!order) return;
    this.moving = true;
    try {
      const results = await Promise.all(order.map((k, index) => this.deps.api('PUT', categoryPath(k), { sort_order: index })));
      if (results.some(succeeded)) this.deps.changed();
    } finally {
      this.moving = false;
    }
  }

  private async remove(key: string): Promise<void> {
    if (this.deleting.has(key) || !(await this.deps.confirm(deleteQuestion(key)))) return;
    this.deleting.add(key);
    try {
      const result = await this.deps.api('DELETE', categoryPath(key));
      if (succeeded(result)) this.deps.changed();
      else this.deps.notice('Failed to delete category', 'error');
    } finally {
      this.deleting.delete(key);
    }
  }

  /** One add at a time: a second click while the first is on its way adds nothing. */
  private async add(): Promise<void> {
    const name = this.newName.value.trim();
    if (!name || this.adding) return;
    this.adding = true;
    this.addButton.disabled = true;
    try {
      const result = await this.deps.api('POST', '/api/emoji-categories', { name });
      const failure = addFailure(result);
      if (failure) {
        this.deps.notice(failure, 'error');
        return;
      }
      if (this.newName.value.trim() === name) this.newName.value = '';
      this.deps.changed();
    } finally {
      this.adding = false;
      this.addButton.disabled = false;
    }
  }
}
