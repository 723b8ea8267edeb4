// Style sheets that the chat server publishes as themes. A sheet is only ever loaded from the chat
// server's own origin, and only under a plain file name.
import { element } from '../ui/element';
import { storageGet, storageSet } from '../util/storage';

const STORED_KEY = 'jorvo_native_theme';
const LINK_ID = 'velmorin-server-theme';
const FILE_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]{0,120}\.css$/;

export interface ServerTheme {
  file: string;
  name: string;
  author: string;
}

/** A file name that can only name a sheet directly under /themes/. */
export function isThemeFileName(file: unknown): file is string {
  return typeof file === 'string' && FILE_NAME.test(file) && !file.includes('..');
}

/** The sheet's address on the chat server, or null when it would lead anywhere else. */
export function themeSheetUrl(serverUrl: string, file: unknown, now: number): string | null {
  if (!isThemeFileName(file)) return null;
  try {
    const base = new URL(serverUrl);
    if (base.protocol !== 'http:' && base.protocol !== 'https:') return null;
    const url = new URL(`/themes/${encodeURIComponent(file)}`, base);
    if (url.origin !== base.origin) return null;
    url.searchParams.set('_', String(now));
    return url.href;
  } catch {
    // Not a URL: no sheet.
    return null;
  }
}

/** The usable entries of a `/api/themes` answer, or null when it is not a list. */
export function themesFrom(payload: unknown): ServerTheme[] | null {
  if (!Array.isArray(payload)) return null;
  return payload.flatMap((entry) => {
    const theme = entry as { file?: unknown; name?: unknown; author?: unknown } | null;
    if (!theme || !isThemeFileName(theme.file)) return [];
    return [{ file: theme.file, name: typeof theme.name === 'string' ? theme.name : '', author: typeof theme.author === 'string' ? theme.author : '' }];
  });
}

export function storedServerTheme(): string {
  const file = storageGet(STORED_KEY) ?? '';
  return isThemeFileName(file) ? file : '';
}

/** Switches the added sheet to `file` (none when empty) and stores the choice. */
export function applyServerTheme(doc: Document, serverUrl: string, file: string, now: number): void {
  doc.getElementById(LINK_ID)?.remove();
  const href = file ? themeSheetUrl(serverUrl, file, now) : null;
  if (href) doc.head.append(element(doc, 'link', { attrs: { id: LINK_ID, rel: 'stylesheet', href } }));
  storageSet(STORED_KEY, href ? file : '');
}

export interface ThemeListDeps {
  doc: Document;
  serverUrl(): string;
  now(): number;
  load(): Promise<unknown>;
}

/** The Settings view's list of server themes with its Refresh button. */
export function buildThemeList(deps: ThemeListDeps): HTMLElement {
  const { doc } = deps;
  const list = element(doc, 'div', { className: 'plugin-list', attrs: { id: 'theme-list' } });
  const refresh = element(doc, 'button', { className: 'btn', text: 'Refresh', attrs: { id: 'theme-refresh-btn', type: 'button' } });
  const message = (text: string): void => list.replaceChildren(element(doc, 'p', { className: 'plugin-empty', text }));

  async function reload(): Promise<void> {
    let themes: ServerTheme[] | null;
    try {
      themes = themesFrom(await deps.load());
    } catch {
      message('Failed to load themes.');
      return;
    }
    if (!themes || themes.length === 0) {
      message('No custom themes installed.');
      return;
    }
    const active = storedServerTheme();
    list.replaceChildren(...themes.map((theme) => {
      const on = theme.file === active;
      const button = element(doc, 'button', {
        className: on ? 'theme-apply-btn btn-accent' : 'theme-apply-btn',
        text: on ? 'Active' : 'Apply',
        attrs: { type: 'button', 'data-file': theme.file },
      });
      button.addEventListener('click', () => {
        applyServerTheme(doc, deps.serverUrl(), on ? '' : theme.file, deps.now());
        void reload();
      });
      return element(doc, 'div', { className: 'plugin-item' }, [
        element(doc, 'span', { className: 'plugin-name', text: theme.name || theme.file }),
        theme.author ? element(doc, 'span', { className: 'plugin-author', text: `by ${theme.author}` }) : null,
        button,
      ]);
    }));
  }

  refresh.addEventListener('click', () => void reload());
  void reload();
  return element(doc, 'div', { className: 'theme-list-wrap' }, [refresh, list]);
}
