// Which entries a user's action menu holds for a target, and in what order. The server enforces
// every action; these rules only hide what the user cannot do.
import type { Relationship } from '../friends/friends-data';

export type RestrictionType = 'voice' | 'text' | 'camera';
export type GiftKind = 'color' | 'badge' | 'crown' | 'highlight';

export type MenuAction =
  | { do: 'profile' } | { do: 'dm' } | { do: 'whisper' }
  | { do: 'removeFriend' } | { do: 'acceptFriend' } | { do: 'addFriend' }
  | { do: 'block' } | { do: 'unblock' } | { do: 'ignore' } | { do: 'unignore' } | { do: 'report' }
  | { do: 'gift'; kind: GiftKind } | { do: 'viewCamera' } | { do: 'remoteControl' }
  | { do: 'inviteRoom'; channelId: unknown } | { do: 'newPrivateRoom' }
  | { do: 'setNickname' } | { do: 'changeDisplayName' } | { do: 'editUsername' } | { do: 'addCurrency' } | { do: 'transferAdmin' }
  | { do: 'kick' } | { do: 'ban' } | { do: 'unraise' } | { do: 'disable' } | { do: 'enable' }
  | { do: 'restrict'; type: RestrictionType; disabled: boolean }
  /** `isSenior` is left out of a removal by the room's creator or an administrator. */
  | { do: 'enforcer'; isSenior?: boolean; remove: boolean };

export type EntryStyle = 'danger' | 'warn' | 'wallet';

export type MenuItem =
  | { kind: 'action'; label: string; action: MenuAction | null; style?: EntryStyle; title?: string; icon?: string }
  | { kind: 'separator' }
  | { kind: 'submenu'; label: string; items: MenuItem[]; gifts?: true };

/** Everything the rules read: the user's rights, the target and the room. */
export interface MenuFacts {
  /** The target is the user. */
  self: boolean;
  /** The menu was opened in a room. */
  inRoom: boolean;
  relationship: Relationship;
  blocked: boolean;
  ignored: boolean;
  /** `services_enabled` is "true" and gifts can be opened here. */
  gifts: boolean;
  /** `remote_control_enabled` is "true" and remote control can be asked for here. */
  remoteControl: boolean;
  cameraOn: boolean;
  /** The user's invite-only rooms, not DMs. */
  privateRooms: ReadonlyArray<{ id: unknown; name: string; topic: string }>;
  admin: boolean;
  dev: boolean;
  level: number;
  changeLoginUsername: boolean;
  /** The user's roles in the room. */
  creator: boolean;
  tanod: boolean;
  kagawad: boolean;
  /** The target's state in the room. */
  target: { tanod: boolean; kagawad: boolean; handRaised: boolean; disabled: boolean; restricted: Readonly<Record<RestrictionType, boolean>> };
}

const SEP: MenuItem = { kind: 'separator' };
const act = (label: string, action: MenuAction | null, style?: EntryStyle): MenuItem => ({ kind: 'action', label, action, ...(style ? { style } : {}) });

export const GIFTS: ReadonlyArray<{ kind: GiftKind; label: string }> = [
  { kind: 'color', label: 'Gift Color' }, { kind: 'badge', label: 'Gift Badge' },
  { kind: 'crown', label: 'Gift Crown' }, { kind: 'highlight', label: 'Gift Highlight' },
];
const RESTRICTIONS: ReadonlyArray<{ type: RestrictionType; word: string }> = [
  { type: 'voice', word: 'Voice' }, { type: 'text', word: 'Text' }, { type: 'camera', word: 'Camera' },
];

const senior = (f: MenuFacts): boolean => f.admin || f.level >= 50;

function friendship(f: MenuFacts): MenuItem {
  switch (f.relationship) {
    case 'accepted': return act('Remove Friend', { do: 'removeFriend' });
    case 'pending_sent': return act('Request Sent', null);
    case 'pending_received': return act('Accept Friend Request', { do: 'acceptFriend' });
    default: return act('Add Friend', { do: 'addFriend' });
  }
}

function adminTools(f: MenuFacts): MenuItem[] {
  const other = !f.self;
  const items: MenuItem[] = [];
  if (f.admin || f.dev) items.push(act('Set Nickname', { do: 'setNickname' }));
  if (other && (f.admin || f.dev || senior(f))) items.push(act('Change Display Name', { do: 'changeDisplayName' }));
  if (other && f.changeLoginUsername) items.push(act('Edit Username', { do: 'editUsername' }));
  if (other && (f.admin || f.level >= 99)) items.push(act('Add Currency', { do: 'addCurrency' }, 'wallet'));
  if (other && (f.admin || f.dev) && f.level >= 99) items.push(act('Transfer Admin', { do: 'transferAdmin' }, 'danger'));
  return items;
}

function roomModeration(f: MenuFacts): MenuItem[] {
  const items: MenuItem[] = [act('Kick from Room', { do: 'kick' }, 'danger'), act('Ban from Room', { do: 'ban' }, 'danger')];
  if (f.target.handRaised) items.push(act('Unraise Hand', { do: 'unraise' }));
  items.push(f.target.disabled ? act('Re-enable in Room', { do: 'enable' }, 'warn') : act('Disable in Room', { do: 'disable' }, 'danger'));
  for (const { type, word } of RESTRICTIONS) {
    const restricted = f.target.restricted[type];
    items.push(restricted
      ? act(`Re-enable ${word}`, { do: 'restrict', type, disabled: false }, 'warn')
      : act(`Disable ${word}`, { do: 'restrict', type, disabled: true }));
  }
  return items;
}

function manageTanod(f: MenuFacts): MenuItem[] {
  const enforcer = (isSenior: boolean, remove: boolean): MenuAction => ({ do: 'enforcer', isSenior, remove });
  const removal: MenuAction = { do: 'enforcer', remove: true };
  if (f.admin || f.creator) {
    if (f.target.kagawad) return [act('Demote to Tanod', enforcer(false, false)), act('Remove Kagawad', removal, 'danger')];
    if (f.target.tanod) return [act('Promote to Kagawad', enforcer(true, false)), act('Remove Tanod', removal, 'danger')];
    return [act('Make Kagawad', enforcer(true, false)), act('Make Tanod', enforcer(false, false))];
  }
  if (f.target.kagawad) return [];
  return f.target.tanod ? [act('Remove Tanod', enforcer(false, true), 'danger')] : [act('Make Tanod', enforcer(false, false))];
}

/** The menu's entries, in order; separators only between groups that are shown. */
export function menuEntries(f: MenuFacts): MenuItem[] {
  const other = !f.self;
  const items: MenuItem[] = [act('View Profile', { do: 'profile' }), act('Direct Message', { do: 'dm' })];
  if (f.inRoom && other) items.push(act('Whisper', { do: 'whisper' }));
  if (other) {
    items.push(friendship(f), SEP,
      f.blocked ? act('Unblock User', { do: 'unblock' }) : act('Block User', { do: 'block' }, 'danger'),
      f.ignored ? act('Unignore User', { do: 'unignore' }) : act('Ignore User', { do: 'ignore' }),
      { kind: 'action', label: 'Report User', action: { do: 'report' }, style: 'danger', icon: '🚩' });
    if (f.gifts) items.push(SEP, { kind: 'submenu', label: 'Send a Gift', gifts: true, items: GIFTS.map((g) => act(g.label, { do: 'gift', kind: g.kind })) });
    if (f.cameraOn) items.push(SEP, act('View Camera', { do: 'viewCamera' }));
    if (f.remoteControl) items.push(act('Request Remote Control', { do: 'remoteControl' }));
    const rooms = f.privateRooms.map((room): MenuItem => ({ kind: 'action', label: room.name, action: { do: 'inviteRoom', channelId: room.id }, title: room.topic }));
    items.push(SEP, { kind: 'submenu', label: 'Invite to Private Room', items: [...rooms, ...(rooms.length ? [SEP] : []), act('+ New Private Room', { do: 'newPrivateRoom' })] });
  }
  const tools = adminTools(f);
  if (tools.length) items.push(SEP, { kind: 'submenu', label: 'Admin Tools', items: tools });
  if (f.inRoom && other) {
    if (senior(f) || f.creator || f.tanod) items.push(SEP, { kind: 'submenu', label: 'Room Moderation', items: roomModeration(f) });
    if (f.admin || f.creator || f.kagawad) items.push(SEP, { kind: 'submenu', label: 'Manage Tanod', items: manageTanod(f) });
  }
  return items;
}
