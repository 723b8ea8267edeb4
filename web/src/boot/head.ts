// What the page's head sets up before the body exists. It runs as a packaged script rather than
// inline, so the pages carry no inline script.

/** Windows that can show a room load the voice and music styles. */
const ROOM_VIEW_KINDS = new Set(['room', 'dm', 'cam', 'screen', 'karaoke', 'viewers']);

export function needsRoomStyles(kind: string | null): boolean {
  return !kind || ROOM_VIEW_KINDS.has(kind);
}

/** Inserts the voice and music style sheets before css/native, where the cascade expects them. */
function addRoomStyles(doc: Document): void {
  const before = doc.querySelector('link[rel="stylesheet"][href="css/native.css"]');
  for (const name of ['voice', 'music']) {
    const link = doc.createElement('link');
    link.rel = 'stylesheet';
    link.href = `css/${name}.css`;
    doc.head.insertBefore(link, before);
  }
}

/**
 * Loads css/views (everything past the sign-in card) where the cascade expects it, before
 * css/style, once per page; resolves when it has loaded or failed. Inserted while the head is
 * parsed, it holds the first paint back like the sheets written in the page. Whether it has
 * settled is kept on the link itself, which both the head's script and the application script
 * (bundles of their own) ask.
 */
export function addViewStyles(doc: Document): Promise<void> {
  let link = doc.querySelector<HTMLLinkElement>('link[rel="stylesheet"][href="css/views.css"]');
  if (!link) {
    link = doc.createElement('link');
    link.rel = 'stylesheet';
    link.href = 'css/views.css';
    const settle = (): void => { link?.setAttribute('data-settled', ''); };
    link.addEventListener('load', settle, { once: true });
    link.addEventListener('error', settle, { once: true });
    doc.head.insertBefore(link, doc.querySelector('link[rel="stylesheet"][href="css/style.css"]'));
  }
  if (link.hasAttribute('data-settled')) return Promise.resolve();
  const pending = link;
  return new Promise((resolve) => {
    pending.addEventListener('load', () => resolve(), { once: true });
    pending.addEventListener('error', () => resolve(), { once: true });
  });
}

/** The web fonts load for print media, so they never block the first paint; then they apply. */
function switchFontsToAllMedia(doc: Document): void {
  const link = doc.querySelector<HTMLLinkElement>('link[href="css/webfonts.css"][media="print"]');
  if (!link) return;
  const useAll = (): void => { link.media = 'all'; };
  if (link.sheet) useAll();
  else link.addEventListener('load', useAll, { once: true });
}

export function setUpHead(doc: Document, win: Window): void {
  const popout = new URLSearchParams(win.location.search).get('popout');
  // A pop-out shows a view at once; the main window's first screen is the sign-in card, which
  // css/style alone draws, so it loads the views once that is on show.
  if (popout) void addViewStyles(doc);
  if (needsRoomStyles(popout)) addRoomStyles(doc);
  switchFontsToAllMedia(doc);
  win.__liteMode = true;
}
