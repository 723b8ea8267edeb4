// The window's composers: one per room and per DM window, the user's default format they start
// with, and the chat fonts they draw with.
import type { ApiResult } from '../net/rest';
import type { ServerEvents } from '../net/socket-events';
import type { SocketPort } from '../net/socket-port';
import type { NoticeKind } from '../ui/notices';
import { DisposableStore, type Disposer } from '../util/disposable';
import { RichTextEditor, type EditorDeps } from './editor';
import type { EditComposers } from './edit-box';
import { ChatFonts } from './fonts';
import { normalizeFormat, type TextFormat } from './format';
import { taggedTextToEditorNodes } from './serialize';
import { ensureToolbar, WINDOW_SIZE_TITLES } from './toolbar';

export const DEFAULT_KEY = 'jorvo_rt_default';
const DEFAULT_KEY_PREFIX = 'jorvo_rt_default_';
export const SAVED_DEFAULT = 'Saved as your default room settings';

export function readDefaultFormat(storage: Storage | null): TextFormat | null {
  try {
    const text = storage?.getItem(DEFAULT_KEY);
    return text ? normalizeFormat(JSON.parse(text)) : null;
  } catch {
    // Unreadable or blocked: no stored default.
    return null;
  }
}

function storeDefault(storage: Storage | null, format: TextFormat): void {
  try {
    storage?.setItem(DEFAULT_KEY, JSON.stringify(format));
    for (let i = (storage?.length ?? 0) - 1; i >= 0; i--) {
      const key = storage!.key(i);
      if (key?.startsWith(DEFAULT_KEY_PREFIX)) storage!.removeItem(key);
    }
  } catch {
    // The default holds for this window only.
  }
}

export interface ComposersDeps {
  doc: Document;
  storage: Storage | null;
  serverUrl(): string;
  getFonts(): Promise<ApiResult<{ fonts?: unknown }>>;
  socket: Pick<SocketPort, 'emit' | 'on'>;
  notice(message: string, kind: NoticeKind): void;
  topZ(): number;
  /** The font manager of the administrators, when this window has one. */
  renderFontManager?(): void;
}

export class Composers implements EditComposers {
  readonly fonts: ChatFonts;
  readonly roomEditors = new Map<string, RichTextEditor>();
  readonly dmEditors = new Map<string, RichTextEditor>();
  private readonly others = new Set<RichTextEditor>();
  private readonly extras = new Map<RichTextEditor, Disposer>();
  /** What other parts add to each room and DM composer (the emoji button and suggestions). */
  attachExtras: ((kind: 'room' | 'dm', code: string, editor: RichTextEditor) => Disposer) | null = null;

  constructor(private readonly deps: ComposersDeps) {
    this.fonts = new ChatFonts(deps.doc, deps.serverUrl);
  }

  listen(): Disposer {
    const store = new DisposableStore();
    store.add(this.deps.socket.on('preferences', (payload) => this.preferences(payload)));
    store.add(this.deps.socket.on('fonts-updated', () => {
      void this.loadChatFonts().then(() => this.deps.renderFontManager?.());
    }));
    store.add(() => {
      for (const editor of this.all()) editor.destroy();
      this.roomEditors.clear();
      this.dmEditors.clear();
      this.others.clear();
    });
    return () => store.dispose();
  }

  loadChatFonts(): Promise<void> {
    return this.fonts.load(this.deps.getFonts);
  }

  private editorDeps(): EditorDeps {
    return {
      fonts: this.fonts,
      storage: this.deps.storage,
      startFormat: () => readDefaultFormat(this.deps.storage) ?? normalizeFormat(null),
      theme: () => this.deps.doc.documentElement.getAttribute('data-theme'),
      topZ: this.deps.topZ,
    };
  }

  private all(): RichTextEditor[] {
    return [...this.roomEditors.values(), ...this.dmEditors.values(), ...this.others];
  }

  /** The composer of a room or DM window, made once per box. */
  attach(kind: 'room' | 'dm', code: string, toolbar: HTMLElement, box: HTMLElement): RichTextEditor {
    const table = kind === 'room' ? this.roomEditors : this.dmEditors;
    const known = table.get(code);
    if (known && known.box === box) return known;
    if (known) this.detach(kind, code);
    ensureToolbar(toolbar, WINDOW_SIZE_TITLES);
    const editor = new RichTextEditor(toolbar, box, this.editorDeps());
    table.set(code, editor);
    if (this.attachExtras) this.extras.set(editor, this.attachExtras(kind, code, editor));
    return editor;
  }

  detach(kind: 'room' | 'dm', code: string): void {
    const table = kind === 'room' ? this.roomEditors : this.dmEditors;
    const editor = table.get(code);
    if (editor) {
      this.extras.get(editor)?.();
      this.extras.delete(editor);
      editor.destroy();
    }
    table.delete(code);
  }

  /** A composer for editing in place; `destroy` ends it. */
  editor(toolbar: HTMLElement, box: HTMLElement): RichTextEditor {
    const editor = new RichTextEditor(toolbar, box, { ...this.editorDeps(), startFormat: () => normalizeFormat(null) });
    this.others.add(editor);
    const destroy = editor.destroy.bind(editor);
    editor.destroy = () => {
      this.others.delete(editor);
      destroy();
    };
    return editor;
  }

  /** A sent text as an edit box's content. */
  editorNodes(text: string): DocumentFragment {
    return taggedTextToEditorNodes(text, this.deps.doc, { fonts: this.fonts.list });
  }

  private applyEverywhere(format: TextFormat): void {
    for (const editor of [...this.roomEditors.values(), ...this.dmEditors.values()]) editor.applyDefault(format);
  }

  /** `saveRoomFormatAsDefault`. */
  saveRoomFormatAsDefault(code: string): void {
    const format = normalizeFormat(this.roomEditors.get(code)?.getFormat() ?? readDefaultFormat(this.deps.storage));
    storeDefault(this.deps.storage, format);
    this.deps.socket.emit('set-preference', { key: 'default_room_settings', value: JSON.stringify(format) });
    this.applyEverywhere(format);
    this.deps.notice(SAVED_DEFAULT, 'success');
  }

  /** The server's "preferences": a stored default applies here without going back. */
  private preferences({ default_room_settings: text }: ServerEvents['preferences']): void {
    if (text === undefined) return;
    let format: TextFormat;
    try {
      format = normalizeFormat(JSON.parse(text));
    } catch {
      // Unreadable: keep the stored default.
      return;
    }
    storeDefault(this.deps.storage, format);
    this.applyEverywhere(format);
  }
}

/** `setEditorPlaceholder`. */
export function setEditorPlaceholder(box: HTMLElement, text: string): void {
  box.dataset.placeholder = text;
}

/** `setEditorEnabled`. */
export function setEditorEnabled(box: HTMLElement, enabled: boolean): void {
  box.setAttribute('contenteditable', enabled ? 'true' : 'false');
  box.classList.toggle('rt-editor-disabled', !enabled);
}

/** `textBeforeCaret`: the box's text from its start to the caret; null when the caret is elsewhere. */
export function textBeforeCaret(box: HTMLElement): string | null {
  const selection = box.ownerDocument.getSelection();
  if (!selection || !selection.rangeCount) return null;
  const caret = selection.getRangeAt(0);
  if (!box.contains(caret.startContainer)) return null;
  const range = box.ownerDocument.createRange();
  range.setStart(box, 0);
  range.setEnd(caret.startContainer, caret.startOffset);
  return range.toString().replace(/\u200B/g, '');
}

/** `replaceBeforeCaret`: the n characters before the caret become the text, as typed. */
export function replaceBeforeCaret(box: HTMLElement, n: number, text: string): void {
  const doc = box.ownerDocument;
  box.focus();
  const selection = doc.getSelection() as Selection & { modify?(alter: string, direction: string, granularity: string): void };
  for (let i = 0; i < n; i++) selection?.modify?.('extend', 'backward', 'character');
  doc.execCommand('insertText', false, text);
}
