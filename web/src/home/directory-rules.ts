// Which rooms the directory lists under each tab, how they are counted, searched and ordered,
// and who may manage or create rooms. Pure: the view feeds it the window's state.
import { hasPermissionPrefix, isAdmin, isModerator } from '../session/permissions';
import { isPrivateRoom, sameId, type Channel, type User } from '../net/records';
import { crownSortKey, type CrownTier } from '../tiers/crowns';
import { safeColor } from '../util/colors';

export type DirectoryTab = 'general' | 'adult' | 'private';

export const DIRECTORY_TABS: readonly DirectoryTab[] = ['general', 'adult', 'private'];

type MaybeUser = User | null | undefined;

/** The channel switch `is_member` arrives as true or 1. */
export function isMemberOf(channel: Channel): boolean {
  return channel.is_member === true || Number(channel.is_member) === 1;
}

function isSubRoom(channel: Channel): boolean {
  const parent = channel.parent_channel_id;
  return parent !== null && parent !== undefined && parent !== '';
}

/** Rooms of the directory: neither DMs nor sub-rooms. */
function isDirectoryRoom(channel: Channel): boolean {
  return channel.is_dm !== true && !isSubRoom(channel);
}

const isRestrictedRoom = isPrivateRoom;

function createdBy(user: MaybeUser, channel: Channel): boolean {
  return !!user && sameId(channel.created_by, user.id);
}

/** Administrators, moderators and the room's creator. */
export function canManageRoom(user: MaybeUser, channel: Channel): boolean {
  return isModerator(user) || createdBy(user, channel);
}

/** Administrators, or a permission whose name starts with "create_channel". */
export function canCreateRoom(user: MaybeUser): boolean {
  return hasPermissionPrefix(user, 'create_channel');
}

/** A restricted room the user may not open: not a member (creators and staff are let in by the server). */
export function isLockedRoom(channel: Channel): boolean {
  return isRestrictedRoom(channel) && !isMemberOf(channel);
}

function inTab(channel: Channel, tab: DirectoryTab, user: MaybeUser): boolean {
  const restricted = isRestrictedRoom(channel);
  const adult = channel.room_category === 'adult';
  switch (tab) {
    case 'private':
      return restricted && (isMemberOf(channel) || createdBy(user, channel) || isAdmin(user));
    case 'adult':
      return !restricted && adult;
    case 'general':
      return !restricted && !adult;
    default:
      return false;
  }
}

/** The rooms of a tab, in the server's order, before the search. */
function roomsOfTab(channels: readonly Channel[], tab: DirectoryTab, user: MaybeUser): Channel[] {
  return channels.filter((channel) => isDirectoryRoom(channel) && inTab(channel, tab, user));
}

export function roomCountText(count: number): string {
  return `· ${count} ${count === 1 ? 'room' : 'rooms'}`;
}

/** The live count when the server sent one for the room (even 0), else the room's own. */
export function shownUserCount(channel: Channel, counts: ReadonlyMap<string, number>): number {
  if (counts.has(channel.code)) return counts.get(channel.code)!;
  const own = Number(channel.online_user_count);
  return Number.isFinite(own) ? own : 0;
}

function matchesSearch(channel: Channel, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (!needle) return true;
  const name = typeof channel.name === 'string' ? channel.name.toLowerCase() : '';
  const topic = typeof channel.topic === 'string' ? channel.topic.toLowerCase() : '';
  return name.includes(needle) || topic.includes(needle);
}

/** Owners with later crowns first; a stable sort keeps the server's order within a rank. */
function sortByCrown(rooms: readonly Channel[], active: readonly CrownTier[]): Channel[] {
  return rooms
    .map((room, index) => ({ room, index, key: crownSortKey(active, room.owner_crown_tier) }))
    .sort((a, b) => a.key - b.key || a.index - b.index)
    .map((entry) => entry.room);
}

interface DirectoryListing {
  /** The tab's rooms, whatever the search. */
  count: number;
  rooms: Channel[];
}

export function directoryListing(channels: readonly Channel[], tab: DirectoryTab, search: string, user: MaybeUser,
  active: readonly CrownTier[]): DirectoryListing {
  const ofTab = roomsOfTab(channels, tab, user);
  return { count: ofTab.length, rooms: sortByCrown(ofTab.filter((room) => matchesSearch(room, search)), active) };
}

interface RoomColors {
  color: string;
  rgb: string;
  fg: string;
  fgMuted: string;
}

/** Six hex digits of a safe colour: short forms are expanded, an alpha pair is dropped. */
function sixDigits(color: string): string {
  const digits = color.slice(1);
  if (digits.length === 3 || digits.length === 4) return [...digits.slice(0, 3)].map((d) => d + d).join('');
  return digits.slice(0, 6).padEnd(6, '0');
}

/** The row colours of an owner's subscription colour, or null when it is not a safe colour. */
export function roomColors(value: unknown): RoomColors | null {
  const color = safeColor(value);
  if (!color) return null;
  const digits = sixDigits(color);
  const [r, g, b] = [0, 2, 4].map((at) => Number.parseInt(digits.slice(at, at + 2), 16)) as [number, number, number];
  const light = (0.299 * r + 0.587 * g + 0.114 * b) / 255 > 0.58;
  return {
    color,
    rgb: `${r},${g},${b}`,
    fg: light ? 'rgba(0,0,0,0.85)' : '#ffffff',
    fgMuted: light ? 'rgba(0,0,0,0.58)' : 'rgba(255,255,255,0.74)',
  };
}
