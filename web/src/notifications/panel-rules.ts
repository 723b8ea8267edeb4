// Where the notification panel drops down.

export interface PanelSpot {
  left: number;
  top: number;
  /** The caret's distance from the panel's left edge: the bell's centre. */
  caretX: number;
}

/** Under the bell at its left edge, kept 8 px inside both window edges, 10 px below the bell. */
export function panelSpot(bell: { left: number; bottom: number; width: number }, panelWidth: number, windowWidth: number): PanelSpot {
  const left = Math.max(8, Math.min(bell.left, windowWidth - panelWidth - 8));
  return { left, top: bell.bottom + 10, caretX: bell.left + bell.width / 2 - left };
}
