// Who may steer Trivia and manage the room's question batches. Kept apart so that the shared
// rights rules can take its place in one spot.
import { levelOf, sameId, type Channel, type User } from '../net/records';

/** An administrator, a user of level 50 or more, or the room's creator. */
export function canManageTrivia(user: User | null | undefined, channel: Channel | null | undefined): boolean {
  if (!user) return false;
  if (user.isAdmin === true || levelOf(user) >= 50) return true;
  return !!channel && channel.created_by !== undefined && channel.created_by !== null && sameId(user.id, channel.created_by);
}
