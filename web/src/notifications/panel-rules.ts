// Where the notification panel drops down.

export interface PanelSpot {
  left: number;
  top: number;
  /** The caret's distance from the panel's left edge: the bell's centre. */
  caretX: number;
  /** The most height that keeps the panel 8 px above the window's bottom (never below 120 px). */
  maxHeight: number;
}

/** Under the bell at its left edge, kept 8 px inside the window's edges, 10 px below the bell. */
export function panelSpot(bell: { left: number; bottom: number; width: number }, panelWidth: number, view: { width: number; height: number }): PanelSpot {
  const left = Math.max(8, Math.min(bell.left, view.width - panelWidth - 8));
  const top = bell.bottom + 10;
  return { left, top, caretX: bell.left + bell.width / 2 - left, maxHeight: Math.max(120, view.height - top - 8) };
}
