// "Direct Message" by name: the prompt's answer names an accepted friend.

interface FriendEntry {
  friend_id?: unknown;
  username?: unknown;
  display_name?: unknown;
  status?: unknown;
}

const lower = (value: unknown): string => (typeof value === 'string' ? value.toLowerCase() : '');

/** The first accepted friend whose user name or display name is the answer (one leading "@" and case ignored). */
export function friendNamed(friends: readonly unknown[], answer: string): FriendEntry | null {
  const wanted = (answer.startsWith('@') ? answer.slice(1) : answer).toLowerCase();
  // An empty answer would match every friend without a display name.
  if (wanted === '') return null;
  for (const entry of friends) {
    if (!entry || typeof entry !== 'object') continue;
    const friend = entry as FriendEntry;
    if (friend.status !== 'accepted') continue;
    if (lower(friend.username) === wanted || lower(friend.display_name) === wanted) return friend;
  }
  return null;
}

export function noFriendNamedText(answer: string): string {
  return `No friend named "${answer}" — you can only message friends from here.`;
}
