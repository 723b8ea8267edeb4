// The greeter editor: a styled welcome line with an optional image. The editor's content is built
// from the stored runs as text nodes and read back into runs after every change; a greeter over
// the limit is warned about and still saved; a save the server has not taken keeps the editor open.
import { element } from '../../ui/element';
import type { Channel, User } from '../../net/records';
import type { Upload } from './upload';
import {
  counterOf, GREETER_SWATCHES, NAME_TOKEN, normalizeColor, overLimitWarning, readGreeterConfig, runsFromEditor, runsToNodes, savedConfig, splitOnName,
  type GreeterConfig, type GreeterRun,
} from './greeter-rules';
import { button, toggleModal } from './modal';

export interface GreeterDeps {
  doc: Document;
  channel(code: string): Channel | null;
  user(): User | null;
  /** Sends the settings; resolves null once the server has taken them, else with what to say. */
  save(channelId: unknown, enabled: boolean, config: GreeterConfig): Promise<string | null>;
  uploadImage(file: File): Promise<Upload>;
  imageUrl(url: unknown): string | null;
  /** Shows or hides the room emoji picker in the given element. */
  toggleEmoji?(picker: HTMLElement, insert: (text: string) => void, anchor?: HTMLElement): void;
}

const HINT_BEFORE = 'Sent to everyone in the room when someone joins. Select any letter, word, or phrase below and use the toolbar to color it, bold it, italicize it, or underline it — mix as many styles as you like in one message. Use ';
const HINT_AFTER = " anywhere to insert the joining user's name.";

export function openGreeterEditor(deps: GreeterDeps, code: string): void {
  const { doc } = deps;
  const channel = deps.channel(code);
  const view = doc.defaultView;
  let stopSelection = (): void => {};
  const modal = toggleModal(doc, 'greeter-modal', 'greeter-', ['Room Greeter'], () => stopSelection());
  if (!modal || !channel) {
    modal?.close();
    return;
  }
  const stored = readGreeterConfig(channel.greeter_config);
  let image = stored.image_url;
  let runs: GreeterRun[] = stored.segments;
  let saved: Range | null = null;

  const enabled = element(doc, 'input', { className: 'greeter-enabled', attrs: { type: 'checkbox' } });
  enabled.checked = channel.greeter_enabled === true;
  const editor = element(doc, 'div', {
    className: 'greeter-editor',
    attrs: { contenteditable: 'true', role: 'textbox', 'aria-multiline': 'true', 'data-placeholder': 'Type your greeter message — select text and use the toolbar above to style it…' },
  }, runsToNodes(doc, runs));
  const counter = element(doc, 'span', { className: 'greeter-counter' });
  const status = element(doc, 'div', { className: 'greeter-status', attrs: { role: 'status' } });
  const preview = element(doc, 'div', { className: 'greeter-preview' });
  const imagePreview = element(doc, 'div', { className: 'greeter-image-preview' });
  const fileInput = element(doc, 'input', { className: 'greeter-image-input', attrs: { type: 'file', accept: 'image/jpeg,image/png,image/gif', hidden: '' } });

  const setStatus = (text: string, error = false): void => {
    status.textContent = text;
    status.classList.toggle('error', error);
  };
  const renderPreview = (): void => {
    if (runs.length === 0 && !image) {
      preview.replaceChildren(element(doc, 'div', { className: 'greeter-preview-empty', text: 'Nothing yet — type a message below or attach an image.' }));
      return;
    }
    const user = deps.user();
    const name = String(user?.displayName || user?.username || 'User');
    const nameColor = normalizeColor(user?.nameColor ?? user?.color);
    const spans = runs.flatMap((run) => splitOnName(run.text).map((part) => {
      const span = element(doc, 'span', { className: 'greeter-segment', text: part.name ? name : part.text });
      const color = part.name ? nameColor : run.color;
      if (color) span.style.color = color;
      if (run.bold) span.style.fontWeight = 'bold';
      if (run.italic) span.style.fontStyle = 'italic';
      if (run.underline) span.style.textDecoration = 'underline';
      return span;
    }));
    const img = deps.imageUrl(image);
    const banner = img ? element(doc, 'img', { className: 'greeter-banner', attrs: { alt: '' } }) : null;
    if (banner && img) banner.src = img;
    preview.replaceChildren(element(doc, 'div', { className: 'greeter-announcement' }, [
      element(doc, 'div', { className: 'greeter-head' }, [
        element(doc, 'span', { className: 'greeter-icon', text: '\u{1F44B}', attrs: { 'aria-hidden': 'true' } }),
        element(doc, 'span', { className: 'greeter-tag', text: 'Greeter' }),
      ]),
      element(doc, 'div', { className: 'greeter-text' }, spans),
      banner,
    ]));
  };
  const renderImage = (): void => {
    const url = deps.imageUrl(image);
    if (!url) {
      imagePreview.replaceChildren();
      return;
    }
    const img = element(doc, 'img', { className: 'greeter-image', attrs: { alt: '' } });
    img.src = url;
    const remove = button(doc, 'greeter-image-remove', 'Remove');
    remove.addEventListener('click', () => {
      image = null;
      renderImage();
      renderPreview();
    });
    imagePreview.replaceChildren(img, remove);
  };
  let saving = false;
  const changed = (): void => {
    runs = runsFromEditor(editor);
    const count = counterOf(runs);
    counter.textContent = count.text;
    counter.classList.toggle('over-limit', count.over);
    if (!saving) setStatus(overLimitWarning(runs) ?? '');
    renderPreview();
  };

  // The toolbar keeps the editor's selection: its buttons take no focus and restore it first.
  const remember = (): void => {
    const selection = view?.getSelection();
    if (selection && selection.rangeCount > 0 && editor.contains(selection.anchorNode)) saved = selection.getRangeAt(0).cloneRange();
  };
  const restore = (): void => {
    // Focusing the editor again (after the emoji search or the colour picker had the focus)
    // puts its caret at the start and remembers that: the range saved before wins.
    const range = saved;
    editor.focus();
    const selection = view?.getSelection();
    if (range && selection) {
      selection.removeAllRanges();
      selection.addRange(range);
      saved = range;
    }
  };
  const command = (name: string, value?: string): void => {
    restore();
    doc.execCommand('styleWithCSS', false, 'true');
    doc.execCommand(name, false, value);
    remember();
    changed();
  };
  const tool = (className: string, text: string, title: string, run: () => void): HTMLButtonElement => {
    const btn = button(doc, `greeter-tool ${className}`, text);
    btn.title = title;
    btn.addEventListener('mousedown', (event) => event.preventDefault());
    btn.addEventListener('click', run);
    return btn;
  };
  const styleButtons = ([['bold', 'B', 'Bold'], ['italic', 'I', 'Italic'], ['underline', 'U', 'Underline']] as const).map(([name, text, title]) => {
    const btn = tool(`greeter-tool-${name}`, text, title, () => command(name));
    btn.dataset.command = name;
    return btn;
  });
  const swatches = GREETER_SWATCHES.map((color) => {
    const btn = tool('greeter-swatch', '', color, () => command('foreColor', color));
    btn.style.background = color;
    return btn;
  });
  const defaultColor = tool('greeter-default-color', 'Default color', 'Default color', () => {
    restore();
    const range = view?.getSelection()?.rangeCount ? view.getSelection()!.getRangeAt(0) : null;
    if (range) {
      for (const el of editor.querySelectorAll<HTMLElement>('[style], font[color]')) {
        if (!range.intersectsNode(el)) continue;
        el.style.removeProperty('color');
        el.removeAttribute('color');
        if (el.getAttribute('style') === '') el.removeAttribute('style');
      }
    }
    changed();
  });
  const picker = element(doc, 'input', { className: 'greeter-color-picker', attrs: { type: 'color', value: '#4f8cff', title: 'Custom color' } });
  picker.addEventListener('input', () => command('foreColor', picker.value));

  const insert = (text: string): void => {
    restore();
    doc.execCommand('insertText', false, text);
    remember();
    changed();
  };
  const insertName = tool('greeter-insert-name', 'Insert Name', 'Insert the joining user\u2019s name', () => insert(NAME_TOKEN));
  // The picker sits in the dialog; a pick goes to the editor's saved selection.
  const emojiPicker = element(doc, 'div', { className: 'room-float-emoji-picker greeter-emoji-picker', attrs: { hidden: '' } });
  emojiPicker.style.display = 'none';
  const emoji = tool('greeter-emoji', 'Emoji', 'Emoji', () => deps.toggleEmoji?.(emojiPicker, insert, emoji));
  if (!deps.toggleEmoji) emoji.style.display = 'none';

  const onSelection = (): void => {
    if (!editor.isConnected) {
      stopSelection();
      return;
    }
    const selection = view?.getSelection();
    if (!selection || !editor.contains(selection.anchorNode)) return;
    for (const btn of styleButtons) btn.classList.toggle('active', doc.queryCommandState(btn.dataset.command ?? ''));
  };
  doc.addEventListener('selectionchange', onSelection);
  stopSelection = () => doc.removeEventListener('selectionchange', onSelection);
  for (const event of ['keyup', 'mouseup', 'focus', 'input'] as const) editor.addEventListener(event, remember);
  editor.addEventListener('input', changed);

  const attach = button(doc, 'greeter-attach', 'Attach Image / GIF');
  attach.addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    const file = fileInput.files?.[0];
    fileInput.value = '';
    if (!file) return;
    setStatus('Uploading…');
    void deps.uploadImage(file).then((answer) => {
      if ('error' in answer) {
        setStatus(answer.error || 'Upload failed', true);
        return;
      }
      image = answer.url;
      setStatus('');
      renderImage();
      renderPreview();
    });
  });

  const cancel = button(doc, 'greeter-cancel', 'Cancel');
  const save = button(doc, 'greeter-save', 'Save');
  cancel.addEventListener('click', modal.close);
  save.addEventListener('click', () => {
    if (saving) return;
    changed();
    saving = true;
    save.disabled = true;
    setStatus('Saving…');
    void deps.save(channel.id, enabled.checked, savedConfig(runs, image)).then((error) => {
      saving = false;
      save.disabled = false;
      if (error === null) modal.close();
      else setStatus(error, true);
    });
  });

  modal.card.append(
    element(doc, 'label', { className: 'greeter-enable-row' }, [enabled, ' Enable auto-greeter']),
    element(doc, 'p', { className: 'greeter-hint' }, [HINT_BEFORE, element(doc, 'code', { text: NAME_TOKEN }), HINT_AFTER]),
    element(doc, 'div', { className: 'greeter-toolbar' }, [...styleButtons, ...swatches, defaultColor, picker]),
    editor,
    element(doc, 'div', { className: 'greeter-editor-actions' }, [insertName, emoji, counter, emojiPicker]),
    element(doc, 'div', { className: 'greeter-image-section' }, [
      attach, element(doc, 'span', { className: 'greeter-image-hint', text: 'PNG, JPEG or GIF' }), fileInput, imagePreview,
    ]),
    status,
    element(doc, 'div', { className: 'greeter-preview-section' }, [element(doc, 'h3', { className: 'greeter-preview-title', text: 'Preview' }), preview]),
    element(doc, 'div', { className: 'greeter-actions' }, [cancel, save]),
  );
  renderImage();
  changed();
  editor.focus();
}
