// Server values arriving while the user edits a form: a field the user has changed since the form
// was filled keeps the user's value; every other field takes the server's. A field changed on
// both sides, to different values, is named so the user can be told.

export interface MergedForm<V> {
  values: Record<string, V>;
  /** Fields the user changed that the server changed too, to something else. */
  conflicts: string[];
}

/**
 * `filled`: the values the form was filled with; `shown`: what it shows now; `server`: the new
 * values. Keys missing from `shown` count as untouched.
 */
export function mergeIntoForm<V>(filled: Readonly<Record<string, V>>, shown: Readonly<Record<string, V>>, server: Readonly<Record<string, V>>): MergedForm<V> {
  const values: Record<string, V> = { ...server };
  const conflicts: string[] = [];
  for (const [key, value] of Object.entries(shown)) {
    if (!(key in filled) || value === filled[key]) continue;
    values[key] = value;
    if (key in server && server[key] !== filled[key] && server[key] !== value) conflicts.push(key);
  }
  return { values, conflicts };
}
