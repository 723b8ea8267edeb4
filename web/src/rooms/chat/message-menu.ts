// The message menu (react, quote, copy, edit, delete) and the quick-reaction popup.
import { element } from '../../ui/element';
import { MESSAGE_MENU_ABOVE, QUICK_REACTIONS_ABOVE, ROOM_Z_FLOOR } from '../../ui/z-order';
import { placeAtPointer, placeQuickReactions, type PopupSlot } from './popup';

const QUICK_REACTIONS = ['👍', '👎', '😂', '❤️', '🔥', '💯', '😮', '😢'] as const;

interface MenuTarget {
  messageId: string;
  /** The content as sent. */
  raw: string;
  own: boolean;
  /** An administrator or a user of role level 50 or more. */
  moderator: boolean;
}

interface MenuActions {
  react(anchor: HTMLElement): void;
  quote(): void;
  copy(): void;
  edit(): void;
  delete(): void;
}

/** Which items the menu offers for a message. */
export function menuItems(target: MenuTarget): Array<keyof MenuActions> {
  const items: Array<keyof MenuActions> = ['react', 'quote'];
  if (target.raw !== '' && !target.raw.startsWith('[Encrypted')) items.push('copy');
  if (target.own) items.push('edit');
  if (target.own || target.moderator) items.push('delete');
  return items;
}

// Copy is an emoji: the app's emoji font draws it everywhere, where the text fonts of some systems
// lack the copy sign.
const LABELS: Record<keyof MenuActions, [icon: string, label: string]> = {
  react: ['\u{263A}', 'React'],
  quote: ['\u{275D}', 'Quote'],
  copy: ['\u{1F4CB}', 'Copy text'],
  edit: ['\u{270E}', 'Edit'],
  delete: ['\u{2715}', 'Delete'],
};

export function openMessageMenu(slot: PopupSlot, doc: Document, x: number, y: number, target: MenuTarget, actions: MenuActions, topZ: () => number = () => ROOM_Z_FLOOR): HTMLElement {
  const win = doc.defaultView!;
  const menu = element(doc, 'div', {
    className: 'dm-msg-ctx-menu',
    attrs: { id: 'room-msg-ctx', role: 'menu' },
    style: { position: 'fixed', left: '0px', top: '0px', 'z-index': String(topZ() + MESSAGE_MENU_ABOVE) },
  });
  for (const name of menuItems(target)) {
    const [icon, label] = LABELS[name];
    const item = element(doc, 'button', {
      className: name === 'delete' ? 'dm-msg-ctx-item danger' : 'dm-msg-ctx-item',
      attrs: { type: 'button', role: 'menuitem', 'data-action': name },
    }, [element(doc, 'span', { className: 'dm-msg-ctx-icon', text: icon, attrs: { 'aria-hidden': 'true' } }), label]);
    item.addEventListener('click', (event) => {
      event.stopPropagation();
      if (name === 'react') {
        actions.react(item);
        return;
      }
      slot.close();
      actions[name]();
    });
    menu.append(item);
  }
  slot.show(menu, doc);
  const place = placeAtPointer(x, y, menu.offsetWidth, menu.offsetHeight, win.innerWidth, win.innerHeight);
  menu.style.left = `${place.left}px`;
  menu.style.top = `${place.top}px`;
  return menu;
}

/** Eight reactions next to `anchor`; a choice is handed to `choose` and closes the popup. */
export function openQuickReactions(slot: PopupSlot, anchor: HTMLElement, choose: (emoji: string) => void, topZ: () => number = () => ROOM_Z_FLOOR): HTMLElement {
  const doc = anchor.ownerDocument;
  const win = doc.defaultView!;
  const rect = anchor.getBoundingClientRect();
  const place = placeQuickReactions(rect.left, rect.top, win.innerWidth);
  const popup = element(doc, 'div', {
    className: 'room-quick-react-popup',
    attrs: { role: 'menu' },
    style: { position: 'fixed', left: `${place.left}px`, top: `${place.top}px`, 'z-index': String(topZ() + QUICK_REACTIONS_ABOVE) },
  });
  for (const emoji of QUICK_REACTIONS) {
    const btn = element(doc, 'button', { className: 'room-quick-react-btn', text: emoji, attrs: { type: 'button', 'data-emoji': emoji } });
    btn.addEventListener('click', (event) => {
      event.stopPropagation();
      slot.close();
      choose(emoji);
    });
    popup.append(btn);
  }
  slot.show(popup, doc);
  return popup;
}
