// Names the user gave people locally: a JSON object from user id to nickname, written by the
// user menu. `displayNameOf` is the one rule by which every list shows a name.

const KEY = 'jorvo_nicknames';

export function localNicknames(storage: Pick<Storage, 'getItem'> | null): Record<string, string> {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(KEY) ?? '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, string>) : {};
  } catch {
    return {};
  }
}

/** The nickname given to the id when there is a non-empty one, else the caller's fallback. */
export function displayNameOf(storage: Pick<Storage, 'getItem'> | null, userId: unknown, fallback: string): string {
  if (userId === null || userId === undefined || userId === '') return fallback;
  const nickname = localNicknames(storage)[String(userId)];
  return typeof nickname === 'string' && nickname.trim() !== '' ? nickname : fallback;
}
