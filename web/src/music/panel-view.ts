// The music window's layout (`MusicPanel`): header, tabs, hero, controls, Up next, search and
// results, built as elements with every server text set as text.
import { element } from '../ui/element';

export interface PanelParts {
  root: HTMLElement;
  header: HTMLElement;
  pin: HTMLButtonElement;
  close: HTMLButtonElement;
  tabDj: HTMLButtonElement;
  tabRoom: HTMLButtonElement;
  ambient: HTMLElement;
  vinylLabel: HTMLElement;
  artwork: HTMLElement;
  cover: HTMLImageElement;
  eyebrow: HTMLElement;
  title: HTMLElement;
  sharer: HTMLElement;
  sharedCtrl: HTMLElement;
  mute: HTMLButtonElement;
  skip: HTMLButtonElement;
  stop: HTMLButtonElement;
  djCtrl: HTMLElement;
  prev: HTMLButtonElement;
  playPause: HTMLButtonElement;
  next: HTMLButtonElement;
  djStop: HTMLButtonElement;
  upNextWrap: HTMLElement;
  upNextCount: HTMLElement;
  upNext: HTMLElement;
  search: HTMLInputElement;
  searchClear: HTMLButtonElement;
  searchBtn: HTMLButtonElement;
  resultsHeader: HTMLElement;
  resultsLabel: HTMLElement;
  count: HTMLElement;
  results: HTMLElement;
}

export function iconButton(doc: Document, id: string, className: string, text: string, title: string): HTMLButtonElement {
  return element(doc, 'button', { id, className, text, attrs: { type: 'button', title, 'aria-label': title } });
}

/** Fills the container; ids end in "-" and the room code. */
export function buildPanel(doc: Document, root: HTMLElement, code: string, roomName: string): PanelParts {
  const id = (name: string): string => `${name}-${code}`;
  const div = (name: string | null, className: string, children: Array<Node | string> = []): HTMLElement =>
    element(doc, 'div', name ? { id: id(name), className } : { className }, children);
  const span = (name: string | null, className: string, text: string): HTMLElement =>
    element(doc, 'span', name ? { id: id(name), className, text } : { className, text });

  const pin = iconButton(doc, 'music-popout-pin', 'rfm-icon-btn music-popout-pin', '📌', 'Pin on top');
  const close = iconButton(doc, id('rfm-panel-close'), 'rfm-icon-btn rfm-panel-close', '✕', 'Close');
  const header = div('rfm-panel-drag', 'rfm-panel-drag', [
    span(null, 'rfm-panel-note', '♪'), span(null, 'rfm-panel-heading', 'Music'), span(null, 'rfm-panel-room', roomName), pin, close,
  ]);
  const tab = (name: string, text: string): HTMLButtonElement =>
    element(doc, 'button', { id: id(name), className: 'rfm-tab', text, attrs: { type: 'button', role: 'tab' } });
  const tabDj = tab('rfm-tab-dj', 'DJ');
  const tabRoom = tab('rfm-tab-room', 'Room');
  const tabs = element(doc, 'div', { id: id('rfm-panel-tabs'), className: 'rfm-panel-tabs', attrs: { role: 'tablist' } }, [tabDj, tabRoom]);

  const ambient = div('mp-ambient', 'mp-ambient');
  const vinylLabel = div('mp-vinyl-label', 'mp-vinyl-label');
  const cover = element(doc, 'img', { id: id('mp-cover-img'), className: 'mp-cover-img', attrs: { alt: '', draggable: 'false' } });
  cover.hidden = true;
  cover.addEventListener('load', () => cover.classList.add('is-loaded'));
  const artwork = div('rfm-artwork-bg', 'rfm-artwork-bg', [span(null, 'rfm-artwork-note', '♪'), cover]);
  const viz = element(doc, 'span', { id: id('rfm-panel-viz'), className: 'rfm-panel-viz', attrs: { 'aria-hidden': 'true' } },
    [0, 1, 2, 3, 4].map(() => doc.createElement('span')));
  const eyebrow = span('rfm-panel-eyebrow', 'rfm-panel-eyebrow', 'NOW PLAYING');
  const title = span('rfm-panel-title', 'rfm-panel-title', '—');
  const sharer = span('rfm-panel-sharer', 'rfm-panel-sharer', '');
  const hero = div(null, 'rfm-panel-hero', [div(null, 'mp-vinyl', [vinylLabel]), artwork, div(null, 'rfm-panel-now', [viz, eyebrow, title, sharer])]);

  const mute = iconButton(doc, id('rfm-panel-mute'), 'rfm-ctrl rfm-panel-mute', '🔊', 'Mute music');
  const skip = iconButton(doc, id('rfm-panel-skip'), 'rfm-ctrl rfm-panel-skip', '⏭', 'Skip to next');
  skip.hidden = true;
  const stop = iconButton(doc, id('rfm-panel-stop'), 'rfm-ctrl rfm-panel-stop', '⏹', 'Stop music');
  const sharedCtrl = div('rfm-panel-shared-ctrl', 'rfm-panel-ctrl', [mute, skip, stop]);
  const prev = iconButton(doc, id('rfm-panel-prev'), 'rfm-ctrl rfm-panel-prev', '⏮', 'Previous');
  const playPause = iconButton(doc, id('rfm-panel-playpause'), 'rfm-ctrl rfm-panel-playpause', '▶', 'Play / Pause');
  const next = iconButton(doc, id('rfm-panel-next'), 'rfm-ctrl rfm-panel-next', '⏭', 'Next');
  const djStop = iconButton(doc, id('rfm-panel-dj-stop'), 'rfm-ctrl rfm-panel-dj-stop', '⏹', 'Stop DJ');
  const djCtrl = div('rfm-panel-dj-ctrl', 'rfm-panel-ctrl', [prev, playPause, next, djStop]);
  djCtrl.hidden = true;

  const upNextCount = span('mp-upnext-count', 'mp-upnext-count', '');
  const upNext = div('mp-upnext', 'mp-upnext');
  const upNextWrap = div('mp-upnext-wrap', 'mp-upnext-wrap', [div(null, 'mp-upnext-head', [span(null, 'mp-upnext-title', 'Up next'), upNextCount]), upNext]);

  const search = element(doc, 'input', {
    id: id('rfm-panel-search-input'), className: 'rfm-panel-search-input',
    attrs: { type: 'text', placeholder: 'Find a song, artist, vibe…', maxlength: '200', autocomplete: 'off' },
  });
  const searchClear = iconButton(doc, id('rfm-panel-search-clear'), 'rfm-icon-btn rfm-panel-search-clear', '✕', 'Clear search');
  searchClear.hidden = true;
  const searchBtn = iconButton(doc, id('rfm-panel-search-btn'), 'rfm-icon-btn rfm-panel-search-btn', '🔍', 'Search');
  const resultsLabel = span('rfm-panel-results-label', 'rfm-panel-results-label', 'Trending now');
  const count = span('rfm-panel-count', 'rfm-panel-count', '');
  const resultsHeader = div('rfm-panel-queue-header', 'rfm-panel-queue-header', [resultsLabel, count]);
  const results = div('rfm-panel-queue', 'rfm-panel-queue');

  root.replaceChildren(ambient, header, tabs, hero, sharedCtrl, djCtrl, upNextWrap,
    div(null, 'rfm-panel-search', [search, searchClear, searchBtn]), resultsHeader, results);
  return {
    root, header, pin, close, tabDj, tabRoom, ambient, vinylLabel, artwork, cover, eyebrow, title, sharer, sharedCtrl, mute, skip, stop,
    djCtrl, prev, playPause, next, djStop, upNextWrap, upNextCount, upNext, search, searchClear, searchBtn, resultsHeader, resultsLabel, count, results,
  };
}

export const spinner = (doc: Document): HTMLElement => element(doc, 'div', { className: 'rfm-spinner', attrs: { role: 'status', 'aria-label': 'Loading' } });

/** A picture from a checked address, lazy and not draggable; a placeholder without one, or once it fails to load. */
export function thumb(doc: Document, src: string, className: string): HTMLElement {
  const placeholder = (): HTMLElement => element(doc, 'span', { className: `${className} is-empty`, text: '♪' });
  if (!src) return placeholder();
  const img = element(doc, 'img', { className, attrs: { src, alt: '', loading: 'lazy', draggable: 'false' } });
  img.addEventListener('error', () => img.replaceWith(placeholder()), { once: true });
  return img;
}
