// Which requests a game window may have its room window send, and which game a socket event
// belongs to. A game window is an app page of its own; the room window still sends only the
// requests each game declares, never any event a page names.

export type GameKind = 'ntt' | 'trivia';

export const GAME_KINDS: readonly GameKind[] = ['ntt', 'trivia'];

export function isGameKind(value: unknown): value is GameKind {
  return value === 'ntt' || value === 'trivia';
}

/** "ntt" for events named "ntt-…", else "trivia". */
export function gameKindOfEvent(event: string): GameKind {
  return event.startsWith('ntt-') ? 'ntt' : 'trivia';
}

/** The requests each game sends, by kind; a game registers its own list. */
export type RelayLists = Readonly<Record<GameKind, ReadonlySet<string>>>;

/** The song search a Name That Tune window has its room window send. */
export const RELAYED_SEARCH = 'music-search';

/**
 * Whether a relayed request goes out: a text event on the game's own list that carries the
 * game's prefix, or Name That Tune's song search. Anything else (another game's request, a chat
 * or account event) is dropped.
 */
export function relayableEvent(lists: RelayLists, kind: unknown, event: unknown): boolean {
  if (!isGameKind(kind) || typeof event !== 'string') return false;
  if (kind === 'ntt' && event === RELAYED_SEARCH) return true;
  return event.startsWith(`${kind}-`) && lists[kind].has(event);
}

/**
 * Relayed game data belongs to the room it was checked for: data that names another room, by
 * `channelCode` or `code`, is dropped. Data naming no room stays (its handlers ask for one).
 */
export function tiedToRoom(code: string, data: unknown): boolean {
  if (data === undefined || data === null) return true;
  if (typeof data !== 'object') return false;
  const d = data as Record<string, unknown>;
  return ['channelCode', 'code'].every((key) => !(key in d) || d[key] === code);
}
