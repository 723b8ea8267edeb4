// Local nicknames: names this user gives others, kept on this device only (`jorvo_nicknames`, a
// JSON object from user id to name). An unreadable value counts as none.
const KEY = 'jorvo_nicknames';

export interface NicknameStore {
  get(userId: unknown): string | null;
  /** An empty name removes the nickname. */
  set(userId: unknown, name: string): void;
}

export function nicknameStore(storage: Storage | null): NicknameStore {
  const read = (): Record<string, string> => {
    try {
      const parsed: unknown = JSON.parse(storage?.getItem(KEY) ?? '{}');
      return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, string>) : {};
    } catch {
      return {};
    }
  };
  return {
    get(userId) {
      const name = read()[String(userId)];
      return typeof name === 'string' && name !== '' ? name : null;
    },
    set(userId, name) {
      const all = read();
      if (name === '') delete all[String(userId)];
      else all[String(userId)] = name;
      try {
        storage?.setItem(KEY, JSON.stringify(all));
      } catch {
        // Storage refused: the nickname is not kept.
      }
    },
  };
}
