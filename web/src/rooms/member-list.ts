// The member list in a room window's sidebar: rows in order, the raised hands in a sticky group
// at the top, the user-count and hand chips. Redraws are coalesced and a row is rebuilt only when
// what it shows has changed.
import { element, initialOf } from '../ui/element';
import { letterBubbleColors } from '../ui/letter-bubble';
import { patronMiniBadge } from '../tiers/patron-chip';
import { absoluteUrl } from '../util/urls';
import { TimerSlot, type Clock } from '../util/clock';
import {
  listedMembers, memberColor, memberName, memberRowKey, onlineCount, presenceOf, queuePosition, restrictionTitle, roleBadgeOf,
  ROLE_BADGE_LABELS, sortMembers, type Restriction, type RoomMember, type StaffLists, type VoiceView,
} from './member-order';
import { setChipValue } from './room-header';
import { roomEl } from './room-frame';

export const MEMBER_LIST_DELAY_MS = 33;

/** What the list reads of a room. */
export interface MemberSource {
  members(code: string): RoomMember[];
  staff(code: string): StaffLists;
  restriction(code: string, userId: unknown): Restriction | undefined;
  voice(code: string): VoiceView;
  nickname(userId: unknown): string | null;
  /** The catalogue's crown order and names; null while unknown. */
  crownSortKey(tier: string): number | null;
  crownName(tier: string): string | null;
  /** The crown drawn from the catalogue, null for a crown it does not know. */
  crownBadge(tier: string): HTMLElement | null;
  /** The member's shown badge drawn from the catalogue (the services switch included), or null. */
  shownBadge(member: RoomMember): { mark: HTMLElement; title: string } | null;
  /** A named icon of the catalogue, or null. */
  iconBadge(id: string): HTMLElement | null;
  /** The member's place on the patron leaderboard, or null. */
  patronRank(userId: unknown): number | null;
  /** The owner chip and the camera chip, which other parts draw. */
  membersChanged(code: string): void;
}

interface RowCache {
  list: HTMLElement;
  rows: Map<string, HTMLElement>;
  keys: Map<string, string>;
}

const SHAPE = /^[\w-]+$/;
const ROLE_ICONS = { kapitan: '👑', kagawad: '🛡️', tanod: '🛡' } as const;

export class MemberListView {
  private readonly slots = new Map<string, TimerSlot>();
  private readonly caches = new Map<string, RowCache>();

  constructor(private readonly doc: Document, private readonly clock: Clock, private readonly source: MemberSource, private readonly serverUrl: () => string) {}

  /** `scheduleMemberList`: a newer request replaces a pending one. */
  schedule(code: string): void {
    let slot = this.slots.get(code);
    if (!slot) this.slots.set(code, (slot = new TimerSlot(this.clock)));
    slot.start(MEMBER_LIST_DELAY_MS, () => this.render(code));
  }

  /** Every row of a room is rebuilt at the next redraw (the catalogue that draws them changed). */
  invalidate(code: string): void {
    this.caches.get(code)?.keys.clear();
  }

  /** Forgets a room: the pending redraw and the row caches. */
  drop(code: string): void {
    this.slots.get(code)?.stop();
    this.slots.delete(code);
    this.caches.delete(code);
  }

  private countChips(code: string, all: RoomMember[], voice: VoiceView): void {
    setChipValue(this.doc, 'room-float-usercount', code, String(onlineCount(all)));
    const hands = setChipValue(this.doc, 'room-float-hand-count', code, String(voice.queue.length));
    if (hands) hands.style.display = voice.queue.length ? '' : 'none';
    this.source.membersChanged(code);
  }

  /** `renderMemberList`. */
  render(code: string): void {
    const list = roomEl(this.doc, 'room-float-sidebar-users', code);
    if (!list) return;
    const { source } = this;
    const all = source.members(code);
    const voice = source.voice(code);
    let cache = this.caches.get(code);
    if (!cache || cache.list !== list) {
      list.replaceChildren();
      cache = { list, rows: new Map(), keys: new Map() };
      this.caches.set(code, cache);
    }
    const members = listedMembers(all, voice);
    if (!members.length) {
      list.replaceChildren(element(this.doc, 'div', { className: 'room-float-sb-empty', text: 'No one here' }));
      cache.rows.clear();
      cache.keys.clear();
      this.countChips(code, all, voice);
      return;
    }
    list.querySelector(':scope > .room-float-sb-empty')?.remove();
    const staff = source.staff(code);
    const sorted = sortMembers(members, voice, (tier) => source.crownSortKey(tier));
    const seen = new Set<string>();
    for (const member of sorted) {
      const id = String(member.id);
      seen.add(id);
      const restriction = source.restriction(code, member.id);
      const name = memberName(member, source.nickname(member.id));
      const key = memberRowKey(member, name, staff, restriction);
      if (cache.keys.get(id) !== key) {
        const row = this.buildRow(member, name, staff, restriction);
        cache.rows.get(id)?.replaceWith(row);
        cache.rows.set(id, row);
        cache.keys.set(id, key);
      }
    }
    for (const [id, row] of cache.rows) {
      if (seen.has(id)) continue;
      row.remove();
      cache.rows.delete(id);
      cache.keys.delete(id);
    }
    this.place(list, sorted, cache, voice);
    this.countChips(code, all, voice);
  }

  private place(list: HTMLElement, sorted: RoomMember[], cache: RowCache, voice: VoiceView): void {
    const queued = sorted.filter((member) => queuePosition(voice, member.id) > 0);
    let sticky = list.querySelector<HTMLElement>(':scope > .room-queue-sticky');
    if (queued.length) {
      if (!sticky) sticky = element(this.doc, 'div', { className: 'room-queue-sticky' });
      list.prepend(sticky);
      for (const member of queued) sticky.append(cache.rows.get(String(member.id))!);
    } else {
      sticky?.remove();
    }
    for (const member of sorted) {
      const row = cache.rows.get(String(member.id))!;
      const position = queuePosition(voice, member.id);
      if (!position) list.append(row);
      row.classList.toggle('has-raised-hand', position > 0);
      const indicator = row.querySelector<HTMLElement>('.raise-hand-indicator');
      if (indicator) indicator.title = position ? `Raise Hand Queue #${position}` : '';
      const camera = voice.camUsers.has(String(member.id));
      row.classList.toggle('has-camera-on', camera);
      row.querySelector('.voice-badge')?.classList.toggle('cam-active', camera);
    }
  }

  private avatar(member: RoomMember, name: string, color: string): HTMLElement {
    const shape = `avatar-${typeof member.avatarShape === 'string' && SHAPE.test(member.avatarShape) ? member.avatarShape : 'circle'}`;
    const src = absoluteUrl(this.serverUrl(), member.avatar);
    const presence = presenceOf(member);
    const dot = element(this.doc, 'span', { className: `user-item-presence${presence ? ` ${presence}` : ''}` });
    const picture = src
      ? element(this.doc, 'img', { className: shape, attrs: { src, alt: '', loading: 'lazy' } })
      : initialOf(name, '?');
    return element(this.doc, 'div', { className: `user-item-avatar ${shape}`, style: src ? {} : letterBubbleColors(color) }, [picture, dot]);
  }

  private buildRow(member: RoomMember, name: string, staff: StaffLists, restriction: Restriction | undefined): HTMLElement {
    const { doc, source } = this;
    const color = memberColor(member);
    const badges = element(doc, 'span', { className: 'user-item-badges' });
    const role = roleBadgeOf(member, staff);
    if (role) {
      badges.append(element(doc, 'span', { className: `role-pin-badge role-pin-${role}`, attrs: { title: ROLE_BADGE_LABELS[role] } }, [
        source.iconBadge(role) ?? ROLE_ICONS[role],
      ]));
    }
    const crownTier = typeof member.crownSubTier === 'string' && member.crownSubTier ? member.crownSubTier : null;
    const crown = crownTier ? source.crownBadge(crownTier) : null;
    if (crownTier && crown) {
      badges.append(element(doc, 'span', { className: 'user-item-crown', attrs: { title: `${source.crownName(crownTier) ?? crownTier} Crown` } }, [crown]));
    }
    const badge = source.shownBadge(member);
    if (badge) badges.append(element(doc, 'span', { className: 'user-item-sub-badge', attrs: { title: badge.title } }, [badge.mark]));
    const patron = patronMiniBadge(doc, member, source.patronRank(member.id));
    if (patron) badges.append(patron);
    const restricted = restrictionTitle(restriction);
    if (restricted) badges.append(element(doc, 'span', { className: 'restriction-badge', text: '✕', attrs: { title: restricted } }));
    const row = element(doc, 'div', { className: `user-item${member.online === false ? ' offline' : ''}`, attrs: { 'data-user-id': String(member.id) } }, [
      this.avatar(member, name, color),
      element(doc, 'span', { className: 'user-item-name', text: name, style: { color } }),
      badges,
      element(doc, 'span', { className: 'voice-badge', text: '📷', attrs: { title: 'Camera On' } }),
      element(doc, 'span', { className: 'raise-hand-indicator', text: '✋', attrs: { title: 'Hand Raised' } }),
      element(doc, 'button', {
        className: 'room-user-whisper-btn',
        text: '💬',
        attrs: { type: 'button', title: 'Whisper', 'data-user-id': String(member.id), 'data-username': name },
      }),
    ]);
    return row;
  }
}
