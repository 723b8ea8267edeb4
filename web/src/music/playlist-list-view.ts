// The playlists' list view in the music panel's results: a row per playlist with its cover, size
// and age, a play button, and the New and close buttons above.
import { element } from '../ui/element';
import { playlistAge, pluralCount } from './panel-rules';
import { spinner } from './panel-view';
import { button, cover } from './playlist-sheets';
import type { PlaylistSummary } from './playlists-api';

export interface ListActions {
  isDJ(): boolean;
  /** Asks for a new playlist's name. */
  create(): void;
  /** Back to the songs. */
  close(): void;
  open(id: number): void;
  play(id: number): void;
}

export class PlaylistListView {
  constructor(private readonly doc: Document, private readonly actions: ListActions) {}

  /** A spinner while the list is null, that is, loading. */
  render(box: HTMLElement, list: PlaylistSummary[] | null): void {
    const { doc, actions } = this;
    const create = button(doc, 'mpl-btn mpl-new', 'New');
    create.addEventListener('click', () => actions.create());
    const closeBtn = button(doc, 'mpl-btn mpl-close', '✕', 'Back to songs');
    closeBtn.addEventListener('click', () => actions.close());
    const title = element(doc, 'span', { className: 'mpl-bar-title', text: list ? pluralCount(list.length, 'playlist') : 'Your playlists' });
    const head = element(doc, 'div', { className: 'mpl-bar' }, [title, create, closeBtn]);
    if (!list) {
      box.replaceChildren(head, spinner(doc));
      return;
    }
    if (list.length === 0) {
      box.replaceChildren(head, element(doc, 'div', { className: 'mpl-empty' }, [
        element(doc, 'div', { text: 'No playlists yet.' }),
        element(doc, 'div', {}, ['Hit ', element(doc, 'b', { text: 'Save' }), ' on Up next to keep this queue, or the bookmark on any song.']),
      ]));
      return;
    }
    const dj = actions.isDJ();
    box.replaceChildren(head, ...list.map((p) => this.row(p, dj)));
  }

  renderError(box: HTMLElement, message: string): void {
    box.replaceChildren(element(this.doc, 'div', { className: 'mpl-error', text: message }));
  }

  private row(p: PlaylistSummary, dj: boolean): HTMLElement {
    const { doc, actions } = this;
    const age = playlistAge(p.updatedAt, Date.now());
    const play = button(doc, 'mpl-play', '▶', dj ? 'Play now' : 'Add all to the room queue');
    play.disabled = p.count === 0;
    play.addEventListener('click', (event) => {
      event.stopPropagation();
      actions.play(p.id);
    });
    const row = element(doc, 'div', { className: 'mpl-row', attrs: { tabindex: '0', 'data-id': String(p.id) } }, [
      cover(doc, p.covers),
      element(doc, 'div', { className: 'mpl-row-info' }, [
        element(doc, 'span', { className: 'mpl-row-name', text: p.name }),
        element(doc, 'span', { className: 'mpl-row-meta', text: `${pluralCount(p.count, 'track')}${age ? ` · ${age}` : ''}` }),
      ]),
      play,
    ]);
    row.addEventListener('click', () => actions.open(p.id));
    row.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') actions.open(p.id);
    });
    return row;
  }
}
