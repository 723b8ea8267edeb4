// One playlist in the music panel's results: its name (click to rename), the play, shuffle, queue,
// rename and delete buttons, and a row per track the server holds, which drags to reorder.
import { element } from '../ui/element';
import { pluralCount, shuffledCopy, storedLabel, thumbnailUrl, type PlaylistTrack } from './panel-rules';
import { thumb } from './panel-view';
import { enableTrackDrag, shownOrder } from './playlist-drag';
import { button } from './playlist-sheets';
import type { Playlist, PlaylistChange } from './playlists-api';

export interface DetailActions {
  isDJ(): boolean;
  /** Back to all playlists. */
  back(): void;
  rename(p: Playlist): void;
  /** Asks before deleting. */
  remove(p: Playlist): void;
  play(tracks: PlaylistTrack[], mode: 'play' | 'queue', name: string): void;
  /** Appends the room's (or the booth's) current queue. */
  addQueue(p: Playlist): void;
  change(id: number, change: PlaylistChange): void;
  /** Whether the view still shows this copy of the playlist. */
  shows(p: Playlist): boolean;
}

export class PlaylistDetailView {
  constructor(private readonly doc: Document, private readonly actions: DetailActions) {}

  render(box: HTMLElement, p: Playlist): void {
    const { doc, actions } = this;
    const dj = actions.isDJ();
    const back = button(doc, 'mpl-btn mpl-back', '←', 'All playlists');
    back.addEventListener('click', () => actions.back());
    const name = element(doc, 'span', { className: 'mpl-bar-title mpl-detail-name', text: p.name, attrs: { title: 'Click to rename' } });
    const rename = (): void => actions.rename(p);
    name.addEventListener('click', rename);
    const silent = p.tracks.length === 0;
    const act = (cls: string, text: string, disabled: boolean, fn: () => void, title?: string): HTMLButtonElement => {
      const b = button(doc, `mpl-btn ${cls}`, text, title);
      b.disabled = disabled;
      b.addEventListener('click', fn);
      return b;
    };
    const buttons = element(doc, 'div', { className: 'mpl-actions' }, [
      act('mpl-play-all', dj ? 'Play' : 'Add to room', silent, () => actions.play(p.tracks, 'play', p.name)),
      act('mpl-shuffle', 'Shuffle', p.tracks.length < 2, () => actions.play(shuffledCopy(p.tracks), 'play', p.name)),
      dj ? act('mpl-upnext', 'Up next', silent, () => actions.play(p.tracks, 'queue', p.name)) : null,
      act('mpl-add-queue', 'Add queue', false, () => actions.addQueue(p), 'Add the current queue to this playlist'),
      act('mpl-rename', '✎', false, rename, 'Rename'),
      act('mpl-delete-btn', '🗑', false, () => actions.remove(p), 'Delete playlist'),
    ].filter((b): b is HTMLButtonElement => b !== null));
    const count = element(doc, 'span', { className: 'mpl-bar-count', text: pluralCount(p.stored.length, 'track') });
    box.replaceChildren(element(doc, 'div', { className: 'mpl-bar' }, [back, name, count]), buttons, this.tracks(p, dj));
  }

  /** Rows for every track the server holds: one without a web link shows and moves, but does not play. */
  private tracks(p: Playlist, dj: boolean): HTMLElement {
    const { doc, actions } = this;
    const list = element(doc, 'div', { className: 'mpl-tracks' });
    if (p.stored.length === 0) {
      list.append(element(doc, 'div', { className: 'mpl-empty' }, [
        element(doc, 'div', { text: 'This playlist is empty.' }),
        element(doc, 'div', {}, ['Use the bookmark on a song, or ', element(doc, 'b', { text: 'Add queue' }), '.']),
      ]));
    }
    p.stored.forEach(({ record, track }, index) => {
      const play = button(doc, 'mpl-play', '▶', dj ? 'Play from here' : 'Add to the room queue');
      play.disabled = track === null;
      play.addEventListener('click', () => {
        if (!track) return;
        if (actions.isDJ()) actions.play(p.stored.slice(index).flatMap((s) => (s.track ? [s.track] : [])), 'play', p.name);
        else actions.play([track], 'queue', p.name);
      });
      const remove = button(doc, 'mpl-remove', '✕', 'Remove from playlist');
      // The order shown: a drag whose answer has not come yet has moved the rows already.
      remove.addEventListener('click', () => actions.change(p.id, { tracks: shownOrder(list).filter((i) => i !== index).map((i) => p.stored[i]!.record) }));
      const shown = track ?? storedLabel(record);
      list.append(element(doc, 'div', { className: 'mpl-track', attrs: { 'data-index': String(index) } }, [
        element(doc, 'span', { className: 'mpl-grip', text: '⠿', attrs: { title: 'Drag to reorder' } }),
        element(doc, 'span', { className: 'mpl-track-pos', text: String(index + 1) }),
        thumb(doc, track ? thumbnailUrl(track) : '', 'mpl-track-thumb'),
        element(doc, 'div', { className: 'mpl-track-info' }, [
          element(doc, 'span', { className: 'mpl-track-title', text: shown.title }),
          shown.artist ? element(doc, 'span', { className: 'mpl-track-artist', text: shown.artist }) : null,
        ]),
        play,
        remove,
      ]));
    });
    enableTrackDrag(list, (order) => {
      if (actions.shows(p)) actions.change(p.id, { tracks: order.map((i) => p.stored[i]!.record) });
    });
    return list;
  }
}
