// What a Name That Tune game keeps from the players of a room: the playing song until its round's
// answer is out, the songs to come and the player itself for as long as the game runs.

export interface TuneGame {
  /** A game runs in the room. */
  active: boolean;
  /** The track whose answer was revealed in this game (compared by identity), or null. */
  revealed: unknown;
}

export interface TuneSecrecy {
  /** The playing track's title, link and picture. */
  current: boolean;
  /** The queued tracks' titles. */
  upcoming: boolean;
  /** The player's frame. */
  player: boolean;
}

export const NO_TUNE_GAME: TuneGame = Object.freeze({ active: false, revealed: null });

/** `current` is the playing track (null when none plays). */
export function tuneSecrecy(game: TuneGame, current: unknown): TuneSecrecy {
  if (!game.active) return { current: false, upcoming: false, player: false };
  const revealed = current !== null && current !== undefined && game.revealed === current;
  return { current: !revealed, upcoming: true, player: true };
}

