// The room shortcuts: Ctrl or Cmd + L takes or gives back the mic, + H raises or lowers the hand,
// in the window's own room in a room pop-out and in the heard room elsewhere.
import { listenDom, type Disposer } from '../util/disposable';

export interface ShortcutActions {
  /** The room the keys act on, or null. */
  room(): string | null;
  toggleMicLock(code: string): void;
  toggleHand(code: string): void;
}

/** The action of a key press, or null when it is not a room shortcut. */
export function roomShortcut(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): 'lock' | 'hand' | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = event.key.toLowerCase();
  return key === 'l' ? 'lock' : key === 'h' ? 'hand' : null;
}

export function listenRoomShortcuts(doc: Document, actions: ShortcutActions): Disposer {
  return listenDom(doc, 'keydown', (event) => {
    const action = roomShortcut(event);
    const code = action ? actions.room() : null;
    if (!action || !code) return;
    event.preventDefault();
    if (action === 'lock') actions.toggleMicLock(code);
    else actions.toggleHand(code);
  });
}
