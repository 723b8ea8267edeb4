// Who may open the room staff's tools. The menus and the tools themselves ask these same rules,
// so an entry never shows for a tool that would then refuse to open.
import type { User } from '../../net/records';
import { hasPermission } from '../../session/permissions';

/** The user's roles in the room, as the room's staff lists give them. */
interface Roles {
  admin: boolean;
  creator: boolean;
  kagawad: boolean;
  tanod: boolean;
  level: number;
}

export interface OwnerToolRights {
  roomOptions: boolean;
  /** The moderation log tab of Room Options. */
  logs: boolean;
  setTopic: boolean;
  greeter: boolean;
}

export function ownerToolRights(roles: Roles, user: User | null): OwnerToolRights {
  const { admin, creator, kagawad, tanod, level } = roles;
  return {
    roomOptions: admin || creator || kagawad || level >= 50,
    logs: admin || creator,
    setTopic: admin || creator || tanod || hasPermission(user, 'set_channel_topic'),
    greeter: admin || creator || hasPermission(user, 'create_channel'),
  };
}
