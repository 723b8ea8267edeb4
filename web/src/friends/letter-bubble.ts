// A person's picture bubble without a picture: the letter on the person's own name colour, in the
// ink that reads on it; a person without one keeps the theme's tint and text colour.
import { inkOn, ownNameColorOf } from '../util/colors';

export function paintLetterBubble(box: HTMLElement, person: unknown): void {
  const colour = ownNameColorOf(person);
  if (!colour) return;
  box.style.setProperty('--friend-color', colour);
  box.style.setProperty('--friend-ink', inkOn(colour));
}
