// What the Room Options window takes from its page.
import type { Channel } from '../../net/records';
import type { Clock } from '../../util/clock';
import type { RenameAllowance } from '../../tiers/catalog';
import type { OwnerToolRights } from '../owner/owner-rights';
import type { Upload } from '../owner/upload';

export type { RenameAllowance, Upload };


export interface RoomOptionsDeps {
  doc: Document;
  clock: Clock;
  channel(code: string): Channel | null;
  settings(code: string): Record<string, unknown> | null;
  rights(code: string): OwnerToolRights & { creator: boolean };
  renameAllowance(code: string): RenameAllowance | null;
  emit(event: string, payload: Record<string, unknown>): void;
  uploadAvatar(code: string, file: Blob, name: string): Promise<Upload>;
  removeAvatar(code: string): Promise<{ error: string } | null>;
  /** Stores the avatar and redraws the header icon and the room lists. */
  setRoomAvatar(code: string, url: string | null): void;
  /** The room's disabled users, with the user's own overlay. */
  applyDisabled(code: string, userIds: string[]): void;
  /** The room's switches, applied to its window. */
  applySettings(code: string, settings: Record<string, unknown>): void;
  /** An avatar as an absolute URL, or null. */
  imageUrl(url: unknown): string | null;
}
