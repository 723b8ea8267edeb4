// Trivia's lines in the room chat: a block per announcement, built from text pieces.
import { announcementPieces } from './announcement-pieces';
import { element } from '../ui/element';

export const KEPT_LINES = 120;
const TYPES = new Set(['gameover', 'started', 'question', 'win']);

export interface AnnouncementTarget {
  doc: Document;
  /** The room's message list, or null while its window has none. */
  list: HTMLElement | null;
  /** The winner's name and role colour in the room, when known. */
  winner: { name: string; color: string } | null;
  afterFrames(fn: () => void): void;
}

/** `renderTriviaAnnouncement`: the colours the server sent, else the winner's own. */
export function renderTriviaAnnouncement(target: AnnouncementTarget, text: string, type: string, colors: Record<string, unknown>): HTMLElement | null {
  return renderGameAnnouncement(target, { block: 'trivia-announcement-msg', types: TYPES }, text, type, colors);
}

/** A game's announcement block of its own class, with a type class when the type is known. */
export function renderGameAnnouncement(target: AnnouncementTarget, style: { block: string; types: ReadonlySet<string> },
  text: string, type: string, colors: Record<string, unknown>): HTMLElement | null {
  const { doc, list } = target;
  if (!list) return null;
  const given = Object.keys(colors).length > 0 ? colors : target.winner ? { [target.winner.name]: target.winner.color } : {};
  const block = element(doc, 'div', { className: `${style.block}${style.types.has(type) ? ` ${type}` : ''}` });
  for (const piece of announcementPieces(text, given)) {
    let inner: Node = doc.createTextNode(piece.text);
    if (piece.color) {
      const name = element(doc, 'span', { className: 'trivia-name', text: piece.text });
      name.style.color = piece.color;
      inner = name;
    }
    block.append(piece.bold ? element(doc, 'strong', {}, [inner]) : inner);
  }
  return appendLine(target, list, block);
}

/** Adds a line to the room's list, keeping the last 120, and scrolls to it after two frames. */
export function appendLine(target: AnnouncementTarget, list: HTMLElement, block: HTMLElement): HTMLElement {
  list.append(block);
  while (list.children.length > KEPT_LINES) list.firstElementChild?.remove();
  target.afterFrames(() => {
    list.scrollTop = list.scrollHeight;
  });
  return block;
}
