// What this window knows of each room it shows: members, feature switches, restrictions, the
// disabled users and the two staff lists. Dropped when the room is left.
import { sameId } from '../net/records';
import type { Restriction, RoomMember } from './member-order';

interface RoomData {
  members: RoomMember[];
  /** Null until the room's switches are known. */
  settings: Record<string, unknown> | null;
  restrictions: Map<string, Restriction>;
  disabledUsers: Set<string>;
  enforcers: unknown[];
  seniorEnforcers: unknown[];
}

const fresh = (): RoomData => ({ members: [], settings: null, restrictions: new Map(), disabledUsers: new Set(), enforcers: [], seniorEnforcers: [] });

export class RoomDataStore {
  private readonly rooms = new Map<string, RoomData>();

  of(code: string): RoomData {
    let data = this.rooms.get(code);
    if (!data) this.rooms.set(code, (data = fresh()));
    return data;
  }

  drop(code: string): void {
    this.rooms.delete(code);
  }

  clear(): void {
    this.rooms.clear();
  }

  restrictionOf(code: string, userId: unknown): Restriction | undefined {
    return this.rooms.get(code)?.restrictions.get(String(userId));
  }

  /** Sets one flag of a member's restriction. */
  setRestriction(code: string, userId: unknown, type: string, disabled: boolean): void {
    if (type !== 'voice' && type !== 'text' && type !== 'camera') return;
    const data = this.of(code);
    const key = String(userId);
    const current = data.restrictions.get(key) ?? { voice: false, text: false, camera: false };
    data.restrictions.set(key, { ...current, [type]: disabled });
  }

  isDisabled(code: string, userId: unknown): boolean {
    const set = this.rooms.get(code)?.disabledUsers;
    return !!set && [...set].some((id) => sameId(id, userId));
  }
}

/** Users from a member-list event: objects with an id only. */
export function membersOf(value: unknown): RoomMember[] {
  if (!Array.isArray(value)) return [];
  return value.filter((entry): entry is RoomMember => !!entry && typeof entry === 'object' && (entry as { id?: unknown }).id !== undefined);
}
