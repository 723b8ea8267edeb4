// The home card's status menu: four statuses and a custom text, with a confirmation before going
// invisible while rooms are open.
import { element } from '../ui/element';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { menuPlacement, STATUSES, statusDotClass } from './status-rules';

export interface StatusPickerDeps {
  doc: Document;
  status(): string;
  statusText(): string;
  isAdmin(): boolean;
  countOpenRooms(): Promise<number>;
  /** `setStatus`. */
  set(status: string, statusText: string): void;
}

/** `renderStatusDot`. */
export function renderStatusDot(doc: Document, status: unknown): void {
  const dot = doc.getElementById('home-status-dot');
  if (dot) dot.className = statusDotClass(status);
}

/** The "Go invisible?" overlay; resolves true only for "Go Invisible". */
export function confirmInvisible(doc: Document): Promise<boolean> {
  return new Promise((resolve) => {
    doc.getElementById('invisible-confirm-modal')?.remove();
    const go = element(doc, 'button', { className: 'room-limit-btn room-limit-btn-primary', text: 'Go Invisible', attrs: { type: 'button', id: 'invisible-confirm-go' } });
    const cancel = element(doc, 'button', { className: 'room-limit-btn', text: 'Cancel', attrs: { type: 'button', id: 'invisible-confirm-cancel' } });
    const overlay = element(doc, 'div', { className: 'room-limit-overlay', attrs: { id: 'invisible-confirm-modal' } }, [
      element(doc, 'div', { className: 'room-limit-modal', attrs: { role: 'dialog', 'aria-modal': 'true' } }, [
        element(doc, 'h3', { className: 'room-limit-title', text: 'Go invisible?' }),
        element(doc, 'p', { className: 'room-limit-text', text: "While your status is Invisible you can't be in any rooms. Any rooms you have open will be closed." }),
        element(doc, 'div', { className: 'room-limit-actions' }, [go, cancel]),
      ]),
    ]);
    const finish = (answer: boolean): void => {
      overlay.remove();
      resolve(answer);
    };
    go.addEventListener('click', () => finish(true));
    cancel.addEventListener('click', () => finish(false));
    overlay.addEventListener('click', (event) => {
      if (event.target === overlay) finish(false);
    });
    doc.body.append(overlay);
  });
}

/** `initStatusPicker`. */
export function bindStatusPicker(deps: StatusPickerDeps): Disposer {
  const { doc } = deps;
  const store = new DisposableStore();
  const dot = doc.getElementById('home-status-dot');
  const menu = doc.getElementById('status-picker');
  if (!dot || !menu) return () => {};
  const input = element(doc, 'input', {
    className: 'status-text-input',
    attrs: { id: 'status-text-input', type: 'text', placeholder: 'Set a custom status…', maxlength: '128', spellcheck: 'false', autocomplete: 'off' },
  });
  menu.replaceChildren(
    ...STATUSES.map(([status, label]) => element(doc, 'button', { className: 'status-option', attrs: { type: 'button', 'data-status': status } }, [
      element(doc, 'span', { className: `status-option-dot ${status}` }),
      element(doc, 'span', { className: 'status-option-label', text: label }),
    ])),
    input,
  );
  const close = (): void => {
    menu.style.display = 'none';
  };
  const open = (): void => {
    input.value = deps.statusText();
    const rect = dot.getBoundingClientRect();
    const place = menuPlacement(rect, doc.defaultView?.innerHeight ?? 0);
    menu.style.position = 'fixed';
    menu.style.left = `${place.left}px`;
    menu.style.top = place.top !== undefined ? `${place.top}px` : '';
    menu.style.bottom = place.bottom !== undefined ? `${place.bottom}px` : '';
    menu.style.display = 'block';
  };
  const choose = async (status: string): Promise<void> => {
    const text = input.value.trim();
    close();
    if (status === 'invisible' && !deps.isAdmin() && (await deps.countOpenRooms()) > 0 && !(await confirmInvisible(doc))) return;
    deps.set(status, text);
  };
  store.add(listenDom(dot, 'click', (event) => {
    event.stopPropagation();
    if (menu.style.display === 'none' || menu.style.display === '') open();
    else close();
  }));
  store.add(listenDom(menu, 'click', (event) => {
    const option = (event.target as Element | null)?.closest?.<HTMLElement>('.status-option');
    if (option?.dataset.status) void choose(option.dataset.status);
  }));
  store.add(listenDom(input, 'keydown', (event) => {
    if (event.key !== 'Enter') return;
    deps.set(deps.status() || 'online', input.value.trim());
    close();
  }));
  store.add(listenDom(doc, 'click', (event) => {
    const target = event.target as Node | null;
    if (target && (menu.contains(target) || dot.contains(target))) return;
    close();
  }));
  return () => store.dispose();
}
