// The member list's rules: who comes first, what a row shows and when a row must be rebuilt.
import { safeColor } from '../util/colors';
import type { RoomRestriction } from '../messages/routing';
import { sameId, shownName, type User } from '../net/records';

/** A member as the server sends it in a room's member list. */
export interface RoomMember extends User {
  online?: boolean;
  crownSubTier?: string | null;
  patronSpent?: number;
  patronReceived?: number;
  patronRankDeduction?: number;
  patronRank?: unknown;
  joinOrder?: number;
}

/** What the member list reads of the room's voice state. */
export interface VoiceView {
  /** The raised-hand queue, first in line first. */
  queue: Array<{ userId: unknown }>;
  micOwnerId: unknown;
  /** Who held the mic until it became free. */
  lastMicOwner: unknown;
  /** User id to the time (ms) the member last left the hand queue. */
  handLoweredAt: Map<string, number>;
  camUsers: Set<string>;
}

export const emptyVoice = (): VoiceView => ({ queue: [], micOwnerId: null, lastMicOwner: null, handLoweredAt: new Map(), camUsers: new Set() });

/** What a moderator has switched off for a member in this room. */
export type Restriction = RoomRestriction;

export interface StaffLists {
  createdBy: unknown;
  enforcers: unknown[];
  seniorEnforcers: unknown[];
}

const idKey = (id: unknown): string => String(id);

/** 1-based position in the hand queue, or 0. */
export function queuePosition(voice: VoiceView, userId: unknown): number {
  const index = voice.queue.findIndex((entry) => sameId(entry.userId, userId));
  return index + 1;
}

/** The members the list shows: the mic owner sits in the voice panel instead. */
export function listedMembers(members: RoomMember[], voice: VoiceView): RoomMember[] {
  return members.filter((member) => !sameId(member.id, voice.micOwnerId));
}

/**
 * Raised hands by queue position; then by crown (a lower catalogue key first, no crown last);
 * then the last mic owner; then the most recent hand lowering (never: last); then join order.
 */
export function sortMembers(members: RoomMember[], voice: VoiceView, crownSortKey: (tier: string) => number | null): RoomMember[] {
  const crownOf = (member: RoomMember): number => {
    const tier = member.crownSubTier;
    const key = typeof tier === 'string' && tier !== '' ? crownSortKey(tier) : null;
    return key === null || !Number.isFinite(key) ? Number.POSITIVE_INFINITY : key;
  };
  const loweredOf = (member: RoomMember): number => voice.handLoweredAt.get(idKey(member.id)) ?? Number.NEGATIVE_INFINITY;
  const joinOf = (member: RoomMember): number => (Number.isFinite(Number(member.joinOrder)) ? Number(member.joinOrder) : 0);
  const compare = (a: RoomMember, b: RoomMember): number => {
    const qa = queuePosition(voice, a.id) || Number.POSITIVE_INFINITY;
    const qb = queuePosition(voice, b.id) || Number.POSITIVE_INFINITY;
    if (qa !== qb) return qa < qb ? -1 : 1;
    const ca = crownOf(a);
    const cb = crownOf(b);
    if (ca !== cb) return ca < cb ? -1 : 1;
    const la = sameId(a.id, voice.lastMicOwner);
    const lb = sameId(b.id, voice.lastMicOwner);
    if (la !== lb) return la ? -1 : 1;
    const ha = loweredOf(a);
    const hb = loweredOf(b);
    if (ha !== hb) return ha > hb ? -1 : 1;
    return joinOf(a) - joinOf(b);
  };
  return [...members].sort(compare);
}

/** The user-count chip: members not marked offline, the mic owner included. */
export function onlineCount(members: RoomMember[]): number {
  return members.filter((member) => member.online !== false).length;
}

/** The shown name of a member row: nickname, display name, user name, else "?". */
export function memberName(member: RoomMember, nickname?: string | null): string {
  return shownName(member, nickname) || '?';
}

type RoleBadge = 'kapitan' | 'kagawad' | 'tanod' | null;

export const ROLE_BADGE_LABELS: Record<Exclude<RoleBadge, null>, string> = { kapitan: 'Kapitan', kagawad: 'Kagawad', tanod: 'Tanod' };

export function roleBadgeOf(member: RoomMember, staff: StaffLists): RoleBadge {
  if (sameId(member.id, staff.createdBy)) return 'kapitan';
  if (staff.seniorEnforcers.some((id) => sameId(id, member.id))) return 'kagawad';
  if (staff.enforcers.some((id) => sameId(id, member.id))) return 'tanod';
  return null;
}

/** "Voice, Text disabled in this room", or null when nothing is switched off. */
export function restrictionTitle(restriction: Restriction | undefined): string | null {
  if (!restriction) return null;
  const parts = [restriction.voice && 'Voice', restriction.text && 'Text', restriction.camera && 'Camera'].filter(Boolean);
  return parts.length ? `${parts.join(', ')} disabled in this room` : null;
}

/** The presence dot's class: offline members look away. */
export function presenceOf(member: RoomMember): string | null {
  if (member.online === false) return 'away';
  return member.status === 'dnd' || member.status === 'away' || member.status === 'invisible' ? member.status : null;
}

/** Subscription colour, else role colour, else the muted text colour. */
export function memberColor(member: RoomMember): string {
  return safeColor(member.subColor) ?? safeColor(member.role?.color) ?? 'var(--text-muted)';
}

function listText(value: unknown): string {
  return Array.isArray(value) ? value.map(String).join(',') : '';
}

/** Everything a row shows, as one text: a row is rebuilt only when this changes. */
export function memberRowKey(member: RoomMember, name: string, staff: StaffLists, restriction: Restriction | undefined): string {
  const num = (value: unknown): number => (Number.isFinite(Number(value)) ? Number(value) : 0);
  return [
    member.id, member.username ?? '', name, member.avatar ?? '', member.avatarShape ?? 'circle', member.online !== false, member.status ?? '',
    member.crownSubTier ?? '', listText(member.badgeTiers), listText(member.badgeDisplay), num(member.patronSpent) + num(member.patronReceived),
    num(member.patronRankDeduction), String(member.patronRank ?? ''), staff.enforcers.some((id) => sameId(id, member.id)),
    staff.seniorEnforcers.some((id) => sameId(id, member.id)), sameId(member.id, staff.createdBy),
    restriction ? `${restriction.voice}${restriction.text}${restriction.camera}` : '',
  ].join('|');
}

/** A user's message highlight in a room's list, which the room's new messages of theirs read; true when a member matched. */
export function applyMemberHighlight(members: RoomMember[], userId: unknown, tier: string | null): boolean {
  let matched = false;
  members.forEach((member, index) => {
    if (!sameId(member.id, userId)) return;
    matched = true;
    members[index] = { ...member, highlightTier: tier };
  });
  return matched;
}

/** A user's new profile in a room's list; true when a member matched. */
export function applyMemberChange(
  members: RoomMember[],
  change: { userId: number; displayName?: string; avatar?: string | null; avatarShape?: string; badgeDisplay?: unknown[] },
): boolean {
  let matched = false;
  members.forEach((member, index) => {
    if (!sameId(member.id, change.userId)) return;
    matched = true;
    const next: RoomMember = { ...member };
    if (change.displayName !== undefined) {
      next.username = change.displayName;
      if (next.display_name !== undefined) next.display_name = change.displayName;
      if (next.displayName !== undefined) next.displayName = change.displayName;
    }
    if (change.avatar !== undefined) next.avatar = change.avatar ?? undefined;
    if (change.avatarShape !== undefined) next.avatarShape = change.avatarShape;
    if (change.badgeDisplay !== undefined) next.badgeDisplay = change.badgeDisplay.filter((b): b is string => typeof b === 'string');
    members[index] = next;
  });
  return matched;
}
