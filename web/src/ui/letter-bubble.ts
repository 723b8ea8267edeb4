// A person's picture stand-in: the first letter on the person's colour (the name colour, or the
// muted text colour for one without), in an ink that reads on it.
import { inkOn, safeColor } from '../util/colors';

/** The stand-in's background and text colour for a person's colour. */
export function letterBubbleColors(colour: string): { background: string; color: string } {
  const hex = safeColor(colour);
  return { background: colour, color: hex ? inkOn(hex) : 'var(--text-muted-ink)' };
}

/** Gives a stand-in made elsewhere (with a picture inside, or a letter) its colours. */
export function paintLetterBubble(box: HTMLElement, colour: string): void {
  const { background, color } = letterBubbleColors(colour);
  box.style.background = background;
  box.style.color = color;
}
