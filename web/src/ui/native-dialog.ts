// The in-page confirm and prompt dialog. It answers a promise once: the trimmed text of a prompt (a
// password as typed: its spaces are part of it), true for a confirm, or null when dismissed.
import { DisposableStore, listenDom } from '../util/disposable';
import { DIALOG_ABOVE, DIALOG_Z_FLOOR, STACKED_WINDOW_ATTR } from './z-order';

export interface NativeDialogOptions {
  title?: string;
  text?: string;
  /** Its presence makes a prompt, pre-filled with it. */
  value?: string;
  inputType?: string;
  placeholder?: string;
  okLabel?: string;
  danger?: boolean;
}

function zOf(el: Element): number {
  const z = Number.parseInt(el.ownerDocument.defaultView!.getComputedStyle(el).zIndex, 10);
  return Number.isFinite(z) ? z : 0;
}

/** 1,000 above the highest room window and visible modal, and never below the floor. */
export function dialogZIndex(doc: Document, overlay: HTMLElement): number {
  let top = DIALOG_Z_FLOOR;
  doc.querySelectorAll(`[${STACKED_WINDOW_ATTR}]`).forEach((el) => { top = Math.max(top, zOf(el)); });
  doc.querySelectorAll<HTMLElement>('.modal-overlay').forEach((el) => {
    if (el !== overlay && doc.defaultView!.getComputedStyle(el).display !== 'none') top = Math.max(top, zOf(el));
  });
  return top + DIALOG_ABOVE;
}

export function nativeDialog(options: NativeDialogOptions, doc: Document = document): Promise<string | true | null> {
  const overlay = doc.getElementById('native-dialog');
  const title = doc.getElementById('native-dialog-title');
  const text = doc.getElementById('native-dialog-text');
  const input = doc.getElementById('native-dialog-input') as HTMLInputElement | null;
  const ok = doc.getElementById('native-dialog-ok') as HTMLButtonElement | null;
  const cancel = doc.getElementById('native-dialog-cancel') as HTMLButtonElement | null;
  if (!overlay || !ok || !cancel || !input) return Promise.resolve(null);

  const isPrompt = options.value !== undefined;
  if (title) title.textContent = options.title ?? '';
  if (text) {
    text.textContent = options.text ?? '';
    text.style.display = options.text ? '' : 'none';
  }
  input.style.display = isPrompt ? '' : 'none';
  input.type = options.inputType ?? 'text';
  input.value = isPrompt ? options.value ?? '' : '';
  input.placeholder = options.placeholder ?? '';
  ok.textContent = options.okLabel ?? 'OK';
  ok.classList.toggle('danger', options.danger === true);
  overlay.style.zIndex = String(dialogZIndex(doc, overlay));
  overlay.style.display = 'flex';
  if (isPrompt) {
    input.focus();
    input.select();
  } else {
    ok.focus();
  }

  return new Promise((resolve) => {
    const listeners = new DisposableStore();
    const settle = (answer: string | true | null): void => {
      listeners.dispose();
      overlay.style.display = 'none';
      resolve(answer);
    };
    const accept = (): void => settle(isPrompt ? (input.type === 'password' ? input.value : input.value.trim()) : true);
    listeners.add(listenDom(ok, 'click', accept));
    listeners.add(listenDom(cancel, 'click', () => settle(null)));
    listeners.add(listenDom(overlay, 'click', (event) => { if (event.target === overlay) settle(null); }));
    listeners.add(listenDom(doc, 'keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        accept();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        settle(null);
      }
    }));
  });
}
