// `searchPurpose`: whose a room's next "music-search-results" are. The room's own search picker
// takes results nobody claimed; a panel that searched (a Name That Tune panel, or the relay to a
// game window) marks the room first, and a newer search replaces the mark.
import type { Disposer } from '../util/disposable';

export interface SearchPurpose {
  owner: string;
  query: string;
  offset: number;
}

export type SearchDelivery = (code: string, payload: Record<string, unknown>, purpose: SearchPurpose) => void;

export class SearchPurposes {
  private readonly purposes = new Map<string, SearchPurpose>();
  private readonly owners = new Map<string, SearchDelivery>();

  set(code: string, purpose: SearchPurpose): void {
    this.purposes.set(code, purpose);
  }

  get(code: string): SearchPurpose | null {
    return this.purposes.get(code) ?? null;
  }

  /** Drops the room's mark when it is this owner's. */
  drop(code: string, owner: string): void {
    if (this.purposes.get(code)?.owner === owner) this.purposes.delete(code);
  }

  /** Where an owner's results go. */
  own(owner: string, deliver: SearchDelivery): Disposer {
    this.owners.set(owner, deliver);
    return () => {
      if (this.owners.get(owner) === deliver) this.owners.delete(owner);
    };
  }

  /** Hands the results to the room's marked owner; false when they are the picker's. */
  route(code: string, payload: Record<string, unknown>): boolean {
    const purpose = this.purposes.get(code);
    const deliver = purpose ? this.owners.get(purpose.owner) : undefined;
    if (!purpose || !deliver) return false;
    deliver(code, payload, purpose);
    return true;
  }
}
