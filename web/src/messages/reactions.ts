// The reactions row under a message, and the one floating tooltip that names the reactors.
import { findCustomEmoji } from '../markup/emoji';
import { sameId } from '../net/records';
import { safeColor } from '../util/colors';
import type { Disposer } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import { element } from '../ui/element';
import { displayName, type MessageViewOptions } from './view-options';

export interface Reaction {
  emoji: string;
  user_id: unknown;
  username?: string;
  subColor?: unknown;
  roleColor?: unknown;
}

/** A name and its colour ("" for none). */
type Reactor = [name: string, color: string];

interface ReactionGroup {
  emoji: string;
  own: boolean;
  count: number;
  /** At most `LISTED_REACTORS`, "You" first. */
  reactors: Reactor[];
  /** Reactors beyond the listed ones. */
  more: number;
}

const LISTED_REACTORS = 12;

/** Reactions grouped by emoji in first-seen order, each with its reactors' names and colours. */
export function reactionGroups(reactions: readonly Reaction[] | null | undefined, options: MessageViewOptions, roomCode?: string): ReactionGroup[] {
  const groups = new Map<string, { own: Reactor[]; others: Reactor[] }>();
  for (const reaction of reactions ?? []) {
    if (!reaction || typeof reaction.emoji !== 'string' || reaction.emoji === '') continue;
    let group = groups.get(reaction.emoji);
    if (!group) groups.set(reaction.emoji, (group = { own: [], others: [] }));
    const color = safeColor(reaction.subColor) ?? safeColor(reaction.roleColor)
      ?? (roomCode ? options.memberColorOf?.(roomCode, reaction.user_id) ?? null : null) ?? '';
    if (sameId(reaction.user_id, options.currentUserId)) {
      group.own.push(['You', color]);
    } else {
      group.others.push([displayName(options, reaction.user_id, reaction.username ?? '') || 'Someone', color]);
    }
  }
  return [...groups].map(([emoji, { own, others }]) => {
    const all = [...own, ...others];
    return {
      emoji,
      own: own.length > 0,
      count: all.length,
      reactors: all.slice(0, LISTED_REACTORS),
      more: Math.max(0, all.length - LISTED_REACTORS),
    };
  });
}

const moreText = (more: number): string => `+${more} more`;

function badgeOf(group: ReactionGroup, options: MessageViewOptions): HTMLButtonElement {
  const { doc } = options;
  const names = group.reactors.map(([name]) => name).join(', ') + (group.more ? ` ${moreText(group.more)}` : '');
  const pairs: Reactor[] = group.more ? [...group.reactors, [moreText(group.more), '']] : group.reactors;
  const emoji = findCustomEmoji(group.emoji, options.customEmojis);
  const src = emoji ? absoluteUrl(options.serverUrl, emoji.url) : null;
  const face = src
    ? element(doc, 'img', { className: `custom-emoji reaction-custom-emoji size-m`, attrs: { src, alt: emoji!.name || group.emoji } })
    : group.emoji;
  return element(doc, 'button', {
    className: group.own ? 'reaction-badge own' : 'reaction-badge',
    attrs: {
      type: 'button',
      'data-emoji': group.emoji,
      'data-reactors': JSON.stringify(pairs),
      'aria-label': `${names} reacted with ${group.emoji}`,
    },
  }, [face, ` ${group.count}`]);
}

/** The reactions row, or null when there are none. Sets up the tooltip the first time. */
export function renderReactions(reactions: readonly Reaction[] | null | undefined, options: MessageViewOptions, roomCode?: string): HTMLElement | null {
  const groups = reactionGroups(reactions, options, roomCode);
  if (!groups.length) return null;
  installReactionTooltip(options.doc);
  return element(options.doc, 'div', { className: 'reactions-row' }, groups.map((group) => badgeOf(group, options)));
}

interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
  width: number;
}

interface TipPlacement {
  left: number;
  top: number;
  below: boolean;
  /** The arrow's distance from the tip's left edge, px. */
  arrow: number;
}

const EDGE = 8;
const GAP = 9;
const ARROW_MARGIN = 12;
const clamp = (value: number, low: number, high: number): number => Math.min(Math.max(value, low), high);

/** Centred above the badge, kept inside the viewport; under it when there is no room above. */
export function placeReactionTip(badge: Rect, tipWidth: number, tipHeight: number, viewportWidth: number, viewportHeight: number): TipPlacement {
  const centre = badge.left + badge.width / 2;
  const left = clamp(centre - tipWidth / 2, EDGE, viewportWidth - tipWidth - EDGE);
  let top = badge.top - tipHeight - GAP;
  let below = false;
  if (top < EDGE) {
    top = badge.bottom + GAP;
    below = true;
    if (top + tipHeight > viewportHeight - EDGE) {
      // No room below either: back above, pinned to the top edge, and the arrow points down again.
      top = Math.max(EDGE, badge.top - tipHeight - GAP);
      below = false;
    }
  }
  return { left, top, below, arrow: Math.round(clamp(centre - left, ARROW_MARGIN, tipWidth - ARROW_MARGIN)) };
}

function readReactors(badge: HTMLElement): Reactor[] {
  try {
    const pairs: unknown = JSON.parse(badge.dataset.reactors ?? '[]');
    return Array.isArray(pairs) ? pairs.filter((p): p is Reactor => Array.isArray(p) && typeof p[0] === 'string') : [];
  } catch {
    // Unreadable: no names to show.
    return [];
  }
}

const installed = new WeakMap<Document, Disposer>();

/** The page's one reaction tooltip; made once per document, it lives as long as the page. */
function installReactionTooltip(doc: Document): Disposer {
  const existing = installed.get(doc);
  if (existing) return existing;
  const win = doc.defaultView!;
  const tip = element(doc, 'div', { className: 'reaction-tip-pop', attrs: { 'aria-hidden': 'true' } });
  doc.body.append(tip);
  let shownFor: HTMLElement | null = null;

  const badgeAt = (target: EventTarget | null): HTMLElement | null =>
    target instanceof win.Element ? (target.closest('.reaction-badge') as HTMLElement | null) : null;

  const hide = (): void => {
    shownFor = null;
    tip.classList.remove('show');
  };

  const show = (badge: HTMLElement): void => {
    shownFor = badge;
    const reactors = readReactors(badge);
    tip.replaceChildren(...reactors.flatMap(([name, color], i) => {
      const shown = color ? element(doc, 'span', { className: 'reaction-tip-name', text: name, style: { color } }) : name;
      return i ? [', ', shown] : [shown];
    }));
    tip.classList.add('show');
    const place = placeReactionTip(badge.getBoundingClientRect(), tip.offsetWidth, tip.offsetHeight, win.innerWidth, win.innerHeight);
    tip.style.left = `${place.left}px`;
    tip.style.top = `${place.top}px`;
    if (place.below) tip.dataset.below = '1';
    else delete tip.dataset.below;
    tip.style.setProperty('--tip-arrow', `${place.arrow}px`);
  };

  const onOver = (event: Event): void => {
    const badge = badgeAt(event.target);
    if (badge && badge !== shownFor) show(badge);
  };
  const onOut = (event: Event): void => {
    if (shownFor && !badgeAt((event as MouseEvent).relatedTarget)) hide();
  };
  const onClick = (event: Event): void => {
    if (badgeAt(event.target)) hide();
  };
  doc.addEventListener('mouseover', onOver);
  doc.addEventListener('mouseout', onOut);
  doc.addEventListener('click', onClick);
  doc.addEventListener('scroll', hide, true);
  win.addEventListener('resize', hide);
  const dispose: Disposer = () => {
    doc.removeEventListener('mouseover', onOver);
    doc.removeEventListener('mouseout', onOut);
    doc.removeEventListener('click', onClick);
    doc.removeEventListener('scroll', hide, true);
    win.removeEventListener('resize', hide);
    tip.remove();
    installed.delete(doc);
  };
  installed.set(doc, dispose);
  return dispose;
}
