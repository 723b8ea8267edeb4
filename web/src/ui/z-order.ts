// The stacking order of the in-page windows and what opens over them, lowest first. Windows stack
// upwards from their floor; a menu or overlay counts from the highest window it belongs to.

/** Marks an in-page window that a dialog opens above (the room windows). */
export const STACKED_WINDOW_ATTR = 'data-stacked-window';

/** DM windows stack from here. */
export const DM_Z_FLOOR = 9_000_009;
/** Room windows stack from here, above every DM window. */
export const ROOM_Z_FLOOR = 10_000_009;
/** The confirm and prompt dialog: never below the room windows' floor. */
export const DIALOG_Z_FLOOR = ROOM_Z_FLOOR;
/** The gift menu: never below this, whatever the DM windows' height. */
export const GIFT_MENU_Z_FLOOR = 10_200_004;

/** A DM window's menus, over the highest DM window. */
export const DM_MENU_ABOVE = 100;
/** The image viewer, over the highest room window. */
export const LIGHTBOX_ABOVE = 200;
/** A message's or an image's menu, over the highest room window and the image viewer. */
export const MESSAGE_MENU_ABOVE = 300;
/** The quick reactions, over a message's menu. */
export const QUICK_REACTIONS_ABOVE = 310;
/** A dialog, over the highest room window and any other visible modal. */
export const DIALOG_ABOVE = 1000;
