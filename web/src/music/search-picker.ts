// The room's search picker: the server's search results for "/play" with words, one row each,
// "More results" and "Cancel". Titles, channels and thumbnails from the server go in as text or
// as a checked image address.
import { httpUrlOrNull } from '../util/urls';

export interface SearchResult {
  videoId: string;
  title: string | null;
  channel: string | null;
  thumbnail: string | null;
}

export interface PickerDeps {
  doc: Document;
  /** The room window's body the box is placed in. */
  body: HTMLElement;
  query: string;
  offset: number;
  results: SearchResult[];
  pick(result: SearchResult): void;
  more(nextOffset: number): void;
}

const PICKER = 'music-search-picker';

/** The results as the server sent them: entries with a video id. */
export function searchResultsOf(value: unknown): SearchResult[] {
  if (!Array.isArray(value)) return [];
  const text = (v: unknown): string | null => (typeof v === 'string' && v.trim() ? v : null);
  return value
    .filter((r): r is Record<string, unknown> => !!r && typeof r === 'object' && typeof r.videoId === 'string' && r.videoId !== '')
    .map((r) => ({ videoId: r.videoId as string, title: text(r.title), channel: text(r.channel), thumbnail: text(r.thumbnail) }));
}

export function removePicker(body: HTMLElement | null): void {
  body?.querySelector(`.${PICKER}`)?.remove();
}

function button(doc: Document, className: string, text: string, title?: string): HTMLButtonElement {
  const el = doc.createElement('button');
  el.type = 'button';
  el.className = className;
  el.textContent = text;
  if (title) {
    el.title = title;
    el.setAttribute('aria-label', title);
  }
  return el;
}

/** Replaces an older picker; without results there is none. */
export function showPicker(deps: PickerDeps): HTMLElement | null {
  const { doc, body, results, offset } = deps;
  removePicker(body);
  if (results.length === 0) return null;
  if (doc.defaultView?.getComputedStyle(body).position === 'static') body.style.position = 'relative';
  const box = doc.createElement('div');
  box.className = PICKER;
  const close = (): void => box.remove();

  const header = doc.createElement('div');
  header.className = `${PICKER}-header`;
  const heading = doc.createElement('span');
  heading.textContent = `🔍 Results for "${deps.query}"`;
  const cancelTop = button(doc, `${PICKER}-close`, '✕', 'Cancel');
  cancelTop.addEventListener('click', close);
  header.append(heading, cancelTop);

  const list = doc.createElement('div');
  list.className = `${PICKER}-list`;
  results.forEach((result, index) => {
    const row = doc.createElement('div');
    row.className = `${PICKER}-row`;
    const thumb = doc.createElement('span');
    thumb.className = `${PICKER}-thumb`;
    const src = httpUrlOrNull(result.thumbnail);
    if (src) {
      const img = doc.createElement('img');
      img.src = src;
      img.alt = '';
      img.loading = 'lazy';
      thumb.append(img);
    } else {
      thumb.textContent = '🎵';
    }
    const info = doc.createElement('span');
    info.className = `${PICKER}-info`;
    const title = doc.createElement('span');
    title.className = `${PICKER}-title`;
    title.textContent = result.title ?? `Result ${offset + index + 1}`;
    const channel = doc.createElement('span');
    channel.className = `${PICKER}-channel`;
    channel.textContent = result.channel ?? '';
    info.append(title, channel);
    const play = button(doc, `${PICKER}-play`, '▶', 'Play this');
    row.append(thumb, info, play);
    row.addEventListener('click', () => deps.pick(result));
    list.append(row);
  });

  const footer = doc.createElement('div');
  footer.className = `${PICKER}-footer`;
  const more = button(doc, `${PICKER}-more`, 'More results');
  more.addEventListener('click', () => deps.more(offset + results.length));
  const cancel = button(doc, `${PICKER}-cancel`, 'Cancel');
  cancel.addEventListener('click', close);
  footer.append(more, cancel);

  box.append(header, list, footer);
  body.append(box);
  return box;
}
