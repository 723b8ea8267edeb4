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

/** The web fonts load for print media, so they never block the first paint; then they apply. */
function switchFontsToAllMedia(doc: Document): void {
  const link = doc.querySelector<HTMLLinkElement>('link[href="css/webfonts.css"][media="print"]');
  if (!link) return;
  const useAll = (): void => { link.media = 'all'; };
  if (link.sheet) useAll();
  else link.addEventListener('load', useAll, { once: true });
}

export function setUpHead(doc: Document, win: Window): void {
  if (needsRoomStyles(new URLSearchParams(win.location.search).get('popout'))) addRoomStyles(doc);
  switchFontsToAllMedia(doc);
  win.__liteMode = true;
}
