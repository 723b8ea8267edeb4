// Names the user gave people locally (`jorvo_nicknames`, a JSON object from user id to nickname),
// kept on this device only. An unreadable value counts as none. `displayNameOf` is the one rule by
// which every list shows a name.

const KEY = 'jorvo_nicknames';

export function localNicknames(storage: Pick<Storage, 'getItem'> | null): Record<string, string> {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(KEY) ?? '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, string>) : {};
  } catch {
    // Unreadable or blocked: no nicknames.
    return {};
  }
}

function nicknameOf(storage: Pick<Storage, 'getItem'> | null, userId: unknown): string | null {
  if (userId === null || userId === undefined || userId === '') return null;
  const nickname = localNicknames(storage)[String(userId)];
  return typeof nickname === 'string' && nickname.trim() !== '' ? nickname : null;
}

/** The nickname given to the id when there is a non-empty one, else the caller's fallback. */
export function displayNameOf(storage: Pick<Storage, 'getItem'> | null, userId: unknown, fallback: string): string {
  return nicknameOf(storage, userId) ?? fallback;
}

export interface NicknameStore {
  get(userId: unknown): string | null;
  /** An empty name removes the nickname. */
  set(userId: unknown, name: string): void;
}

export function nicknameStore(storage: Storage | null): NicknameStore {
  return {
    get: (userId) => nicknameOf(storage, userId),
    set(userId, name) {
      const all = localNicknames(storage);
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
