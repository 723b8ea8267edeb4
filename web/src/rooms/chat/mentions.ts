// Whether a message mentions the user: an at sign and the user name, any letter case, not
// followed by another word character. The name is matched as text, never as a pattern.

const WORD_CHAR = /[\p{L}\p{N}_]/u;

export function mentionsUser(content: unknown, username: unknown): boolean {
  if (typeof content !== 'string' || typeof username !== 'string' || username === '') return false;
  const text = content.toLowerCase();
  const wanted = `@${username.toLowerCase()}`;
  for (let at = text.indexOf(wanted); at >= 0; at = text.indexOf(wanted, at + 1)) {
    const next = [...text.slice(at + wanted.length, at + wanted.length + 2)][0];
    if (next === undefined || !WORD_CHAR.test(next)) return true;
  }
  return false;
}
