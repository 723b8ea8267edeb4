// Keeping a message list at its end. Rows out of view stand in at an estimated height until they
// are drawn (content-visibility), so the end moves once the rows that come into view take their
// real height: the list is scrolled to the end again each frame until its height holds, unless the
// view was moved meanwhile.

/** Frames the list is kept at its end at most. */
const MAX_FRAMES = 12;

/** Lists being kept at their end → the frames left. */
const pinned = new WeakMap<HTMLElement, number>();

const atEnd = (list: HTMLElement): boolean => list.scrollHeight - list.clientHeight - list.scrollTop <= 1;

export function scrollToEnd(list: HTMLElement): void {
  list.scrollTop = list.scrollHeight;
  const win = list.ownerDocument.defaultView;
  const running = pinned.has(list);
  pinned.set(list, MAX_FRAMES);
  if (!win || running) return;
  // Scroll anchoring would move the view as rows above the anchor grow, which reads as a move by
  // the user here; while kept at the end, the list goes without it.
  const anchoring = list.style.overflowAnchor;
  list.style.overflowAnchor = 'none';
  let top = list.scrollTop;
  let height = list.scrollHeight;
  let steady = 0;
  const step = (): void => {
    const left = pinned.get(list) ?? 0;
    const moved = list.scrollTop !== top && !atEnd(list);
    steady = list.scrollHeight === height && atEnd(list) ? steady + 1 : 0;
    if (left <= 0 || moved || steady >= 2 || !list.isConnected) {
      pinned.delete(list);
      list.style.overflowAnchor = anchoring;
      return;
    }
    pinned.set(list, left - 1);
    height = list.scrollHeight;
    list.scrollTop = height;
    top = list.scrollTop;
    win.requestAnimationFrame(step);
  };
  win.requestAnimationFrame(step);
}
