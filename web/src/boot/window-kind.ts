// Which window this page is, read once from its query. Every main and pop-out window loads the
// same page; these flags decide which view it renders.

/** The 24 pop-out kinds, as carried in the `popout` query parameter. */
export const WINDOW_KINDS = [
  'dm', 'room', 'rooms', 'roominvite', 'connections', 'addfriend', 'leaderboard', 'wallet',
  'settings', 'editprofile', 'profile', 'services', 'gift', 'members', 'subscriptions',
  'auditlogs', 'cam', 'screen', 'karaoke', 'music', 'ntt', 'trivia', 'viewers', 'dmcall',
] as const;

export interface WindowKindFlags {
  /** The `popout` parameter as given, or null for the main window's page. */
  windowKind: string | null;
  /** The `code` parameter: a conversation or room code, a user id for "profile", or "self". */
  windowCode: string | null;
  isPopout: boolean;
  isToolWindow: boolean;
}

/** Tool windows whatever their code. */
const TOOLS_WITHOUT_CODE = new Set([
  'rooms', 'connections', 'addfriend', 'leaderboard', 'wallet', 'settings', 'editprofile',
  'members', 'subscriptions', 'auditlogs', 'services', 'gift',
]);

/** Companion windows of a room: they need the room's code. */
const ROOM_COMPANIONS = new Set(['karaoke', 'viewers', 'music', 'ntt', 'trivia']);

function toolWindow(kind: string | null, code: string, query: URLSearchParams): boolean {
  if (kind === null) return false;
  if (TOOLS_WITHOUT_CODE.has(kind)) return true;
  switch (kind) {
    case 'roominvite': {
      const mode = query.get('mode');
      return mode === 'invite' || mode === 'ping';
    }
    case 'profile':
    case 'dmcall':
      return code !== '';
    default:
      return false;
  }
}

/**
 * The kind flags of a page query. A kind whose required parameters are missing, or an unknown
 * kind, runs as the main window: `isPopout` and `isToolWindow` are then both false.
 */
export function readWindowKind(search: string | URLSearchParams): WindowKindFlags {
  const query = typeof search === 'string' ? new URLSearchParams(search) : search;
  const windowKind = query.get('popout');
  const windowCode = query.get('code');
  const code = windowCode ?? '';
  const isToolWindow = toolWindow(windowKind, code, query);
  let isPopout = isToolWindow;
  if (!isPopout && code !== '') {
    if (windowKind === 'dm' || windowKind === 'room') isPopout = true;
    else if (windowKind === 'cam' || windowKind === 'screen') isPopout = !!query.get('targetUserId');
    else if (windowKind !== null && ROOM_COMPANIONS.has(windowKind)) isPopout = true;
  }
  return { windowKind, windowCode, isPopout, isToolWindow };
}

/** The label of the one main window. */
export const MAIN_WINDOW_LABEL = 'main';

/**
 * A page whose window is not the main one and whose query is no well-formed pop-out: it must not
 * run as a second main window. Without a shell window (a plain browser) there is no label to ask.
 */
export function isStrayWindow(label: string | null, flags: Pick<WindowKindFlags, 'isPopout'>): boolean {
  return label !== null && label !== MAIN_WINDOW_LABEL && !flags.isPopout;
}
