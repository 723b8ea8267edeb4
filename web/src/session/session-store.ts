// The session as each window keeps it in its own session storage.
import { isUserRecord, type User } from '../net/records';

const TOKEN_KEY = 'jorvo_token';
const USER_KEY = 'jorvo_user';
const WRAP_KEY = 'jorvo_e2e_wrap';

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;

type StoredUser = { kind: 'none' } | { kind: 'user'; user: User } | { kind: 'corrupt' };

export class SessionStore {
  constructor(private readonly storage: Store) {}

  private get(key: string): string | null {
    try {
      return this.storage?.getItem(key) ?? null;
    } catch {
      // Storage blocked: nothing stored.
      return null;
    }
  }

  private set(key: string, value: string): void {
    try {
      this.storage?.setItem(key, value);
    } catch (err) {
      console.warn('[session] storage refused', key, err);
    }
  }

  private remove(key: string): void {
    try {
      this.storage?.removeItem(key);
    } catch {
      // Nothing stored to remove.
    }
  }

  token(): string | null {
    return this.get(TOKEN_KEY) || null;
  }

  /** The stored user, when a token is stored beside it. */
  user(): StoredUser {
    const text = this.get(USER_KEY);
    if (!this.token() || !text) return { kind: 'none' };
    try {
      const user: unknown = JSON.parse(text);
      return isUserRecord(user) ? { kind: 'user', user } : { kind: 'corrupt' };
    } catch {
      return { kind: 'corrupt' };
    }
  }

  hasSession(): boolean {
    return this.token() !== null && this.get(USER_KEY) !== null;
  }

  /** Both stored texts, for handing the session to another window. */
  rawSession(): { token: string; user: unknown } | null {
    const token = this.token();
    const text = this.get(USER_KEY);
    if (!token || !text) return null;
    try {
      return { token, user: JSON.parse(text) };
    } catch {
      // Unreadable: nothing to hand over.
      return null;
    }
  }

  store(token: string, user: User): void {
    this.set(TOKEN_KEY, token);
    this.setUser(user);
  }

  setToken(token: string): void {
    this.set(TOKEN_KEY, token);
  }

  setUser(user: User): void {
    this.set(USER_KEY, JSON.stringify(user));
  }

  setWrapSecret(secret: string): void {
    this.set(WRAP_KEY, secret);
  }

  /** The wrap secret a sign-in or a password change left for the key set-up, or null. */
  wrapSecret(): string | null {
    return this.get(WRAP_KEY) || null;
  }

  clearWrapSecret(): void {
    this.remove(WRAP_KEY);
  }

  clearSession(): void {
    this.remove(TOKEN_KEY);
    this.remove(USER_KEY);
  }

  clearAll(): void {
    this.clearSession();
    this.remove(WRAP_KEY);
  }
}
