// The karaoke window's elements. Every id that begins "room-karaoke-" ends with "-" and the room
// code; all text from the server goes in as text, thumbnails only as checked http(s) addresses.
import { element } from '../ui/element';
import { icon } from '../ui/icons';
import { httpUrlOrNull } from '../util/urls';
import { SEARCH_MAX, type Song } from './karaoke-rules';

export interface KaraokeElements {
  header: HTMLElement;
  input: HTMLInputElement;
  search: HTMLButtonElement;
  pin: HTMLButtonElement;
  expand: HTMLButtonElement;
  close: HTMLButtonElement;
  playerWrap: HTMLElement;
  frameHolder: HTMLElement;
  nowPlaying: HTMLElement;
  next: HTMLButtonElement;
  tabSearch: HTMLButtonElement;
  tabQueue: HTMLButtonElement;
  count: HTMLElement;
  searchPanel: HTMLElement;
  empty: HTMLElement;
  results: HTMLElement;
  queuePanel: HTMLElement;
  queueList: HTMLElement;
  footer: HTMLElement;
  more: HTMLButtonElement;
}

export const show = (el: HTMLElement, on: boolean, display = ''): void => {
  el.style.display = on ? display : 'none';
};

const button = (doc: Document, init: { id?: string; className: string; text: string; title?: string }): HTMLButtonElement =>
  element(doc, 'button', { id: init.id, className: init.className, text: init.text, attrs: { type: 'button', ...(init.title ? { title: init.title } : {}) } });

/** A spinner beside a line of text. */
export const waiting = (doc: Document, label: string): HTMLElement =>
  element(doc, 'div', { className: 'room-karaoke-waiting' }, [element(doc, 'span', { className: 'room-karaoke-spinner' }), element(doc, 'span', { text: label })]);

/** A block of a heading and a line, for empty lists. */
export const emptyBlock = (doc: Document, head: string, line: string): HTMLElement =>
  element(doc, 'div', { className: 'room-karaoke-empty-block' }, [
    element(doc, 'div', { className: 'room-karaoke-empty-title', text: head }),
    element(doc, 'div', { className: 'room-karaoke-empty-sub', text: line }),
  ]);

/** A thumbnail, or a note when there is none to show. */
export function thumbnail(doc: Document, url: string, className: string): HTMLElement {
  const src = httpUrlOrNull(url);
  if (!src) return element(doc, 'span', { className: `${className} room-karaoke-thumb-none`, text: '🎵' });
  return element(doc, 'img', { className, attrs: { src, alt: '', loading: 'lazy' } });
}

/** Fills `view` with the window's parts. */
export function buildKaraokeView(doc: Document, view: HTMLElement, code: string): KaraokeElements {
  const id = (name: string): string => `room-karaoke-${name}-${code}`;
  const input = element(doc, 'input', {
    id: id('input'), className: 'room-karaoke-input',
    attrs: { type: 'text', placeholder: 'Search songs…', maxlength: String(SEARCH_MAX), autocomplete: 'off' },
  });
  const search = button(doc, { id: id('search-btn'), className: 'room-karaoke-search-btn', text: 'Search' });
  const pin = button(doc, { id: 'karaoke-popout-pin', className: 'room-karaoke-icon-btn', text: '📌', title: 'Pin on top' });
  // Drawn, not a symbol character: few fonts have one for "expand".
  const expand = button(doc, { id: 'karaoke-popout-expand', className: 'room-karaoke-icon-btn', text: '', title: 'Expand player' });
  expand.append(icon(doc, 'fs', 14));
  const close = button(doc, { id: 'karaoke-popout-close', className: 'room-karaoke-icon-btn room-karaoke-close', text: '×', title: 'Close' });
  const header = element(doc, 'div', { id: id('drag-handle'), className: 'room-karaoke-header' }, [
    element(doc, 'span', { className: 'room-karaoke-title', text: '🎵 Karaoke' }),
    element(doc, 'div', { className: 'room-karaoke-search' }, [input, search]),
    pin, expand, close,
  ]);

  const frameHolder = element(doc, 'div', { id: id('iframe-wrap'), className: 'room-karaoke-iframe-wrap' });
  const nowPlaying = element(doc, 'span', { id: id('now-playing'), className: 'room-karaoke-now-playing' });
  const next = button(doc, { id: id('next'), className: 'room-karaoke-next', text: 'Next', title: 'Play next in queue' });
  show(next, false);
  const playerWrap = element(doc, 'div', { id: id('player-wrap'), className: 'room-karaoke-player-wrap' }, [
    frameHolder,
    element(doc, 'div', { className: 'room-karaoke-now-bar' }, [element(doc, 'span', { className: 'room-karaoke-now-label', text: 'NOW PLAYING' }), nowPlaying, next]),
  ]);
  show(playerWrap, false);

  const count = element(doc, 'span', { id: id('tab-count'), className: 'room-karaoke-tab-count' });
  show(count, false);
  const tabSearch = element(doc, 'button', { id: id('tab-search'), className: 'room-karaoke-tab active', text: 'Search', attrs: { type: 'button', 'data-tab': 'search' } });
  const tabQueue = element(doc, 'button', { id: id('tab-queue'), className: 'room-karaoke-tab', attrs: { type: 'button', 'data-tab': 'queue' } }, ['Queue ', count]);

  const empty = element(doc, 'div', { id: id('empty'), className: 'room-karaoke-empty' }, [waiting(doc, 'Loading suggestions…')]);
  const results = element(doc, 'div', { id: id('results'), className: 'room-karaoke-results' });
  show(results, false);
  const searchPanel = element(doc, 'div', { id: id('panel-search'), className: 'room-karaoke-panel' }, [empty, results]);
  const queueList = element(doc, 'div', { id: id('queue-list'), className: 'room-karaoke-queue-list' });
  const queuePanel = element(doc, 'div', { id: id('panel-queue'), className: 'room-karaoke-panel' }, [queueList]);
  show(queuePanel, false);
  const more = button(doc, { id: id('more-btn'), className: 'room-karaoke-more-btn', text: 'Load more results' });
  const footer = element(doc, 'div', { id: id('footer'), className: 'room-karaoke-footer' }, [more]);
  show(footer, false);

  view.replaceChildren(header, playerWrap,
    element(doc, 'div', { className: 'room-karaoke-tabs' }, [tabSearch, tabQueue]),
    searchPanel, queuePanel, footer);
  return { header, input, search, pin, expand, close, playerWrap, frameHolder, nowPlaying, next, tabSearch, tabQueue, count, searchPanel, empty, results, queuePanel, queueList, footer, more };
}

/** A result row, with the song in its data attributes. */
export function resultItem(doc: Document, song: Song): { item: HTMLElement; play: HTMLButtonElement; queue: HTMLButtonElement } {
  const queue = button(doc, { className: 'room-karaoke-queue-btn', text: 'Queue', title: 'Add to queue' });
  const play = button(doc, {
    className: 'room-karaoke-play-btn', text: 'Play',
    title: song.embeddable ? 'Play now' : 'Play on YouTube (opens a YouTube window)',
  });
  const showChannel = song.channel !== '' || !song.embeddable;
  const item = element(doc, 'div', { className: song.embeddable ? 'room-karaoke-item' : 'room-karaoke-item room-karaoke-item--yt' }, [
    thumbnail(doc, song.thumbnail, 'room-karaoke-thumb'),
    element(doc, 'div', { className: 'room-karaoke-info' }, [
      element(doc, 'div', { className: 'room-karaoke-item-title', text: song.title }),
      showChannel && element(doc, 'div', { className: 'room-karaoke-channel' }, [
        song.channel,
        !song.embeddable && element(doc, 'span', {
          className: 'room-karaoke-yt-chip', text: '▶ YouTube',
          attrs: { title: 'The uploader only allows playback on YouTube — opens in a YouTube window' },
        }),
      ]),
    ]),
    queue, play,
  ]);
  Object.assign(item.dataset, { videoId: song.videoId, title: song.title, thumbnail: song.thumbnail, channel: song.channel, embeddable: song.embeddable ? '1' : '0' });
  return { item, play, queue };
}
