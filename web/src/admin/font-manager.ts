// The font manager: every chat font of the server (disabled ones too) with its preview, label,
// order, switch and delete, and the upload of a new one. A failed change draws the list as the
// server has it.
import { fontStack } from '../composer/format';
import { element } from '../ui/element';
import type { ApiResult } from '../net/rest';
import { listenDom } from '../util/disposable';
import {
  fontFallbackOf, fontMeta, fontMoves, FONT_LABEL_MAX, FONT_MAX_BYTES, FONT_STATUS_COLOURS, labelFromFileName, managedFontOf, sortedFonts, type ManagedFont,
} from './content-rules';
import { openToolModal, type ToolDeps, type ToolModal } from './tool-modal';

export class FontManager {
  private modal: ToolModal | null = null;
  /** `fontManagerList`. */
  fonts: ManagedFont[] = [];
  private list: HTMLElement | null = null;
  private loads = 0;

  constructor(private readonly deps: ToolDeps) {}

  get isOpen(): boolean {
    return !!this.modal?.root.isConnected;
  }

  open(): void {
    const { doc } = this.deps;
    this.modal = openToolModal(doc, 'font-modal', 'Chat Fonts', 'Upload custom fonts for the message formatting menu — changes reach everyone instantly.',
      () => { this.modal = null; });
    this.list = element(doc, 'div', { className: 'font-mgr-list', attrs: { id: 'font-mgr-list' }, text: 'Loading...' });
    this.modal.body.append(this.list, this.addForm());
    void this.render();
  }

  /** `renderFontManager`: the server's whole list, drawn while the manager is open. */
  async render(): Promise<void> {
    if (!this.isOpen) return;
    const load = ++this.loads;
    const result = await this.deps.api('GET', '/api/fonts?all=1');
    if (load !== this.loads || !this.isOpen) return;
    const listed = (result.data as { fonts?: unknown } | null)?.fonts;
    this.fonts = sortedFonts(result.ok && Array.isArray(listed) ? listed.map(managedFontOf).filter((f): f is ManagedFont => f !== null) : []);
    this.draw();
  }

  private draw(): void {
    const { doc } = this.deps;
    if (!this.list) return;
    if (!this.fonts.length) {
      this.list.replaceChildren(element(doc, 'div', { className: 'font-mgr-empty', text: 'No fonts yet' }));
      return;
    }
    this.list.replaceChildren(...this.fonts.map((font, i) => this.row(font, i)));
  }

  private row(font: ManagedFont, index: number): HTMLElement {
    const { doc } = this.deps;
    const preview = element(doc, 'span', { className: 'font-mgr-preview', text: 'Aa' });
    // The stack holds only a checked family name and one of the four generic fall-backs.
    const stack = fontStack(font);
    if (stack) preview.style.fontFamily = stack;
    const label = element(doc, 'input', { className: 'font-mgr-label', attrs: { type: 'text', maxlength: String(FONT_LABEL_MAX), 'aria-label': 'Label' } });
    label.value = font.label;
    listenDom(label, 'change', () => {
      const text = label.value.trim();
      if (text && text !== font.label) void this.request('PUT', font.key, { label: text });
      else label.value = font.label;
    });
    const move = (text: string, step: -1 | 1, disabled: boolean): HTMLButtonElement => {
      const button = element(doc, 'button', { className: 'font-mgr-move', text, attrs: { type: 'button', title: step < 0 ? 'Move up' : 'Move down' } });
      button.disabled = disabled;
      listenDom(button, 'click', () => void this.move(index, step));
      return button;
    };
    const toggle = element(doc, 'input', { className: 'font-mgr-toggle', attrs: { type: 'checkbox', 'aria-label': 'Enabled' } });
    toggle.checked = font.enabled;
    listenDom(toggle, 'change', () => void this.request('PUT', font.key, { enabled: toggle.checked }));
    const remove = element(doc, 'button', {
      className: 'font-mgr-delete aml-action-btn aml-btn-ban', text: '🗑', attrs: { type: 'button', title: font.isSystem ? 'Built-in fonts can\'t be deleted' : 'Delete' },
    });
    remove.disabled = font.isSystem;
    listenDom(remove, 'click', () => void this.remove(font));
    return element(doc, 'div', { className: `font-mgr-row${font.enabled ? '' : ' is-disabled'}`, attrs: { 'data-key': font.key } }, [
      preview,
      element(doc, 'div', { className: 'font-mgr-main' }, [label, element(doc, 'span', { className: 'font-mgr-meta', text: fontMeta(font) })]),
      move('↑', -1, index === 0),
      move('↓', 1, index === this.fonts.length - 1),
      toggle,
      remove,
    ]);
  }

  /** One request; the list is drawn afresh after it either way, so a refusal shows the server's state. */
  private async request(method: 'PUT' | 'DELETE', key: string, body?: Record<string, unknown>): Promise<boolean> {
    const ok = this.succeeded(await this.deps.api(method, `/api/fonts/${encodeURIComponent(key)}`, body ? { body } : {}));
    await this.render();
    return ok;
  }

  private succeeded(result: ApiResult): boolean {
    if (result.ok) return true;
    this.deps.notice(result.status === 0 ? 'Failed' : result.error ?? `Request failed (${result.status})`, 'error');
    return false;
  }

  private async move(index: number, step: -1 | 1): Promise<void> {
    for (const write of fontMoves(this.fonts, index, step)) {
      const result = await this.deps.api('PUT', `/api/fonts/${encodeURIComponent(write.key)}`, { body: { sort_order: write.sortOrder } });
      if (!this.succeeded(result)) break;
    }
    await this.render();
  }

  private async remove(font: ManagedFont): Promise<void> {
    // The dialog's answer is awaited: nothing is sent until it is confirmed.
    if (!(await this.deps.confirm(`Delete "${font.label}"? Messages already using it fall back to the default font.`))) return;
    await this.request('DELETE', font.key);
  }

  private addForm(): HTMLElement {
    const { doc } = this.deps;
    const file = element(doc, 'input', { attrs: { id: 'font-file-input', type: 'file', accept: '.ttf,.otf,.woff,.woff2' } });
    const fileName = element(doc, 'span', { className: 'font-mgr-file-name', attrs: { id: 'font-file-name' }, text: 'Choose a font file' });
    const label = element(doc, 'input', { className: 'admin-input', attrs: { id: 'font-label-input', type: 'text', maxlength: String(FONT_LABEL_MAX), placeholder: 'Display name (e.g. Pacifico)' } });
    const fallback = element(doc, 'select', { className: 'admin-input', attrs: { id: 'font-fallback-input' } },
      ['cursive', 'sans-serif', 'serif', 'monospace'].map((value) => element(doc, 'option', { text: value, attrs: { value } })));
    const status = element(doc, 'div', { className: 'font-mgr-status', attrs: { id: 'font-add-status' } });
    const add = element(doc, 'button', { className: 'admin-btn btn-accent', text: 'Add font', attrs: { id: 'font-add-btn', type: 'button' } });
    const say = (text: string, tone: 'error' | 'success' | '' = ''): void => {
      status.textContent = text;
      status.style.color = tone ? FONT_STATUS_COLOURS[tone] : 'var(--text-muted)';
    };
    listenDom(file, 'change', () => {
      const chosen = file.files?.[0];
      fileName.textContent = chosen ? chosen.name : 'Choose a font file';
      if (chosen && !label.value.trim()) label.value = labelFromFileName(chosen.name);
    });
    listenDom(add, 'click', async () => {
      const chosen = file.files?.[0];
      if (!chosen) return say('Pick a font file first', 'error');
      if (chosen.size > FONT_MAX_BYTES) return say('Font file is larger than 5 MB', 'error');
      const form = new FormData();
      form.append('font', chosen, chosen.name);
      form.append('label', label.value.trim());
      form.append('fallback', fontFallbackOf(fallback.value));
      say('Uploading…');
      add.disabled = true;
      const result = await this.deps.api('POST', '/api/upload-font', { form });
      add.disabled = false;
      if (!result.ok) return say(result.error ?? `Upload failed (${result.status})`, 'error');
      file.value = '';
      label.value = '';
      fileName.textContent = 'Choose a font file';
      say('Font added', 'success');
      await this.render();
    });
    return element(doc, 'div', { className: 'font-mgr-add' }, [
      element(doc, 'label', { className: 'font-mgr-file' }, [file, fileName]),
      element(doc, 'p', { className: 'admin-hint', text: 'TTF, OTF, WOFF or WOFF2 · up to 5 MB' }),
      label, fallback, add, status,
    ]);
  }
}
