// Sign-out in a page that shows rooms: nothing of the account's rooms is left behind.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { shownRoom } from '../../../web/src/app/window-state.ts';
import { WindowFlags } from '../../../web/src/chrome/window-flags.ts';
import { createImageMenu } from '../../../web/src/messages/image-menu.ts';
import { createLightbox } from '../../../web/src/messages/lightbox.ts';
import { silentRoomChat } from '../../../web/src/rooms/chat/room-chat.ts';
import { setUpRooms } from '../../../web/src/rooms/setup.ts';
import { createBridge } from '../../../web/src/shell/bridge.ts';
import { realtimeWindow } from './support/window.ts';

test('sign-out removes every room window with its voice, data, chat and the open image viewer', async () => {
  const window = new Window({ url: 'http://127.0.0.1/' });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = '<div id="room-float-modal"><div id="room-float-messages"></div></div>';
  const w = realtimeWindow();
  const chatCalls: string[] = [];
  const chat = { ...silentRoomChat(), dropAll: () => void chatCalls.push('dropAll') };
  const rooms = setUpRooms({
    doc, clock: w.clock, state: w.state, realtime: w.client, socket: w.client.port, bridge: createBridge(null),
    flags: new WindowFlags(createBridge(null), doc.documentElement), chat, events: w.events, local: null,
    popouts: { openRoomsWindow: async () => {}, openServices: async () => {} },
    notice: () => {}, showMainWindow: () => {},
  });
  const left: unknown[] = [];
  w.events.on('leaveVoice', (payload) => void left.push(payload));
  for (const code of ['lobby', 'quiet']) {
    w.state.account.rooms.set(code, { ...shownRoom(code), visible: true, inVoice: code === 'lobby' });
    rooms.windows.initRoomWindow(code);
    rooms.windows.data.of(code).members = [{ id: 2, username: 'bob' }];
  }
  const frame = doc.getElementById('room-float-modal-lobby')!;
  const lightbox = createLightbox({ doc, shrink: async () => null });
  lightbox.open('https://a.test/cat.png');
  const menu = createImageMenu({ doc, shell: createBridge(null), notice: () => {} });
  menu.show(new window.MouseEvent('contextmenu') as unknown as MouseEvent, 'https://a.test/cat.png');

  w.events.emit('signedOut');
  assert.equal(frame.isConnected, false);
  assert.equal(doc.getElementById('room-float-modal-quiet'), null);
  assert.deepEqual(left, [{ code: 'lobby', silent: true }]);
  assert.deepEqual(rooms.windows.data.of('lobby').members, []);
  assert.deepEqual(chatCalls, ['dropAll']);
  assert.deepEqual([lightbox.source, menu.element], [null, null]);
  // Signed in again, the room gets a new frame, wired afresh.
  assert.notEqual(rooms.windows.initRoomWindow('lobby'), frame);
  rooms.dispose();
});
