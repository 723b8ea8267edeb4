// The small patron chip of member lists: the tier's gradient, a star in the level's colour and the
// level, with the leaderboard place when the user has one.
import { element } from '../ui/element';
import { patronOf, starColor, type PatronTotals } from './patron';

/** `patronMiniBadge`: nothing without an id; an invisible placeholder without patron data. */
export function patronMiniBadge(doc: Document, user: PatronTotals | null | undefined, position: number | null): HTMLElement | null {
  if (!user || user.id === undefined || user.id === null || user.id === '') return null;
  const level = patronOf(user);
  if (!level) return element(doc, 'span', { className: 'lt-mini-badge', style: { visibility: 'hidden' }, attrs: { 'aria-hidden': 'true' } });
  const ranked = position !== null && position > 0;
  const chip = element(doc, 'span', {
    className: `lt-mini-badge${ranked && position === 1 ? ' lt-mini--pulse' : ''}`,
    attrs: { title: `${level.tier.name} Lv.${level.level}` },
    style: { '--lt-bg': level.tier.bg, '--lt-end': level.tier.end, '--lt-glow': level.tier.glow },
  }, [
    element(doc, 'span', { className: 'lt-mini-star', text: '★', style: { color: starColor(level.level) } }),
    element(doc, 'span', { className: 'lt-mini-level', text: String(level.level) }),
  ]);
  if (ranked) chip.append(element(doc, 'span', { className: 'lt-mini-rank', text: `·#${position} Patron` }));
  return chip;
}
