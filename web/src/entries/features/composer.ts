// The window's rich-text composers and chat fonts: made once, handed to the room and DM windows.
import { Composers } from '../../composer/composers';
import type { DmComposers } from '../../dms/dms';
import { ROOM_Z_FLOOR } from '../../ui/z-order';
import type { FeatureContext } from './context';

/** The stacking order of the highest room window on the page. */
function topRoomZ(doc: Document): number {
  let top = ROOM_Z_FLOOR;
  for (const el of doc.querySelectorAll<HTMLElement>('[id^="room-float-modal-"]')) top = Math.max(top, Number(el.style.zIndex) || 0);
  return top;
}

export function wireComposer(ctx: FeatureContext): Composers {
  const { doc, realtime, state } = ctx;
  const composers = new Composers({
    doc,
    storage: ctx.local,
    serverUrl: () => state.serverUrl,
    getFonts: () => ctx.api('GET', '/api/fonts'),
    emit: (event, payload) => realtime.emit(...([event, payload] as Parameters<typeof realtime.emit>)),
    addSocketHandler: (event, handler) => realtime.addSocketHandler(event, handler),
    notice: ctx.notice,
    topZ: () => topRoomZ(doc),
  });
  ctx.teardown.add(composers.listen());
  ctx.teardown.add(realtime.onConnect(() => void composers.loadChatFonts()));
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
