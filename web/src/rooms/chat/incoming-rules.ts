// What an incoming room message does besides being drawn: the mention sound, the read mark and
// the unread counts. Pure over what the window knows.
import type { Message } from '../../net/records';
import { sameId } from '../../net/records';
import { mentionsUser } from './mentions';

type LineKind = 'name-that-tune' | 'trivia' | 'greeter' | 'plain';

export function lineKindOf(message: Message): LineKind {
  if (message.ntt_announcement) return 'name-that-tune';
  if (message.trivia_announcement) return 'trivia';
  if (message.system && Array.isArray(message.greeter_segments)) return 'greeter';
  return 'plain';
}

export interface IncomingWorld {
  currentUserId: unknown;
  currentUsername: string | null;
  visible: boolean;
  minimized: boolean;
  pageHidden: boolean;
}

interface IncomingPlan {
  /** Draw it (or hand it to its game) in the shown window. */
  show: boolean;
  playMention: boolean;
  /** Emit "mark-read" with its id. */
  markRead: boolean;
  /** One more in the minimised window's unread dot. */
  bumpWindowUnread: boolean;
  /** One more in the room lists' unread count. */
  bumpRoomList: boolean;
}

export function incomingPlan(message: Message, world: IncomingWorld): IncomingPlan {
  const kind = lineKindOf(message);
  const counts = !sameId(message.user_id, world.currentUserId) && kind === 'plain';
  const plan: IncomingPlan = {
    show: world.visible,
    playMention: counts && mentionsUser(message.content, world.currentUsername),
    markRead: false,
    bumpWindowUnread: false,
    bumpRoomList: false,
  };
  if (world.visible && !world.minimized && !world.pageHidden) {
    plan.markRead = true;
    return plan;
  }
  if (world.visible && world.minimized) plan.bumpWindowUnread = true;
  plan.bumpRoomList = counts;
  return plan;
}
