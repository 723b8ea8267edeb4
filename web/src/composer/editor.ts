// `RichTextEditor`: a content-editable box with its toolbar. It keeps the standing format (what
// the toolbar was last set to) and the pending one (what the next typed character gets), and
// hands its content over as tagged text.
import { DisposableStore, listenDom } from '../util/disposable';
import { FONTS_CHANGED, type ChatFonts } from './fonts';
import { EMPTY_FORMAT, hexColor, normalizeFormat, sameFormat, SIZE_PX, type SizeKey, type TextFormat } from './format';
import { openColorPicker, openFontMenu } from './popups';
import { serializeEditor } from './serialize';
import { styleAt } from './style-at';
import { drawToolbar } from './toolbar';

const ZWSP = '\u200B';
const MOVE_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown']);
type StyleCmd = 'bold' | 'italic' | 'underline';

export interface EditorDeps {
  fonts: ChatFonts;
  storage: Storage | null;
  /** The format a new empty composer starts with. */
  startFormat(): TextFormat;
  theme(): string | null;
  topZ(): number;
}

/** The span styles of a format, set through the style object. */
function styleSpan(span: HTMLElement, format: TextFormat, stackOf: (key: string | null) => string | null): void {
  span.removeAttribute('style');
  if (format.size) span.style.fontSize = SIZE_PX[format.size];
  const stack = stackOf(format.font);
  if (stack) span.style.fontFamily = stack;
  if (format.color) span.style.color = format.color;
  if (format.bold) span.style.fontWeight = 'bold';
  if (format.italic) span.style.fontStyle = 'italic';
  if (format.underline) span.style.textDecoration = 'underline';
  if (!span.getAttribute('style')) span.removeAttribute('style');
}

const anySet = (f: TextFormat): boolean => f.bold || f.italic || f.underline || !!f.size || !!f.color || !!f.font;

export class RichTextEditor {
  private standing: TextFormat;
  private pending: TextFormat;
  private saved: Range | null = null;
  private caretSpan: HTMLElement | null = null;
  private popup: { close(): void } | null = null;
  private readonly listeners = new DisposableStore();

  constructor(readonly toolbar: HTMLElement, readonly box: HTMLElement, private readonly deps: EditorDeps) {
    const empty = (box.textContent ?? '').replace(/\u200B/g, '') === '' && !box.querySelector('img');
    this.standing = empty ? normalizeFormat(deps.startFormat()) : { ...EMPTY_FORMAT };
    this.pending = { ...this.standing };
    this.applyBoxStyle();
    this.wire();
    this.redraw();
  }

  private get doc(): Document {
    return this.box.ownerDocument;
  }

  private wire(): void {
    const { box, toolbar, doc } = this;
    const on = this.listeners;
    on.add(listenDom(box, 'beforeinput', (event) => this.beforeInput(event)));
    // An input method's text cannot be stopped and typed again, so it gets its span before it starts.
    on.add(listenDom(box, 'compositionstart', () => {
      if (this.needsCaretSpan()) this.makeCaretSpan();
    }));
    on.add(listenDom(box, 'focus', () => {
      this.save();
      if (this.isEmpty()) {
        box.classList.add('is-empty');
        if (anySet(this.pending)) this.makeCaretSpan();
      }
    }));
    on.add(listenDom(box, 'keyup', (event) => {
      this.save();
      if (MOVE_KEYS.has(event.key)) this.followCaret();
    }));
    on.add(listenDom(box, 'mouseup', () => {
      this.save();
      this.followCaret();
    }));
    on.add(listenDom(box, 'input', () => box.classList.toggle('is-empty', this.isEmpty())));
    on.add(listenDom(toolbar, 'mousedown', (event) => {
      if ((event.target as Element | null)?.closest('.fmt-btn')) event.preventDefault();
    }));
    on.add(listenDom(toolbar, 'click', (event) => this.toolbarClick(event)));
    on.add(listenDom(doc, 'selectionchange', () => {
      if (!this.alive()) return;
      if (this.caretInBox()) this.redraw();
    }));
    on.add(listenDom(doc, FONTS_CHANGED as keyof DocumentEventMap, () => {
      if (this.alive()) {
        this.applyBoxStyle();
        this.redraw();
      }
    }));
  }

  /** A box that left the page drops its document listeners. */
  private alive(): boolean {
    if (this.box.isConnected) return true;
    this.destroy();
    return false;
  }

  private isEmpty(): boolean {
    return (this.box.textContent ?? '').replace(/\u200B/g, '').trim() === '' && !this.box.querySelector('img');
  }

  private range(): Range | null {
    const selection = this.doc.getSelection();
    if (!selection || !selection.rangeCount) return null;
    const range = selection.getRangeAt(0);
    return this.box.contains(range.commonAncestorContainer) ? range : null;
  }

  private caretInBox(): boolean {
    return this.range() !== null;
  }

  private save(): void {
    const range = this.range();
    if (range) this.saved = range.cloneRange();
  }

  /** `restoreSelection`: the last caret or selection the composer saw. */
  restoreSelection(): void {
    if (!this.saved || !this.box.contains(this.saved.commonAncestorContainer)) return;
    const selection = this.doc.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(this.saved);
  }

  getFormat(): TextFormat {
    return { ...this.standing };
  }

  getTaggedText(): { text: string; hasStyling: boolean } {
    return serializeEditor(this.box, this.deps.fonts.list);
  }

  /** `applyDefault`: the standing and pending format; an empty box is rebuilt around it. */
  applyDefault(format: TextFormat): void {
    this.standing = normalizeFormat(format);
    this.pending = { ...this.standing };
    if (this.isEmpty()) this.box.replaceChildren();
    this.caretSpan = null;
    this.applyBoxStyle();
    this.redraw();
  }

  /** After sending: an empty box that keeps the standing format. */
  clearKeepingStyle(): void {
    this.box.replaceChildren();
    this.box.classList.add('is-empty');
    this.caretSpan = null;
    this.saved = null;
    this.pending = { ...this.standing };
    this.applyBoxStyle();
    this.redraw();
  }

  destroy(): void {
    this.popup?.close();
    this.listeners.dispose();
  }

  private atCaret(): TextFormat {
    const range = this.range();
    return range ? styleAt(range.startContainer, this.box, this.deps.fonts.list) : { ...this.pending };
  }

  private applyBoxStyle(): void {
    const { style } = this.box;
    style.fontSize = this.standing.size ? SIZE_PX[this.standing.size] : '';
    style.color = this.standing.color ?? '';
    style.fontFamily = this.deps.fonts.stackOf(this.standing.font) ?? '';
    this.box.dataset.pf = this.pending.font ?? '';
  }

  private inCaretSpan(range: Range): boolean {
    const span = this.caretSpan;
    return !!span && span.isConnected && span.contains(range.startContainer);
  }

  /** A span holding one zero-width space, styled with the pending format, the caret at its end. */
  private makeCaretSpan(): void {
    const range = this.range();
    if (!range) return;
    const stackOf = (key: string | null): string | null => this.deps.fonts.stackOf(key);
    if (this.inCaretSpan(range) && (this.caretSpan!.textContent ?? '') === ZWSP) {
      styleSpan(this.caretSpan!, this.pending, stackOf);
    } else {
      const span = this.doc.createElement('span');
      styleSpan(span, this.pending, stackOf);
      span.textContent = ZWSP;
      const container = range.startContainer;
      if (container === this.box || container.parentNode === this.box) {
        range.deleteContents();
        range.insertNode(span);
      } else {
        let top: Node = container;
        while (top.parentNode && top.parentNode !== this.box) top = top.parentNode;
        this.box.insertBefore(span, top.nextSibling);
      }
      this.caretSpan = span;
    }
    const text = this.caretSpan!.firstChild!;
    const caret = this.doc.createRange();
    caret.setStart(text, (text.nodeValue ?? '').length);
    caret.collapse(true);
    const selection = this.doc.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(caret);
    this.saved = caret.cloneRange();
  }

  /** The caret's text would not take the pending format by itself. */
  private needsCaretSpan(): boolean {
    if (!anySet(this.pending)) return false;
    const range = this.range();
    if (!range || !range.collapsed || this.inCaretSpan(range)) return false;
    return !sameFormat(styleAt(range.startContainer, this.box, this.deps.fonts.list), this.pending);
  }

  private beforeInput(event: InputEvent): void {
    if (event.inputType !== 'insertText' || !event.data || !this.needsCaretSpan()) return;
    event.preventDefault();
    this.makeCaretSpan();
    this.doc.execCommand('insertText', false, event.data);
  }

  /** The caret moved: it takes the format of the text around it. */
  private followCaret(): void {
    if (this.isEmpty()) return;
    this.pending = { ...this.standing };
    this.redraw();
  }

  private redraw(): void {
    const at = this.caretInBox() ? this.atCaret() : this.pending;
    drawToolbar(this.toolbar, {
      at,
      fontStack: this.deps.fonts.stackOf(at.font),
      color: hexColor(at.color) ?? this.pending.color ?? this.standing.color,
    });
    this.box.dataset.pf = this.pending.font ?? '';
  }

  private finish(): void {
    this.applyBoxStyle();
    this.redraw();
    this.box.dispatchEvent(new Event('input', { bubbles: true }));
  }

  private toolbarClick(event: MouseEvent): void {
    const btn = (event.target as Element | null)?.closest<HTMLElement>('.fmt-btn');
    if (!btn || !this.toolbar.contains(btn)) return;
    const cmd = btn.dataset.cmd;
    if (cmd === 'bold' || cmd === 'italic' || cmd === 'underline') this.toggle(cmd);
    else if (btn.dataset.size) this.setSize(btn.dataset.size as SizeKey);
    else if (btn.classList.contains('rt-cursive-btn')) this.toggleFontMenu(btn);
    else if (btn.classList.contains('rt-color-btn')) this.toggleColorPicker(btn);
  }

  toggle(cmd: StyleCmd): void {
    const range = this.range();
    if (!range) {
      this.standing[cmd] = !this.standing[cmd];
      this.pending[cmd] = this.standing[cmd];
      this.finish();
      return;
    }
    const was = this.standing[cmd];
    const value = !styleAt(range.startContainer, this.box, this.deps.fonts.list)[cmd];
    if (range.collapsed) {
      this.pending = { ...this.atCaret(), [cmd]: value };
      this.makeCaretSpan();
    } else {
      this.doc.execCommand('styleWithCSS', false, 'true');
      this.doc.execCommand(cmd);
      this.pending[cmd] = was;
    }
    this.standing[cmd] = value;
    this.finish();
  }

  /** Before a pop-up's action: the saved caret or selection, unless one is still in the box. */
  private ensureSelection(): Range | null {
    if (!this.caretInBox()) this.restoreSelection();
    return this.range();
  }

  /** Elements the range touches inside the box. */
  private touched(range: Range): HTMLElement[] {
    return [...this.box.querySelectorAll<HTMLElement>('*')].filter((el) => range.intersectsNode(el));
  }

  private select(nodes: Node[]): void {
    if (!nodes.length) return;
    const range = this.doc.createRange();
    range.setStartBefore(nodes[0]!);
    range.setEndAfter(nodes[nodes.length - 1]!);
    const selection = this.doc.getSelection();
    selection?.removeAllRanges();
    selection?.addRange(range);
    this.saved = range.cloneRange();
  }

  setSize(size: SizeKey): void {
    const value = size === 's' ? null : size;
    this.standing.size = value;
    const range = this.ensureSelection();
    if (!range) {
      this.pending.size = value;
    } else if (range.collapsed) {
      this.pending = { ...this.atCaret(), size: value };
      this.makeCaretSpan();
    } else {
      this.pending.size = null;
      for (const el of this.touched(range)) el.style.fontSize = '';
      if (value) {
        this.doc.execCommand('styleWithCSS', false, 'false');
        this.doc.execCommand('fontSize', false, '7');
        const spans = [...this.box.querySelectorAll<HTMLElement>('font[size="7"]')].map((font) => {
          const span = this.doc.createElement('span');
          span.style.fontSize = SIZE_PX[value];
          span.append(...font.childNodes);
          font.replaceWith(span);
          return span;
        });
        this.select(spans);
      }
    }
    this.finish();
  }

  setFont(key: string | null): void {
    this.standing.font = key;
    const range = this.ensureSelection();
    if (!range) {
      this.pending.font = key;
    } else if (range.collapsed) {
      this.pending = { ...this.atCaret(), font: key };
      this.makeCaretSpan();
    } else {
      this.pending.font = null;
      for (const el of this.touched(range)) el.style.fontFamily = '';
      const stack = this.deps.fonts.stackOf(key);
      if (stack) {
        const span = this.doc.createElement('span');
        span.style.fontFamily = stack;
        span.append(range.extractContents());
        range.insertNode(span);
        this.select([span]);
      }
    }
    this.finish();
  }

  setColor(color: string | null): void {
    this.standing.color = color;
    const range = this.ensureSelection();
    if (range?.collapsed) {
      this.pending = { ...this.atCaret(), color };
      this.makeCaretSpan();
    } else if (range) {
      this.pending.color = null;
      if (color) {
        this.doc.execCommand('styleWithCSS', false, 'true');
        this.doc.execCommand('foreColor', false, color);
      } else {
        for (const el of this.touched(range)) el.style.color = '';
        this.doc.querySelectorAll('font[color]').forEach((font) => this.box.contains(font) && font.removeAttribute('color'));
      }
    }
    this.finish();
  }

  private toggleFontMenu(btn: HTMLElement): void {
    if (this.popup) return this.popup.close();
    this.popup = openFontMenu(btn, {
      fonts: this.deps.fonts.list,
      stackOf: (key) => this.deps.fonts.stackOf(key),
      current: this.atCaret().font,
      topZ: this.deps.topZ,
      choose: (key) => {
        this.box.focus();
        this.setFont(key);
      },
    }, () => { this.popup = null; });
  }

  private toggleColorPicker(btn: HTMLElement): void {
    if (this.popup) return this.popup.close();
    this.popup = openColorPicker(btn, {
      storage: this.deps.storage,
      theme: this.deps.theme,
      topZ: this.deps.topZ,
      current: hexColor(this.atCaret().color) ?? this.standing.color,
      apply: (color, close) => {
        if (close) this.box.focus();
        this.setColor(color);
      },
    }, () => { this.popup = null; });
  }
}
