// Where the action menu and its submenus sit, kept inside the window.
const EDGE = 8;
const SUBMENU_MIN_WIDTH = 180;
const SUBMENU_UNKNOWN_HEIGHT = 240;
const SUBMENU_MAX_HEIGHT = 280;

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** At the pointer; a side that would pass the window's edge is pulled back to 8 px inside it. */
export function menuPosition(x: number, y: number, width: number, height: number, viewWidth: number, viewHeight: number): { left: number; top: number } {
  return {
    left: x + width > viewWidth ? Math.max(EDGE, viewWidth - width - EDGE) : x,
    top: y + height > viewHeight ? Math.max(EDGE, viewHeight - height - EDGE) : y,
  };
}

/**
 * Right of the trigger, or left of it when the submenu would pass the right edge; level with the
 * trigger's top, or with its bottom when the submenu would pass the bottom. Offsets are from the
 * trigger's own box, as the submenu is placed inside the trigger's wrapper.
 */
export function submenuSide(trigger: Box, width: number, height: number, viewWidth: number, viewHeight: number): { left: boolean; up: boolean } {
  const w = Math.max(width, SUBMENU_MIN_WIDTH);
  const h = Math.min(height > 0 ? height : SUBMENU_UNKNOWN_HEIGHT, SUBMENU_MAX_HEIGHT);
  return { left: trigger.left + trigger.width + w > viewWidth, up: trigger.top + h > viewHeight };
}
