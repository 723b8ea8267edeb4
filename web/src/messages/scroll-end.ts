// Keeping a message list at its end. Rows out of view stand in at an estimated height until they
// are drawn (content-visibility), so the end moves once the rows that come into view take their
// real height: the list is scrolled to the end again each frame until its height holds, unless the
// view was moved meanwhile.

/** Frames the list is kept at its end at most. */
const MAX_FRAMES = 12;

interface Pin {
  /** Frames left. */
  left: number;
  /** Where the list was put last: any other place (not at the end) is the user's. */
  top: number;
}

/** Lists being kept at their end. */
const pins = new WeakMap<HTMLElement, Pin>();

const atEnd = (list: HTMLElement): boolean => list.scrollHeight - list.clientHeight - list.scrollTop <= 1;

export function scrollToEnd(list: HTMLElement): void {
  list.scrollTop = list.scrollHeight;
  const win = list.ownerDocument.defaultView;
  const running = pins.get(list);
  if (running) {
    running.left = MAX_FRAMES;
    running.top = list.scrollTop;
  }
  if (!win || running) return;
  const pin: Pin = { left: MAX_FRAMES, top: list.scrollTop };
  pins.set(list, pin);
  // Scroll anchoring would move the view as rows above the anchor grow, which reads as a move by
  // the user here; while kept at the end, the list goes without it.
  const anchoring = list.style.overflowAnchor;
  list.style.overflowAnchor = 'none';
  let height = list.scrollHeight;
  let steady = 0;
  const step = (): void => {
    const moved = list.scrollTop !== pin.top && !atEnd(list);
    steady = list.scrollHeight === height && atEnd(list) ? steady + 1 : 0;
    if (pin.left <= 0 || moved || steady >= 2 || !list.isConnected) {
      pins.delete(list);
      list.style.overflowAnchor = anchoring;
      return;
    }
    pin.left--;
    height = list.scrollHeight;
    list.scrollTop = height;
    pin.top = list.scrollTop;
    win.requestAnimationFrame(step);
  };
  win.requestAnimationFrame(step);
}
