// The room window's menu bar: one menu open at a time, a click anywhere else or Escape closes them,
// and a label or entry that carries an action runs it.
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { roomEl } from './room-frame';

const MENU_ACTIONS = [
  'minimize', 'close', 'toggle-sidebar', 'toggle-voice-panel', 'toggle-timestamps', 'toggle-join-leave', 'scroll-bottom',
  'set-topic', 'set-default-settings', 'shortcuts', 'report-room', 'report-issue', 'join-voice', 'leave-voice',
  'toggle-camera', 'toggle-screen', 'change-screen-source', 'open-services', 'open-greeter',
] as const;

export type MenuAction = (typeof MENU_ACTIONS)[number];

const isMenuAction = (value: unknown): value is MenuAction => (MENU_ACTIONS as readonly unknown[]).includes(value);

function closeMenus(bar: HTMLElement): void {
  for (const menu of bar.querySelectorAll('.room-menu.open')) menu.classList.remove('open');
  for (const label of bar.querySelectorAll('.room-menu-label')) {
    label.classList.remove('open');
    if (label.hasAttribute('aria-expanded')) label.setAttribute('aria-expanded', 'false');
  }
}

/** Wires the menu bar of a room; `opened` hears which menu opened (the Tools menu refreshes its entries). */
export function wireMenuBar(doc: Document, code: string, run: (action: MenuAction) => void, opened: (label: string) => void): Disposer {
  const bar = roomEl(doc, 'room-float-menubar', code);
  if (!bar) return () => {};
  const listeners = new DisposableStore();
  listeners.add(listenDom(bar, 'click', (event) => {
    const target = event.target as Element | null;
    const item = target?.closest<HTMLElement>('.room-menu-item, .room-menu-label');
    if (!item || !bar.contains(item)) return;
    event.stopPropagation();
    const action = item.dataset.action;
    if (action !== undefined) {
      closeMenus(bar);
      if (isMenuAction(action)) run(action);
      return;
    }
    if (!item.classList.contains('room-menu-label')) return;
    const menu = item.closest('.room-menu');
    const wasOpen = menu?.classList.contains('open') === true;
    closeMenus(bar);
    if (!menu || wasOpen) return;
    menu.classList.add('open');
    item.classList.add('open');
    item.setAttribute('aria-expanded', 'true');
    opened(item.textContent?.trim() ?? '');
  }));
  listeners.add(listenDom(doc, 'click', () => closeMenus(bar)));
  // Heard first, and taken: the Escape that closes a menu does not also leave full screen.
  listeners.add(listenDom(doc, 'keydown', (event) => {
    if (event.key !== 'Escape' || !bar.querySelector('.room-menu.open')) return;
    event.preventDefault();
    event.stopPropagation();
    closeMenus(bar);
  }, { capture: true }));
  return () => listeners.dispose();
}

/** A check item's state: `aria-checked` and its mark. */
export function setChecked(bar: HTMLElement | null, action: MenuAction, checked: boolean): void {
  const item = bar?.querySelector<HTMLElement>(`[data-action="${action}"]`);
  if (!item) return;
  item.setAttribute('aria-checked', checked ? 'true' : 'false');
  const mark = item.querySelector('.room-menu-check-mark');
  if (mark) mark.textContent = checked ? '✓' : '';
}
