// What the page's head sets up before the body exists. It runs as a packaged script rather than
// inline, so the pages carry no inline script.

/** Windows that can show a room load the voice and music styles. */
const ROOM_VIEW_KINDS = new Set(['room', 'dm', 'cam', 'screen', 'karaoke', 'viewers']);

export function needsRoomStyles(kind: string | null): boolean {
  return !kind || ROOM_VIEW_KINDS.has(kind);
}

const sheetLink = (name: string): string => `link[rel="stylesheet"][href="css/${name}.css"]`;

/** Calls `settled` once the link has loaded or failed. */
function onSettled(link: HTMLLinkElement, settled: () => void): void {
  link.addEventListener('load', () => settled(), { once: true });
  link.addEventListener('error', () => settled(), { once: true });
}

/**
 * Inserts css/<name> before css/<before>, where the cascade expects it; `settled` is listening
 * before the link is in the page, which may settle it at once.
 */
function insertSheet(doc: Document, name: string, before: string, settled?: (link: HTMLLinkElement) => void): HTMLLinkElement {
  const link = doc.createElement('link');
  link.rel = 'stylesheet';
  link.href = `css/${name}.css`;
  if (settled) onSettled(link, () => settled(link));
  doc.head.insertBefore(link, doc.querySelector(sheetLink(before)));
  return link;
}

/** The voice and music style sheets, before css/native. */
function addRoomStyles(doc: Document): void {
  for (const name of ['voice', 'music']) insertSheet(doc, name, 'native');
}

/**
 * Loads css/views (everything past the sign-in card) where the cascade expects it, before
 * css/style, once per page; resolves when it has loaded or failed. Inserted while the head is
 * parsed, it holds the first paint back like the sheets written in the page. Whether it has
 * settled is kept on the link itself, which both the head's script and the application script
 * (bundles of their own) ask.
 */
export function addViewStyles(doc: Document): Promise<void> {
  let link = doc.querySelector<HTMLLinkElement>(sheetLink('views'));
  link ??= insertSheet(doc, 'views', 'style', (inserted) => inserted.setAttribute('data-settled', ''));
  if (link.hasAttribute('data-settled')) return Promise.resolve();
  const pending = link;
  return new Promise((resolve) => onSettled(pending, resolve));
}

/** The web fonts load for print media, so they never block the first paint; then they apply. */
function switchFontsToAllMedia(doc: Document): void {
  const link = doc.querySelector<HTMLLinkElement>('link[href="css/webfonts.css"][media="print"]');
  if (!link) return;
  const useAll = (): void => { link.media = 'all'; };
  if (link.sheet) useAll();
  else link.addEventListener('load', useAll, { once: true });
}

/** Pop-outs that open on a message composer. */
const COMPOSER_KINDS = new Set(['room', 'dm']);

/**
 * The composer's font button is drawn in Great Vibes, a large face the engine loads only once
 * something draws with it: a window that opens on a composer asks for it with the page, so the
 * button is not redrawn in it after the messages have shown.
 */
export function loadComposerFace(doc: Document, kind: string | null): void {
  const fonts = (doc as Partial<Pick<Document, 'fonts'>>).fonts;
  if (!kind || !COMPOSER_KINDS.has(kind) || typeof fonts?.load !== 'function') return;
  fonts.load("1em 'Great Vibes'").catch(() => undefined); // the button keeps the fallback then
}

export function setUpHead(doc: Document, win: Window): void {
  const popout = new URLSearchParams(win.location.search).get('popout');
  // A pop-out shows a view at once; the main window's first screen is the sign-in card, which
  // css/style alone draws, so it loads the views once that is on show.
  if (popout) void addViewStyles(doc);
  if (needsRoomStyles(popout)) addRoomStyles(doc);
  switchFontsToAllMedia(doc);
  loadComposerFace(doc, popout);
  win.__liteMode = true;
}
