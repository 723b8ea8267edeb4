// The window's rich-text composers and chat fonts: made once, handed to the room and DM windows.
import { Composers } from '../../composer/composers';
import type { DmComposers } from '../../dms/dms';
import { topRoomZ } from '../../rooms/room-mounts';
import type { FeatureContext } from './context';

export function wireComposer(ctx: FeatureContext): Composers {
  const { doc, state } = ctx;
  const composers = new Composers({
    doc,
    storage: ctx.local,
    serverUrl: () => state.serverUrl,
    getFonts: () => ctx.api('GET', '/api/fonts'),
    socket: ctx.socket,
    notice: ctx.notice,
    topZ: () => topRoomZ(doc),
  });
  ctx.teardown.add(composers.listen());
  ctx.teardown.add(ctx.socket.onConnect(() => void composers.loadChatFonts()));
  return composers;
}

/** The composers as the DM windows use them. */
export function dmComposers(composers: Composers): DmComposers {
  return {
    attach: (code, toolbar, box) => composers.attach('dm', code, toolbar, box),
    detach: (code) => composers.detach('dm', code),
    editor: (toolbar, box) => composers.editor(toolbar, box),
    editorNodes: (text) => composers.editorNodes(text),
  };
}
