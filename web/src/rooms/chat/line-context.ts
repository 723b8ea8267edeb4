// What the room's line builders read of the window that shows them.
import type { MessageViewOptions } from '../../messages/view-options';

export interface RoomMember {
  id?: unknown;
  online?: boolean;
  highlightTier?: unknown;
  subColor?: unknown;
  isAdmin?: unknown;
  role?: { color?: unknown; name?: unknown } | null;
  [field: string]: unknown;
}

export interface LineContext {
  view: MessageViewOptions;
  code: string;
  showTimestamps: boolean;
  /** The user's own highlight tier. */
  ownHighlightTier: unknown;
  memberOf(userId: unknown): RoomMember | null;
  /** A blocked or ignored user, whose messages are kept but not shown. */
  isHiddenUser(userId: unknown): boolean;
  /** The chat font's family stack, when the user chose one. */
  chatFontStack: string | null;
  /** Two-digit hour and minute in the user's locale. */
  timeText(time: number): string;
}
