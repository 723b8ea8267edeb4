// Hands a playlist's tracks to the panel's player and says what became of them: played or queued
// in the private DJ booth, or added to the room's queue.
import { pluralCount, type PlaylistTrack } from './panel-rules';
import type { PlaylistFlash } from './playlist-flash';

export interface PlaybackHost {
  isDJ(): boolean;
  /** How many of the tracks were taken. */
  play(tracks: PlaylistTrack[], mode: 'play' | 'queue', name: string): number;
}

export const quoted = (name: string): string => `“${name}”`;

export class PlaylistPlayback {
  constructor(private readonly host: PlaybackHost, private readonly flash: PlaylistFlash) {}

  play(tracks: PlaylistTrack[], mode: 'play' | 'queue', name: string): void {
    if (tracks.length === 0) {
      this.flash.show('That playlist is empty', 'error');
      return;
    }
    const dj = this.host.isDJ();
    const n = this.host.play(tracks, mode, name);
    if (dj && n === 0) this.flash.show('DJ mode plays YouTube tracks only — none in this playlist', 'error');
    else if (dj && mode === 'play') this.flash.show(name ? `Playing ${quoted(name)} · ${pluralCount(n, 'track')}` : `Playing · ${pluralCount(n, 'track')}`, 'success');
    else if (dj) this.flash.show(`Added ${pluralCount(n, 'track')} to Up next`, 'success');
    else this.flash.show(`Adding ${pluralCount(n, 'track')} to the room queue`, 'success');
  }
}
