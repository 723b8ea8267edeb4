// Which staff-only controls the user sees in a room, and what the user may switch on there.
import { effectiveLevel, isAdmin } from '../session/permissions';
import { sameId, type Channel, type User } from '../net/records';
import type { TierFeature } from '../tiers/catalog';
import type { Restriction } from './member-order';
import { ownerToolRights } from './owner/owner-rights';
import { MESSAGE_PLACEHOLDER } from './chat/placeholder';

export interface RoomRoles {
  admin: boolean;
  creator: boolean;
  kagawad: boolean;
  tanod: boolean;
  level: number;
}

export function roomRolesOf(user: User | null, channel: Channel | null, enforcers: unknown[], seniorEnforcers: unknown[]): RoomRoles {
  return {
    admin: isAdmin(user),
    creator: !!user && !!channel && sameId(user.id, channel.created_by),
    kagawad: !!user && seniorEnforcers.some((id) => sameId(id, user.id)),
    tanod: !!user && enforcers.some((id) => sameId(id, user.id)),
    level: effectiveLevel(user),
  };
}

export interface StaffVisibility {
  roomOptions: boolean;
  ntt: boolean;
  trivia: boolean;
  setTopic: boolean;
  greeter: boolean;
}

export function staffVisibility(roles: RoomRoles, user: User | null): StaffVisibility {
  const { admin, creator, kagawad, tanod, level } = roles;
  const tools = ownerToolRights(roles, user);
  return {
    roomOptions: tools.roomOptions,
    ntt: admin || creator || kagawad || tanod || level >= 30,
    trivia: admin || creator || kagawad || level >= 30,
    setTopic: tools.setTopic,
    greeter: tools.greeter,
  };
}

/** May the user switch a member's camera off or on here (Shift+click)? Never on oneself. */
export function canRestrictCamera(roles: RoomRoles, user: User | null, targetId: unknown): boolean {
  if (!user || sameId(user.id, targetId)) return false;
  return roles.admin || roles.level >= 50 || roles.creator || roles.tanod;
}

const on = (settings: Record<string, unknown>, key: string): boolean => settings[key] !== 0 && settings[key] !== '0';

interface ControlTiers {
  /** The user's subscription allows a feature. */
  userTierAllows(feature: TierFeature): boolean;
  /** The room owner's tier allows games. */
  roomTierAllowsGames(): boolean;
}

export const TEXT_OFF_ROOM = 'Chat has been disabled in this room';
export const TEXT_OFF_USER = 'You have been restricted from texting in this room';

/** Every control the room's switches, the tier rules and the user's own restrictions decide. */
export interface ControlState {
  lock: boolean;
  selfmute: boolean;
  raise: boolean;
  text: boolean;
  placeholder: string;
  attach: boolean;
  camera: boolean;
  screen: boolean;
  screenShown: boolean;
  karaoke: boolean;
  music: boolean;
  ntt: boolean;
  trivia: boolean;
  /** The mic must be given up (the user holds it and may no longer). */
  releaseMic: boolean;
}

/**
 * One answer from all three sources, whichever changed last. Without room settings every switch
 * counts as on. When both the room and the user's restriction forbid text, the room's text shows.
 */
export function controlState(settings: Record<string, unknown> | null, own: Restriction | undefined, user: User | null,
  tiers: ControlTiers, holdsMic: boolean): ControlState {
  const s = settings ?? {};
  const staff = isAdmin(user) || effectiveLevel(user) >= 30;
  const games = staff || tiers.roomTierAllowsGames();
  const screenFeature = staff || tiers.userTierAllows('screen');
  const mic = on(s, 'mic_enabled') && !own?.voice;
  const roomText = on(s, 'text_enabled');
  const text = roomText && !own?.text;
  return {
    lock: mic,
    selfmute: mic,
    raise: mic && on(s, 'queue_enabled'),
    text,
    placeholder: !roomText ? TEXT_OFF_ROOM : own?.text ? TEXT_OFF_USER : MESSAGE_PLACEHOLDER,
    attach: text && on(s, 'media_enabled'),
    camera: on(s, 'cameras_enabled') && !own?.camera,
    screen: on(s, 'streams_enabled') && screenFeature,
    screenShown: screenFeature,
    karaoke: on(s, 'youtube_enabled') && (staff || tiers.userTierAllows('karaoke')),
    music: on(s, 'ytmusic_enabled') && (staff || tiers.userTierAllows('ytmusic')),
    ntt: on(s, 'ntt_enabled') && games,
    trivia: on(s, 'trivia_enabled') && games,
    releaseMic: holdsMic && !mic,
  };
}
