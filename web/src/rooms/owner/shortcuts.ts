// The keyboard shortcuts window, which also lists the chat commands the server carries out.
import { element } from '../../ui/element';
import { button, toggleModal } from './modal';

type Row = [keys: string[], description: string];

const q = (text: string): string => `\u201C${text}\u201D — also sets you Away`;

export const SHORTCUT_GROUPS: ReadonlyArray<[string, Row[]]> = [
  ['Messaging', [[['Enter'], 'Send message'], [['Shift', 'Enter'], 'New line'], [['Esc'], 'Cancel reply, edit, or whisper']]],
  ['Voice', [[['Ctrl', 'L'], 'Lock / release the mic'], [['Ctrl', 'H'], 'Raise / lower your hand'], [['Ctrl', 'Space'], 'Snatch the mic']]],
  ['Moderation', [[['Shift', 'Click user'], "Disable / re-enable that user's camera"]]],
  ['Chat commands — type in the message box', [
    [['/brb'], q('Be right back')],
    [['/afk'], q('Away from keyboard')],
    [['/bbs'], q('Be back soon')],
    [['/me'], '/me waves — posts an action line'],
    [['/spoiler'], '/spoiler text — hidden until clicked'],
    [['/tts'], '/tts text — read aloud (mods only)'],
    [['/flip'], 'Flip a coin'],
    [['/roll'], 'Roll dice, e.g. /roll 2d6'],
    [['/hug'], '/hug name — hug someone'],
    [['/wave'], 'Wave to the room'],
    [['/shrug'], 'Text emoticon — also /tableflip, /unflip, /lenny, /disapprove'],
    [['/help'], 'List every command in chat'],
  ]],
];

export function openShortcuts(doc: Document): void {
  const modal = toggleModal(doc, 'room-shortcuts-modal', 'room-shortcuts-', ['Keyboard Shortcuts']);
  if (!modal) return;
  const keys = (list: string[]): HTMLElement => {
    const cell = element(doc, 'span', { className: 'room-shortcuts-keys' });
    list.forEach((key, index) => {
      if (index > 0) cell.append('+');
      cell.append(element(doc, 'kbd', { className: 'room-shortcuts-key', text: key }));
    });
    return cell;
  };
  const gotIt = button(doc, 'room-shortcuts-ok', 'Got it');
  modal.card.append(
    ...SHORTCUT_GROUPS.map(([title, rows]) => element(doc, 'section', { className: 'room-shortcuts-group' }, [
      element(doc, 'h3', { className: 'room-shortcuts-group-title', text: title }),
      ...rows.map(([list, description]) => element(doc, 'div', { className: 'room-shortcuts-row' }, [
        keys(list),
        element(doc, 'span', { className: 'room-shortcuts-desc', text: description }),
      ])),
    ])),
    gotIt,
  );
  gotIt.addEventListener('click', modal.close);
  modal.overlay.addEventListener('keydown', (event) => { if (event.key === 'Escape') modal.close(); });
  // Focused, but the list opens at its top: where it scrolls, focusing the last button scrolled it to the end.
  gotIt.focus({ preventScroll: true });
}
