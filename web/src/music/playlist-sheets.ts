// The playlists' dialogs inside the music panel: the save sheet, the name dialog and the delete
// confirmation. One sheet at a time; names and titles go in as text.
import { element } from '../ui/element';
import type { Playlist, PlaylistSummary } from './playlists-api';
import { pluralCount, thumbnailUrl, uniqueName, type PlaylistTrack } from './panel-rules';
import { thumb } from './panel-view';

export const NAME_MAX = 80;
const DEFAULT_NAME = 'My playlist';

export interface SheetHost {
  doc: Document;
  panel: HTMLElement;
  defaultName(): string;
  cachedList(): PlaylistSummary[] | null;
  loadList(): Promise<PlaylistSummary[]>;
  /** Saves and flashes; resolves false on failure. */
  save(target: { mode: 'new'; name: string } | { mode: 'replace' | 'append'; playlist: PlaylistSummary }, tracks: PlaylistTrack[]): Promise<boolean>;
  schedule(fn: () => void, ms: number): void;
}

export interface Sheet {
  el: HTMLElement;
  close(): void;
}

let open: Sheet | null = null;

export const openSheetOf = (): Sheet | null => open;

/** `openSheet`: replaces another; the backdrop or a close button closes it. */
export function openSheet(doc: Document, panel: HTMLElement, title: string, body: Node[]): Sheet {
  open?.close();
  const closeBtn = element(doc, 'button', { className: 'mpl-sheet-close', text: '✕', attrs: { type: 'button', title: 'Close', 'aria-label': 'Close' } });
  const card = element(doc, 'div', { className: 'mpl-sheet-card', attrs: { role: 'dialog', 'aria-label': title } },
    [element(doc, 'div', { className: 'mpl-sheet-head' }, [element(doc, 'span', { className: 'mpl-sheet-title', text: title }), closeBtn]), ...body]);
  const el = element(doc, 'div', { className: 'mpl-sheet' }, [card]);
  const sheet: Sheet = {
    el,
    close() {
      el.remove();
      if (open === sheet) open = null;
    },
  };
  el.addEventListener('mousedown', (event) => {
    if (event.target === el) sheet.close();
  });
  closeBtn.addEventListener('click', () => sheet.close());
  panel.append(el);
  open = sheet;
  return sheet;
}

export const button = (doc: Document, className: string, text: string, title?: string): HTMLButtonElement =>
  element(doc, 'button', { className, text, attrs: title ? { type: 'button', title } : { type: 'button' } });

/** `coverHtml`: a 2 × 2 mosaic from four pictures, else the first, else a note. */
export function cover(doc: Document, covers: unknown[]): HTMLElement {
  const pictures = covers.map((c) => thumbnailUrl(c)).filter(Boolean);
  const box = element(doc, 'span', { className: `mpl-cover${pictures.length >= 4 ? ' mpl-cover--grid' : ''}` });
  if (pictures.length >= 4) box.append(...pictures.slice(0, 4).map((src) => thumb(doc, src, 'mpl-cover-img')));
  else if (pictures.length) box.append(thumb(doc, pictures[0]!, 'mpl-cover-img'));
  else box.textContent = '♪';
  return box;
}

function nameField(doc: Document, value: string, placeholder: string): HTMLInputElement {
  const input = element(doc, 'input', { className: 'mpl-name-input', attrs: { type: 'text', maxlength: String(NAME_MAX), placeholder } });
  input.value = value;
  return input;
}

/** `defaultPlaylistName`: the host's, else "My playlist", cut to 70 and made unique. */
const suggested = (host: SheetHost, list: PlaylistSummary[] | null): string =>
  uniqueName((host.defaultName() || DEFAULT_NAME).slice(0, 70), (list ?? []).map((p) => p.name));

/** `openSaveSheet`: a new playlist by name, or added to (or replacing) one of the list. */
export function openSaveSheet(host: SheetHost, tracks: PlaylistTrack[], title: string): Sheet | null {
  const { doc } = host;
  if (tracks.length === 0) return null;
  const input = nameField(doc, suggested(host, host.cachedList()), 'New playlist name');
  let edited = false;
  input.addEventListener('input', () => { edited = true; });
  const saveBtn = button(doc, 'mpl-btn mpl-btn--primary mpl-save-new', 'Save');
  const rows = element(doc, 'div', { className: 'mpl-sheet-list' });
  const several = tracks.length > 1;
  const sheet = openSheet(doc, host.panel, title, [
    element(doc, 'div', { className: 'mpl-sheet-sub', text: pluralCount(tracks.length, 'track') }),
    element(doc, 'div', { className: 'mpl-sheet-row' }, [input, saveBtn]),
    element(doc, 'div', { className: 'mpl-sheet-label', text: several ? 'Or update a playlist' : 'Or add to a playlist' }),
    rows,
  ]);
  const buttons = (): HTMLButtonElement[] => [...sheet.el.querySelectorAll<HTMLButtonElement>('button:not(.mpl-sheet-close)')];
  const run = async (target: Parameters<SheetHost['save']>[0]): Promise<void> => {
    for (const b of buttons()) b.disabled = true;
    if (await host.save(target, tracks)) sheet.close();
    else for (const b of buttons()) b.disabled = false;
  };
  const saveNew = (): void => {
    const name = input.value.trim();
    if (!name) {
      input.focus();
      return;
    }
    void run({ mode: 'new', name });
  };
  saveBtn.addEventListener('click', saveNew);
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') saveNew();
  });
  const fill = (list: PlaylistSummary[]): void => {
    if (!edited) input.value = suggested(host, list);
    if (list.length === 0) {
      rows.replaceChildren(element(doc, 'div', { className: 'mpl-empty', text: 'No playlists yet — name one above.' }));
      return;
    }
    rows.replaceChildren(...list.map((playlist) => {
      const add = button(doc, 'mpl-btn mpl-add-to', 'Add');
      add.addEventListener('click', () => void run({ mode: 'append', playlist }));
      const row = element(doc, 'div', { className: 'mpl-pick-row' }, [
        cover(doc, playlist.covers),
        element(doc, 'span', { className: 'mpl-pick-name', text: playlist.name }),
        element(doc, 'span', { className: 'mpl-pick-count', text: pluralCount(playlist.count, 'track') }),
        add,
      ]);
      if (several && playlist.count > 0) {
        const replace = button(doc, 'mpl-btn mpl-replace', 'Replace', 'Replace its tracks with these');
        let armed = false;
        replace.addEventListener('click', () => {
          if (!armed) {
            armed = true;
            replace.classList.add('is-danger');
            replace.textContent = `Replace ${pluralCount(playlist.count, 'track')}?`;
            return;
          }
          void run({ mode: 'replace', playlist });
        });
        row.append(replace);
      }
      return row;
    }));
  };
  const cached = host.cachedList();
  if (cached) fill(cached);
  host.loadList().then((list) => {
    if (openSheetOf() === sheet) fill(list);
  }, (error: Error) => {
    if (openSheetOf() === sheet) rows.replaceChildren(element(doc, 'div', { className: 'mpl-error', text: error.message }));
  });
  host.schedule(() => {
    input.focus();
    input.select();
  }, 30);
  return sheet;
}

/** `openNameDialog`: "New playlist" or "Rename playlist"; the action resolves false on failure. */
export function openNameDialog(host: SheetHost, title: string, okText: string, current: string | null, act: (name: string) => Promise<boolean>): Sheet {
  const { doc } = host;
  const list = host.cachedList();
  const input = nameField(doc, current ?? (list ? uniqueName(DEFAULT_NAME, list.map((p) => p.name)) : DEFAULT_NAME), 'Playlist name');
  const cancel = button(doc, 'mpl-btn mpl-cancel', 'Cancel');
  const ok = button(doc, 'mpl-btn mpl-btn--primary mpl-ok', okText);
  const sheet = openSheet(doc, host.panel, title, [input, element(doc, 'div', { className: 'mpl-sheet-actions' }, [cancel, ok])]);
  cancel.addEventListener('click', () => sheet.close());
  const submit = async (): Promise<void> => {
    const name = input.value.trim();
    if (!name) {
      input.focus();
      return;
    }
    if (name === current) {
      sheet.close();
      return;
    }
    ok.disabled = true;
    if (await act(name)) sheet.close();
    else ok.disabled = false;
  };
  ok.addEventListener('click', () => void submit());
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') void submit();
  });
  host.schedule(() => {
    input.focus();
    input.select();
  }, 30);
  return sheet;
}

/** `confirmDeletePlaylist`. */
export function openDeleteSheet(host: SheetHost, playlist: Pick<Playlist, 'name'> & { count: number }, act: () => Promise<boolean>): Sheet {
  const { doc } = host;
  const cancel = button(doc, 'mpl-btn mpl-cancel', 'Cancel');
  const del = button(doc, 'mpl-btn mpl-btn--danger mpl-delete', 'Delete');
  const sheet = openSheet(doc, host.panel, 'Delete playlist', [
    element(doc, 'p', { className: 'mpl-sheet-text' }, ['Delete ', element(doc, 'b', { text: playlist.name }), ` and its ${pluralCount(playlist.count, 'track')}? This can't be undone.`]),
    element(doc, 'div', { className: 'mpl-sheet-actions' }, [cancel, del]),
  ]);
  cancel.addEventListener('click', () => sheet.close());
  del.addEventListener('click', () => {
    del.disabled = true;
    void act().then((done) => {
      if (done) sheet.close();
      else del.disabled = false;
    });
  });
  return sheet;
}
