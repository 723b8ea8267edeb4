// A page with one room's conversation and nothing else around it: the real room chat and the
// real realtime client against the test server. The page query names the server, the token,
// the user and the room. Exposed on `window.roomChatPage` for the browser tests.
import { io } from 'socket.io-client';
import { shownRoom, type WindowState } from '../../../../web/src/app/window-state';
import { createConnectionView } from '../../../../web/src/net/connection-ui';
import { RealtimeClient } from '../../../../web/src/net/realtime';
import type { SocketFactory } from '../../../../web/src/net/socket-types';
import { startRoomChat } from '../../../../web/src/rooms/chat/start-room-chat';
import { catchUpShownRooms } from '../../../../web/src/rooms/room-catch-up';
import { NoticeCentre, NoticeStack } from '../../../../web/src/ui/notices';
import { systemClock } from '../../../../web/src/util/clock';
import { windowState } from '../../unit/support/window';

const query = new URLSearchParams(window.location.search);
const serverUrl = query.get('server')!;
const token = query.get('token')!;
const code = query.get('code') ?? 'lobby';
const user = JSON.parse(query.get('user') ?? '{}');

const FRAME_IDS = ['room-float-unread-dot', 'room-float-messages', 'room-float-reply-bar', 'room-float-reply-name',
  'room-float-reply-preview', 'room-float-whisper-bar', 'room-float-whisper-name', 'room-float-file-queue-bar', 'room-float-input'];
for (const id of FRAME_IDS) document.getElementById(id)!.id = `${id}-${code}`;

const state: WindowState = { ...windowState(''), serverUrl };
state.account.currentUser = user;
state.account.channels = [{ id: 1, code, name: code }];
const room = Object.assign(shownRoom(code), { visible: true, minimized: false, showTimestamps: true, scrollFrozen: false });
state.account.rooms.set(code, room);

const notices = new NoticeCentre();
new NoticeStack(document.getElementById('notice-stack'), systemClock, 10).bind(notices);
const notice = (message: string, kind: Parameters<NoticeCentre['post']>[1]) => notices.post(message, kind);
const realtime = new RealtimeClient({
  connection: state.connection,
  serverUrl: () => serverUrl,
  clock: systemClock,
  view: createConnectionView(document),
  loadLibrary: async () => io as unknown as SocketFactory,
  token: () => token,
  tabId: () => `tab-${user.id}`,
  notice,
  logoutExpired: () => {},
});
catchUpShownRooms(realtime.port, state);
/** What the confirm dialog answers; tests set it. */
let confirmAnswer = true;
const opened: string[] = [];
const { chat } = startRoomChat({
  doc: document,
  clock: systemClock,
  state,
  socket: realtime.port,
  rest: { serverUrl: () => serverUrl, token: () => token, fetch: (input, init) => fetch(input, init) },
  notice,
  dialog: async () => confirmAnswer,
  openImage: (url) => opened.push(url),
});

// The frame's part: send on Enter, the message menu on a right click, reactions on a click.
const input = document.getElementById(`room-float-input-${code}`)!;
input.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && !event.shiftKey) {
    event.preventDefault();
    chat.sendRoomMessage(code);
  }
});
input.addEventListener('input', () => input.classList.toggle('is-empty', (input.textContent ?? '') === ''));
input.addEventListener('paste', (event) => chat.pasteIntoInput(event, code));
const list = document.getElementById(`room-float-messages-${code}`)!;
list.addEventListener('contextmenu', (event) => {
  const message = (event.target as Element).closest<HTMLElement>('.message');
  if (!message) return;
  event.preventDefault();
  chat.openMessageMenu(event.clientX, event.clientY, message, code);
});
list.addEventListener('click', (event) => {
  const badge = (event.target as Element).closest<HTMLElement>('.reaction-badge');
  const message = badge?.closest<HTMLElement>('[data-msg-id]');
  if (badge && message) realtime.socket?.emit('toggle-reaction', { code, messageId: Number(message.dataset.msgId), emoji: badge.dataset.emoji });
});

Object.assign(window, {
  roomChatPage: {
    chat, state, room, realtime, notices, opened,
    setConfirm: (value: boolean) => { confirmAnswer = value; },
  },
});
void realtime.connect();
