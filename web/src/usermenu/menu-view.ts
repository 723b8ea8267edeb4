// The action menu's elements: one menu per page, its submenus, and the listeners that close it.
// Every label goes in as text.
import { element } from '../ui/element';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom } from '../util/disposable';
import type { MenuAction, MenuItem } from './menu-rules';
import { menuPosition, submenuSide } from './placement';

export const MENU_ID = 'user-context-menu';

export interface MenuShow {
  items: MenuItem[];
  x: number;
  y: number;
  zIndex: number;
  run(action: MenuAction): void;
  /** The gift submenu was first hovered or clicked. */
  giftsShown(): void;
}

export class ActionMenu {
  private open: { el: HTMLElement; listeners: DisposableStore } | null = null;

  constructor(private readonly doc: Document, private readonly clock: Clock) {}

  get isOpen(): boolean {
    return this.open !== null;
  }

  close(): void {
    const open = this.open;
    this.open = null;
    open?.listeners.dispose();
    open?.el.remove();
  }

  show(options: MenuShow): HTMLElement {
    this.close();
    const { doc } = this;
    const listeners = new DisposableStore();
    const menu = element(doc, 'div', {
      className: 'user-context-menu',
      attrs: { id: MENU_ID, role: 'menu' },
      style: { position: 'fixed', left: `${options.x}px`, top: `${options.y}px`, 'z-index': String(options.zIndex) },
    }, [element(doc, 'div', { className: 'user-ctx-header', text: 'Action Menu' })]);
    let giftsSeen = false;
    const giftsShown = (): void => {
      if (giftsSeen) return;
      giftsSeen = true;
      options.giftsShown();
    };
    const submenus: Array<{ wrapper: HTMLElement; panel: HTMLElement; pinned: boolean }> = [];
    const build = (items: MenuItem[], into: HTMLElement): void => {
      for (const item of items) {
        if (item.kind === 'separator') {
          into.append(element(doc, 'div', { className: 'user-ctx-separator' }));
        } else if (item.kind === 'action') {
          const button = element(doc, 'button', {
            className: item.style ? `user-ctx-item user-ctx-${item.style}` : 'user-ctx-item',
            attrs: { type: 'button', role: 'menuitem', ...(item.title ? { title: item.title } : {}) },
          }, [item.icon ? element(doc, 'span', { className: 'user-ctx-icon', text: item.icon }) : null, item.label]);
          const { action } = item;
          if (!action) button.disabled = true;
          else {
            button.addEventListener('click', (event) => {
              event.stopPropagation();
              this.close();
              options.run(action);
            });
          }
          into.append(button);
        } else {
          const panel = element(doc, 'div', { className: 'user-ctx-submenu', attrs: { role: 'menu' }, style: { display: 'none' } });
          const trigger = element(doc, 'button', { className: 'user-ctx-submenu-trigger', attrs: { type: 'button', 'aria-haspopup': 'menu' } },
            [item.label, element(doc, 'span', { className: 'user-ctx-arrow', text: '▸' })]);
          const wrapper = element(doc, 'div', { className: 'user-ctx-submenu-wrapper' }, [trigger, panel]);
          const entry = { wrapper, panel, pinned: false };
          submenus.push(entry);
          build(item.items, panel);
          const place = (): void => {
            panel.style.display = 'block';
            const view = doc.defaultView!;
            const box = trigger.getBoundingClientRect();
            const side = submenuSide(box, panel.offsetWidth, panel.offsetHeight, view.innerWidth, view.innerHeight);
            panel.classList.toggle('user-ctx-submenu-left', side.left);
            panel.classList.toggle('user-ctx-submenu-up', side.up);
            if (item.gifts) giftsShown();
          };
          const hide = (): void => {
            entry.pinned = false;
            panel.style.display = 'none';
          };
          wrapper.addEventListener('mouseenter', place);
          wrapper.addEventListener('mouseleave', () => { if (!entry.pinned) panel.style.display = 'none'; });
          trigger.addEventListener('click', (event) => {
            event.stopPropagation();
            if (entry.pinned) return hide();
            for (const other of submenus) if (other !== entry) { other.pinned = false; other.panel.style.display = 'none'; }
            place();
            entry.pinned = true;
          });
          into.append(wrapper);
        }
      }
    };
    build(options.items, menu);
    doc.body.append(menu);
    const view = doc.defaultView!;
    const at = menuPosition(options.x, options.y, menu.offsetWidth, menu.offsetHeight, view.innerWidth, view.innerHeight);
    menu.style.left = `${at.left}px`;
    menu.style.top = `${at.top}px`;
    this.open = { el: menu, listeners };
    // From the next tick: the click or right click that opened the menu does not close it.
    const timer = this.clock.setTimeout(() => {
      if (this.open?.el !== menu) return;
      const outside = (event: Event): void => {
        if (!menu.contains(event.target as Node | null)) this.close();
      };
      listeners.add(listenDom(doc, 'click', outside, { capture: true }));
      listeners.add(listenDom(doc, 'contextmenu', outside, { capture: true }));
      listeners.add(listenDom(doc, 'keydown', (event) => { if (event.key === 'Escape') this.close(); }));
    }, 0);
    listeners.add(() => this.clock.clearTimeout(timer));
    return menu;
  }
}
