// The home screen's bell, where the window's notifications are listed.

/** The bell is laid out on screen: its window lists notices behind it. */
export function bellOnScreen(doc: Document): boolean {
  const bell = doc.getElementById('home-notif-btn');
  return !!bell && bell.getClientRects().length > 0;
}
