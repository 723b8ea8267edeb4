// The gift manager: every mic gift (disabled ones too) with its badges, name, switch, delete and
// an editor under its row, a search, and the form that adds one. Requests are multipart, and
// the list is drawn from the server's answer after each.
import { element } from '../ui/element';
import type { FxPayload } from '../gifts/gifts';
import type { ApiResult } from '../net/rest';
import { listenDom } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import {
  clampStep, GIFT_COST_MAX, GIFT_COST_MIN, GIFT_EMOJI_MAX, GIFT_NAME_MAX, giftBadges, giftChanges, giftCost, giftCountText, giftMatches, giftOf, giftProblem,
  type GiftKind,
} from './gift-rules';
import { openToolModal, setStatus, type ToolDeps, type ToolModal } from './tool-modal';
import { runWhileBusy } from '../util/busy-button';

/** Plays a mic gift's effect over an element; a chosen file is shown from its object URL. */
export type GiftPreview = (payload: FxPayload, host: HTMLElement, localIcon?: string) => void;

const PREVIEW_ROOM = '__preview__';

export class GiftManager {
  private modal: ToolModal | null = null;
  /** `giftManagerList`. */
  gifts: GiftKind[] = [];
  /** `openGiftEditor`: the id of the row whose editor is open. */
  private openEditor: string | null = null;
  private loads = 0;

  constructor(private readonly deps: ToolDeps, private readonly preview: GiftPreview) {}

  get isOpen(): boolean {
    return !!this.modal?.root.isConnected;
  }

  private el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.modal?.root.querySelector<T>(`#${id}`) ?? null;
  }

  open(): void {
    const { doc } = this.deps;
    this.modal = openToolModal(doc, 'gift-modal', 'Mic Gifts', 'Manage the gift catalog for the 🎁 button on the room mic-owner row — changes reach everyone instantly.',
      () => { this.modal = null; });
    const search = element(doc, 'input', { className: 'admin-input', attrs: { id: 'gift-mgr-search', type: 'text', placeholder: 'Search gifts…' } });
    listenDom(search, 'input', () => this.filter());
    this.modal.body.append(
      element(doc, 'div', { className: 'gift-mgr-count', attrs: { id: 'gift-mgr-count' } }),
      search,
      element(doc, 'div', { className: 'gift-mgr-list', attrs: { id: 'gift-mgr-list' }, text: 'Loading...' }),
      this.addForm(),
    );
    void this.render();
  }

  /** `renderGiftManager`. */
  async render(): Promise<void> {
    if (!this.isOpen) return;
    const load = ++this.loads;
    const result = await this.deps.api('GET', '/api/gifts?all=1');
    if (load !== this.loads || !this.isOpen) return;
    const listed = (result.data as { gifts?: unknown } | null)?.gifts;
    this.gifts = result.ok && Array.isArray(listed) ? listed.map(giftOf).filter((g): g is GiftKind => g !== null) : [];
    this.openEditor = null;
    const { doc } = this.deps;
    const count = this.el('gift-mgr-count');
    if (count) count.textContent = giftCountText(this.gifts);
    const list = this.el('gift-mgr-list');
    if (!list) return;
    if (!this.gifts.length) list.replaceChildren(element(doc, 'div', { className: 'gift-mgr-empty', text: 'No gifts yet' }));
    else list.replaceChildren(...this.gifts.map((gift) => this.row(gift)));
    this.filter();
  }

  private filter(): void {
    const query = this.el<HTMLInputElement>('gift-mgr-search')?.value ?? '';
    const list = this.el('gift-mgr-list');
    if (!list || !this.gifts.length) return;
    let shown = 0;
    for (const gift of this.gifts) {
      const match = giftMatches(gift, query);
      if (match) shown += 1;
      list.querySelectorAll<HTMLElement>(`[data-gift-id="${CSS.escape(gift.id)}"]`).forEach((el) => { el.style.display = match ? '' : 'none'; });
    }
    list.querySelector('.gift-mgr-nomatch')?.remove();
    if (!shown) list.append(element(this.deps.doc, 'div', { className: 'gift-mgr-nomatch', text: `No gifts match “${query.trim()}”` }));
  }

  private row(gift: GiftKind): HTMLElement {
    const { doc } = this.deps;
    const src = gift.iconUrl ? absoluteUrl(this.deps.state.serverUrl, gift.iconUrl) : null;
    const icon = src ? element(doc, 'img', { className: 'gift-mgr-icon', attrs: { src, alt: '' } }) : element(doc, 'span', { className: 'gift-mgr-icon', text: gift.emoji || '🎁' });
    const name = element(doc, 'input', { className: 'gift-mgr-name', attrs: { type: 'text', maxlength: String(GIFT_NAME_MAX), 'aria-label': 'Name' } });
    name.value = gift.name;
    listenDom(name, 'change', () => {
      const text = name.value.trim();
      if (text && text !== gift.name) void this.send('PUT', gift.id, [['name', text]]);
      else name.value = gift.name;
    });
    const edit = element(doc, 'button', { className: 'gift-mgr-edit', text: '✏️', attrs: { type: 'button', title: 'Edit' } });
    const toggle = element(doc, 'input', { className: 'gift-mgr-toggle', attrs: { type: 'checkbox', 'aria-label': 'Enabled' } });
    toggle.checked = gift.enabled;
    listenDom(toggle, 'change', () => void this.send('PUT', gift.id, [['enabled', String(toggle.checked)]]));
    const remove = element(doc, 'button', { className: 'gift-mgr-delete aml-action-btn aml-btn-ban', text: '🗑', attrs: { type: 'button', title: gift.isSystem ? 'Built-in gifts can\'t be deleted' : 'Delete' } });
    remove.disabled = gift.isSystem;
    listenDom(remove, 'click', async () => {
      if (await this.deps.confirm(`Delete "${gift.name}"?`)) await this.send('DELETE', gift.id, []);
    });
    const row = element(doc, 'div', { className: `gift-mgr-row${gift.enabled ? '' : ' is-disabled'}`, attrs: { 'data-gift-id': gift.id } }, [
      icon, name,
      element(doc, 'div', { className: 'gift-mgr-badges' }, giftBadges(gift).map((text) => element(doc, 'span', { className: 'gift-mgr-badge', text }))),
      edit, toggle, remove,
    ]);
    listenDom(edit, 'click', () => this.toggleEditor(gift, row));
    return row;
  }

  /** One multipart request, then `loadMicGifts` through the server's announcement and a redraw. */
  private async send(method: 'PUT' | 'DELETE', id: string, fields: Array<[string, string | Blob]>): Promise<ApiResult> {
    const form = new FormData();
    for (const [key, value] of fields) form.append(key, value);
    const result = await this.deps.api(method, `/api/admin/gifts/${encodeURIComponent(id)}`, method === 'PUT' ? { form } : {});
    if (!result.ok) this.deps.notice(result.error ?? `Request failed (${result.status})`, 'error');
    await this.render();
    return result;
  }

  private toggleEditor(gift: GiftKind, row: HTMLElement): void {
    const list = this.el('gift-mgr-list');
    list?.querySelectorAll('.gift-mgr-editor').forEach((el) => el.remove());
    list?.querySelectorAll('.gift-mgr-row.is-editing').forEach((el) => el.classList.remove('is-editing'));
    if (this.openEditor === gift.id) {
      this.openEditor = null;
      return;
    }
    this.openEditor = gift.id;
    row.classList.add('is-editing');
    row.after(this.editor(gift));
  }

  private editor(gift: GiftKind): HTMLElement {
    const { doc } = this.deps;
    const field = (label: string, control: HTMLElement): HTMLElement => element(doc, 'label', { className: 'gift-mgr-field' }, [element(doc, 'span', { text: label }), control]);
    const input = (attrs: Record<string, string>, value: string): HTMLInputElement => {
      const el = element(doc, 'input', { className: 'admin-input', attrs });
      el.value = value;
      return el;
    };
    const cost = input({ type: 'number', min: String(GIFT_COST_MIN), max: String(GIFT_COST_MAX), 'data-field': 'cost' }, String(gift.cost));
    const emoji = input({ type: 'text', maxlength: String(GIFT_EMOJI_MAX), placeholder: gift.iconUrl ? '(using icon)' : '🎁', 'data-field': 'emoji' }, gift.emoji);
    const icon = element(doc, 'input', { attrs: { type: 'file', accept: 'image/jpeg,image/png,image/gif,image/webp' } });
    const animate = element(doc, 'select', { className: 'admin-input' }, [element(doc, 'option', { text: 'Animated', attrs: { value: 'true' } }), element(doc, 'option', { text: 'Steady', attrs: { value: 'false' } })]);
    animate.value = String(gift.fxAnimate);
    const confetti = element(doc, 'input', { attrs: { type: 'checkbox' } });
    confetti.checked = gift.fxConfetti;
    const size = input({ type: 'range', min: '25', max: '300', step: '5' }, String(gift.fxSize));
    const duration = input({ type: 'range', min: '1', max: '30', step: '1' }, String(gift.fxDuration));
    // A slider shows its value beside its name, as it moves.
    const slider = (label: string, control: HTMLInputElement, unit: string): HTMLElement => {
      const value = element(doc, 'output', { className: 'gift-mgr-value', text: `${control.value}${unit}` });
      listenDom(control, 'input', () => { value.textContent = `${control.value}${unit}`; });
      return element(doc, 'label', { className: 'gift-mgr-field' }, [element(doc, 'span', {}, [label, ' ', value]), control]);
    };
    const status = element(doc, 'div', { className: 'gift-mgr-editor-status' });
    const preview = element(doc, 'button', { className: 'admin-btn btn-secondary gift-mgr-preview', text: 'Preview', attrs: { type: 'button' } });
    const cancel = element(doc, 'button', { className: 'admin-btn btn-secondary', text: 'Cancel', attrs: { type: 'button' } });
    const save = element(doc, 'button', { className: 'admin-btn btn-accent gift-mgr-save', text: 'Save', attrs: { type: 'button' } });
    const box = element(doc, 'div', { className: 'gift-mgr-editor', attrs: { 'data-gift-id': gift.id } }, [
      field('Cost (QN)', cost), field('Emoji', emoji), field(gift.iconUrl ? 'Replace icon…' : 'Upload icon…', icon),
      field('In room', animate), field('Confetti', element(doc, 'span', {}, [confetti, ' Burst around the gift'])),
      slider('Size', size, '%'), slider('Duration', duration, ' s'), status, element(doc, 'div', { className: 'gift-mgr-editor-actions' }, [preview, cancel, save]),
    ]);
    listenDom(preview, 'click', () => {
      const host = this.modal?.root;
      if (!host) return;
      const file = icon.files?.[0] ?? null;
      const seconds = clampStep(duration.value, 1, 30, 1, 5);
      const local = file ? URL.createObjectURL(file) : undefined;
      this.preview({
        channelCode: PREVIEW_ROOM, giftId: `${gift.id}|${this.deps.clock.now()}`, name: gift.name,
        iconUrl: gift.iconUrl || null, emoji: emoji.value.trim() || gift.emoji,
        fxAnimate: animate.value === 'true', fxConfetti: confetti.checked, fxSize: clampStep(size.value, 25, 300, 5, 100), fxDuration: seconds,
      }, host, local);
      // The effect is gone a moment after its end; so is the file's address.
      if (local) this.deps.clock.setTimeout(() => URL.revokeObjectURL(local), (seconds + 1) * 1000);
    });
    listenDom(cancel, 'click', () => this.toggleEditor(gift, box.previousElementSibling as HTMLElement));
    listenDom(save, 'click', async () => {
      const file = icon.files?.[0] ?? null;
      const problem = giftProblem({ cost: cost.value, emoji: emoji.value, icon: file, hasIcon: !!gift.iconUrl });
      if (problem) return setStatus(status, problem, 'error');
      const changes: Array<[string, string | Blob]> = giftChanges(gift, {
        cost: cost.value, emoji: emoji.value, fxAnimate: animate.value === 'true', fxConfetti: confetti.checked,
        fxSize: clampStep(size.value, 25, 300, 5, 100), fxDuration: clampStep(duration.value, 1, 30, 1, 5),
      });
      if (file) changes.push(['icon', file]);
      if (!changes.length) return this.toggleEditor(gift, box.previousElementSibling as HTMLElement);
      setStatus(status, 'Saving…');
      save.disabled = true;
      const result = await this.send('PUT', gift.id, changes);
      if (!result.ok && box.isConnected) {
        setStatus(status, result.error ?? 'Save failed', 'error');
        save.disabled = false;
      }
    });
    return box;
  }

  private addForm(): HTMLElement {
    const { doc } = this.deps;
    const name = element(doc, 'input', { className: 'admin-input', attrs: { id: 'gift-add-name', type: 'text', maxlength: String(GIFT_NAME_MAX), placeholder: 'Name' } });
    const cost = element(doc, 'input', { className: 'admin-input', attrs: { id: 'gift-add-cost', type: 'number', min: String(GIFT_COST_MIN), max: String(GIFT_COST_MAX), placeholder: 'Cost (QN)' } });
    const emoji = element(doc, 'input', { className: 'admin-input', attrs: { id: 'gift-add-emoji', type: 'text', maxlength: String(GIFT_EMOJI_MAX), placeholder: '🎁' } });
    const icon = element(doc, 'input', { attrs: { id: 'gift-add-icon', type: 'file', accept: 'image/jpeg,image/png,image/gif,image/webp' } });
    const iconName = element(doc, 'span', { className: 'gift-mgr-file-name', text: 'Upload icon (optional)' });
    listenDom(icon, 'change', () => { iconName.textContent = icon.files?.[0]?.name ?? 'Upload icon (optional)'; });
    const status = element(doc, 'div', { className: 'gift-mgr-add-status', attrs: { id: 'gift-add-status' } });
    const add = element(doc, 'button', { className: 'admin-btn btn-accent', text: 'Add gift', attrs: { id: 'gift-add-btn', type: 'button' } });
    listenDom(add, 'click', (event) => runWhileBusy(add, async () => {
      if (!name.value.trim()) return setStatus(status, 'Enter a name', 'error');
      const file = icon.files?.[0] ?? null;
      const problem = giftProblem({ cost: cost.value, emoji: emoji.value, icon: file, hasIcon: false });
      if (problem) return setStatus(status, problem, 'error');
      const form = new FormData();
      form.append('name', name.value.trim());
      form.append('cost', String(giftCost(cost.value)));
      if (emoji.value.trim()) form.append('emoji', emoji.value.trim());
      if (file) form.append('icon', file, file.name);
      setStatus(status, 'Uploading…');
      const result = await this.deps.api('POST', '/api/admin/gifts', { form });
      if (!result.ok) return setStatus(status, result.error ?? `Request failed (${result.status})`, 'error');
      for (const el of [name, cost, emoji, icon]) el.value = '';
      iconName.textContent = 'Upload icon (optional)';
      setStatus(status, 'Gift added', 'success');
      await this.render();
    }, event));
    return element(doc, 'div', { className: 'gift-mgr-add' }, [
      name, cost, emoji, element(doc, 'label', { className: 'gift-mgr-file' }, [icon, iconName]), add, status,
      element(doc, 'p', { className: 'admin-hint', text: 'New gifts start animated, with confetti, at 100% size for 5 seconds — use ✏️ on a row to change price, icon, animation, confetti, size or duration.' }),
    ]);
  }
}
