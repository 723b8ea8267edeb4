// Name That Tune's lines in the room chat: hints in a label and a clue, the other lines with the
// players' names coloured, every piece as text.
import { element } from '../ui/element';
import { hintParts } from './ntt-rules';
import { appendLine, renderGameAnnouncement, type AnnouncementTarget } from './trivia-announcement';

const TYPES = new Set(['gameover', 'started', 'ended']);

/** `renderNttAnnouncement`. */
export function renderNttAnnouncement(target: AnnouncementTarget, text: string, type: string, colors: Record<string, unknown>): HTMLElement | null {
  const { doc, list } = target;
  if (!list) return null;
  if (type !== 'hint') return renderGameAnnouncement(target, { block: 'ntt-announcement-msg', types: TYPES }, text, type, colors);
  const parts = hintParts(text);
  const block = element(doc, 'div', { className: 'ntt-announcement-msg hint' }, parts.label === null ? [text] : [
    element(doc, 'span', { className: 'ntt-hint-label', text: parts.label }),
    element(doc, 'span', { className: 'ntt-hint-text', text: parts.text }),
  ]);
  return appendLine(target, list, block);
}
