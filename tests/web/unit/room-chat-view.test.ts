// The room chat over a room window's elements: history, catch-up and live lines without
// repeats, the 120 cap, sending (whispered files, replies, commands, announcements), the
// message menu, edits that wait for the server, announcements and system lines.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Window } from 'happy-dom';
import { createRoomChat } from '../../../web/src/rooms/chat/create-room-chat.ts';
import type { ChatRoomState, RoomChatDeps } from '../../../web/src/rooms/chat/room-chat-deps.ts';
import { editableInput } from '../../../web/src/rooms/chat/chat-input.ts';
import type { Message, User } from '../../../web/src/net/records.ts';
import { FakeClock, settle } from './support/fake-clock.ts';
import { fakePort } from './support/fake-socket.ts';

const CODE = 'lobby';
const T0 = Date.UTC(2026, 0, 5, 12, 0);
const msg = (id: number, extra: Partial<Message> = {}): Message =>
  ({ id, user_id: 2, username: 'bob', content: `m${id}`, created_at: new Date(T0 + id * 1000).toISOString(), ...extra });

const FRAME = `
<div id="room-float-unread-dot-${CODE}" style="display:none"></div>
<div id="room-float-messages-${CODE}"></div>
<div id="room-float-reply-bar-${CODE}" style="display:none"><span id="room-float-reply-name-${CODE}"></span><span id="room-float-reply-preview-${CODE}"></span></div>
<div id="room-float-whisper-bar-${CODE}" style="display:none"><span id="room-float-whisper-name-${CODE}"></span></div>
<div id="room-float-file-queue-bar-${CODE}" style="display:none"></div>
<div id="room-float-input-${CODE}" contenteditable="true" class="is-empty" data-placeholder="Message…"></div>`;

type Ack = (answer: unknown) => void;

function setUp({ user = { id: 7, username: 'demo' } as User, room = {} as Partial<ChatRoomState>, font = null as string | null } = {}) {
  const window = new Window({ url: 'http://127.0.0.1/', width: 1000, height: 700 });
  const doc = window.document as unknown as Document;
  doc.body.innerHTML = FRAME;
  const clock = new FakeClock();
  const sent: Array<[string, unknown]> = [];
  /** Answers for acknowledged events, by event name. */
  const answers = new Map<string, unknown>();
  const socket = {
    connected: true,
    emit(event: string, payload: unknown, ack?: Ack) {
      sent.push([event, payload]);
      if (typeof ack === 'function' && answers.has(event)) ack(answers.get(event));
    },
  };
  const state: ChatRoomState = { code: CODE, newestMsgId: null, visible: true, minimized: false, showTimestamps: true, scrollFrozen: false, ...room };
  const notices: string[] = [];
  const calls: string[] = [];
  let confirmAnswer = false;
  const deps: RoomChatDeps = {
    doc,
    clock,
    room: (code) => (code === CODE ? state : undefined),
    rooms: () => [state],
    currentUser: () => user,
    socket: fakePort(socket as never, clock),
    view: () => ({ serverUrl: 'http://srv' }),
    members: () => [{ id: 2, username: 'bob', online: true }],
    isHiddenUser: (id) => String(id) === '66',
    pageHidden: () => false,
    input: editableInput(doc),
    notice: (text, kind) => notices.push(`${kind}: ${text}`),
    confirm: async () => confirmAnswer,
    copyText: async () => true,
    playMentionSound: () => calls.push('mention'),
    addRoomUnread: (code) => calls.push(`unread ${code}`),
    shareMusic: (code, query) => calls.push(`play ${code} ${query}`),
    gameLine: (kind) => calls.push(`game ${kind}`),
    historyShown: () => {},
    uploadAttachment: async (file, code, send) => {
      send({ code, content: `/uploads/${file.name}` });
      return `/uploads/${file.name}`;
    },
    uploadBanner: async (file) => `/uploads/banner-${file.name}`,
    openImage: () => {},
    chatFontStack: () => font,
    afterLayout: (fn) => fn(),
    objectUrl: () => 'blob:x',
    releaseObjectUrl: () => {},
  };
  const chat = createRoomChat(deps);
  const list = doc.getElementById(`room-float-messages-${CODE}`)!;
  const input = doc.getElementById(`room-float-input-${CODE}`)!;
  const ids = (): string[] => [...list.children].map((el) => (el as HTMLElement).dataset.msgId).filter((x): x is string => x !== undefined);
  const type = (text: string): void => {
    input.textContent = text;
  };
  return {
    window, doc, clock, chat, state, list, input, sent, answers, notices, calls, ids, type,
    setConfirm: (value: boolean) => { confirmAnswer = value; },
    events: (name: string) => sent.filter(([event]) => event === name).map(([, payload]) => payload),
  };
}

test('history, a catch-up that repeats it and live duplicates: each message once, the newest id rising', () => {
  const t = setUp();
  t.chat.renderRoomHistory([msg(1), msg(2), msg(3)], CODE);
  assert.deepEqual(t.ids(), ['1', '2', '3']);
  assert.equal(t.state.newestMsgId, 3);
  assert.equal(t.list.querySelectorAll('.room-float-date-sep').length, 1);

  // A live message races the catch-up: both carry 5, and 4 was missed.
  t.chat.onRoomMessage(msg(5), CODE);
  t.chat.appendRoomCatchup([msg(2), msg(3), msg(4), { ...msg(5), id: '5' }], CODE);
  t.chat.onRoomMessage(msg(5), CODE);
  assert.deepEqual(t.ids(), ['1', '2', '3', '4', '5'], 'each once, in order');
  assert.equal(t.state.newestMsgId, 5);
  assert.equal(t.list.querySelectorAll('.room-float-date-sep').length, 1, 'same day: no new separator');

  // A stale catch-up never lowers the mark.
  t.chat.appendRoomCatchup([msg(1)], CODE);
  assert.equal(t.state.newestMsgId, 5);
  assert.deepEqual(t.events('mark-read').map((p) => (p as { messageId: number }).messageId), [5]);
});

test('a history from the server keeps the live lines newer than itself; showing the window clears everything', () => {
  const t = setUp();
  t.chat.renderRoomHistory([], CODE);
  t.chat.onRoomMessage(msg(9), CODE);
  t.chat.renderRoomHistory([msg(1), msg(2)], CODE, { keepLive: true });
  assert.deepEqual(t.ids(), ['1', '2', '9']);
  assert.equal(t.state.newestMsgId, 9);
  t.chat.renderRoomHistory([msg(1), msg(2), msg(9)], CODE, { keepLive: true });
  assert.deepEqual(t.ids(), ['1', '2', '9'], 'once, when the history holds it');
  t.chat.renderRoomHistory([], CODE, { keepLive: true });
  assert.deepEqual(t.ids(), ['1', '2', '9'], 'an empty answer removes nothing');
  t.chat.renderRoomHistory([], CODE);
  assert.deepEqual(t.ids(), []);
});

test('a room opening on an empty list does not claim "No messages yet" while its history is on its way', async () => {
  const cases: Array<[string, (t: ReturnType<typeof setUp>) => Promise<void>, string[], boolean]> = [
    ['the history comes', async (t) => t.chat.renderRoomHistory([msg(1)], CODE, { keepLive: true }), ['1'], false],
    ['an empty history comes', async (t) => t.chat.renderRoomHistory([], CODE, { keepLive: true }), [], true],
    ['no answer in 2 s', async (t) => { await t.clock.advance(1999); assert.equal(emptyDrawn(t), false); await t.clock.advance(1); }, [], true],
    ['the window opens again first', async (t) => { t.chat.renderRoomHistory([], CODE); await t.clock.advance(0); }, [], true],
  ];
  const emptyDrawn = (t: ReturnType<typeof setUp>): boolean =>
    t.list.querySelector('.room-float-empty') !== null && !t.list.hasAttribute('data-history-pending');
  for (const [name, then, ids, empty] of cases) {
    const t = setUp();
    t.chat.renderRoomHistory([], CODE, { historyFollows: true });
    assert.ok(t.list.querySelector('.room-float-empty'), `${name}: the empty state is in the list`);
    assert.equal(emptyDrawn(t), false, `${name}: but not drawn`);
    await then(t);
    assert.deepEqual([t.ids(), emptyDrawn(t)], [ids, empty], name);
    await t.clock.advance(5000);
    assert.deepEqual([t.ids(), emptyDrawn(t)], [ids, empty], `${name}, later`);
  }
});

test('a user who comes in three times sees one greeter, however the history and the live line cross', () => {
  const greet = (id: number): Message => msg(id, { system: true, user_id: 0, username: 'System', content: `Welcome ${id}`, greeter_segments: [{ text: `Welcome ${id}` }] });
  const greeters = (t: ReturnType<typeof setUp>): string[] => [...t.list.querySelectorAll('.greeter-announcement')].map((el) => el.textContent ?? '');
  // The live greeter first, then the history that holds it and the two earlier ones.
  const first = setUp();
  first.chat.onRoomMessage(greet(5), CODE);
  first.chat.renderRoomHistory([greet(1), msg(2), greet(3), msg(4), greet(5)], CODE);
  assert.deepEqual(greeters(first), ['\u{1F44B}GreeterWelcome 5']);
  assert.deepEqual(first.ids(), ['2', '4', '5']);
  // The history first, then the live greeter.
  const second = setUp();
  second.chat.renderRoomHistory([greet(1), msg(2), greet(3)], CODE);
  second.chat.onRoomMessage(greet(5), CODE);
  assert.deepEqual(greeters(second), ['\u{1F44B}GreeterWelcome 5']);
  // A catch-up after a reconnect brings the greeters missed meanwhile.
  second.chat.appendRoomCatchup([msg(6), greet(7), greet(8)], CODE);
  assert.deepEqual(greeters(second), ['\u{1F44B}GreeterWelcome 8']);
  second.chat.appendRoomCatchup([greet(7)], CODE);
  assert.deepEqual(greeters(second), ['\u{1F44B}GreeterWelcome 8'], 'an older greeter does not replace a newer one');
});

test('a game line removes the empty state', () => {
  const t = setUp();
  t.chat.renderRoomHistory([], CODE);
  assert.ok(t.list.querySelector('.room-float-empty'));
  t.chat.onRoomMessage(msg(3, { system: true, trivia_announcement: true, content: 'Question 1' }), CODE);
  assert.deepEqual(t.calls, ['game trivia']);
  assert.equal(t.list.querySelector('.room-float-empty'), null);
});

test('the list keeps 120 elements, dropping the oldest', () => {
  const t = setUp();
  t.chat.renderRoomHistory(Array.from({ length: 200 }, (_, i) => msg(i + 1)), CODE);
  assert.equal(t.list.children.length, 81, '80 messages and their date separator');
  for (let id = 201; id <= 260; id++) t.chat.onRoomMessage(msg(id), CODE);
  assert.equal(t.list.children.length, 120);
  assert.equal(t.ids()[0], '141');
  assert.equal(t.ids().at(-1), '260');
});

test('an empty history shows the empty state; the first message removes it', () => {
  const t = setUp();
  t.chat.renderRoomHistory([], CODE);
  assert.equal(t.list.querySelector('.room-float-empty')?.textContent, 'No messages yetBe the first to say something!');
  t.chat.onRoomMessage(msg(1), CODE);
  assert.equal(t.list.querySelector('.room-float-empty'), null);
});

test('a whisper with a file whispers the file too; nothing goes to the room', async () => {
  const t = setUp();
  t.chat.startWhisper(CODE, { id: 9, username: 'nina' });
  assert.equal(t.doc.getElementById(`room-float-whisper-bar-${CODE}`)!.style.display, 'flex');
  assert.equal(t.input.dataset.placeholder, 'Whisper to nina…');
  t.chat.queueRoomFile(new File(['x'], 'pic.png', { type: 'image/png' }), CODE);
  assert.ok(t.doc.querySelector('.room-file-queue-thumb'));
  t.type('psst');
  t.chat.sendRoomMessage(CODE);
  await settle();
  assert.deepEqual(t.sent.map(([event]) => event), ['whisper-message', 'whisper-message']);
  assert.deepEqual(t.events('whisper-message'), [
    { code: CODE, targetUserId: 9, content: 'psst' },
    { code: CODE, targetUserId: 9, content: '/uploads/pic.png' },
  ]);
  assert.equal(t.state.whisperTarget, null);
  assert.equal(t.state.pendingFile, null);
  assert.equal(t.input.dataset.placeholder, 'Message…');

  // A whispered file alone is whispered as well.
  t.chat.startWhisper(CODE, { id: 9, username: 'nina' });
  t.chat.queueRoomFile(new File(['x'], 'b.pdf', { type: 'application/pdf' }), CODE);
  t.type('');
  t.chat.sendRoomMessage(CODE);
  await settle();
  assert.deepEqual(t.events('send-message'), []);
  assert.deepEqual(t.events('whisper-message').at(-1), { code: CODE, targetUserId: 9, content: '/uploads/b.pdf' });
});

test('sending: a reply carries its id; /play asks the player; a member\'s "!" is a message', () => {
  const t = setUp();
  t.chat.renderRoomHistory([msg(1, { content: 'x'.repeat(70) })], CODE);
  t.chat.startReply(CODE, { id: 1, username: 'bob', text: 'x'.repeat(70) });
  assert.equal(t.doc.getElementById(`room-float-reply-preview-${CODE}`)!.textContent, `${'x'.repeat(60)}…`);
  t.type('sure');
  t.chat.sendRoomMessage(CODE);
  t.type('[b]/play[/b] Song Title');
  t.chat.sendRoomMessage(CODE);
  t.type('!hello');
  t.chat.sendRoomMessage(CODE);
  assert.equal(t.input.textContent, '');
  t.type('   ');
  t.chat.sendRoomMessage(CODE);
  assert.deepEqual(t.events('send-message'), [{ code: CODE, content: 'sure', replyTo: 1 }, { code: CODE, content: '!hello' }]);
  assert.deepEqual(t.calls, [`play ${CODE} Song Title`]);
  assert.equal(t.state.replyingTo, null);
});

test('an administrator\'s "!word" posts an announcement; a failed post says why', async () => {
  const t = setUp({ user: { id: 7, username: 'demo', isAdmin: true } as User });
  t.answers.set('post-announcement', { success: true });
  t.type('!hello');
  t.chat.sendRoomMessage(CODE);
  await settle();
  assert.deepEqual(t.events('post-announcement'), [{ message: 'hello' }]);
  assert.deepEqual(t.notices, ['success: Announcement posted']);

  t.answers.set('post-announcement', { success: false });
  t.chat.queueRoomFile(new File(['x'], 'b.png', { type: 'image/png' }), CODE);
  t.type('/post with banner');
  t.chat.sendRoomMessage(CODE);
  await settle();
  assert.deepEqual(t.events('post-announcement').at(-1), { message: 'with banner', bannerUrl: '/uploads/banner-b.png' });
  assert.equal(t.notices.at(-1), 'error: Failed to post announcement: unknown error');

  // A banner that is no allowed image ends the announcement and keeps the input.
  t.chat.queueRoomFile(new File(['x'], 'a.pdf', { type: 'application/pdf' }), CODE);
  t.type('!again');
  t.chat.sendRoomMessage(CODE);
  await settle();
  assert.equal(t.events('post-announcement').length, 2);
  assert.equal(t.input.textContent, '!again');
});

test('an edit is shown as done only when the server accepts it; a refusal or silence rolls it back', async () => {
  const t = setUp();
  t.chat.renderRoomHistory([msg(1, { user_id: 7, content: 'original' }), msg(2, { user_id: 7, content: 'second' })], CODE);
  const [first, second] = [...t.list.querySelectorAll<HTMLElement>('.message')];
  const edit = (el: HTMLElement, text: string): void => {
    t.chat.openMessageMenu(10, 10, el, CODE);
    t.doc.querySelector<HTMLElement>('#room-msg-ctx [data-action="edit"]')!.click();
    const editor = el.querySelector<HTMLTextAreaElement>('.room-edit-input')!;
    assert.equal(editor.value, el.dataset.rawContent);
    editor.value = text;
    el.querySelector<HTMLElement>('.room-edit-save')!.click();
  };

  t.answers.set('edit-message', { success: false, error: 'Editing is off here' });
  edit(first!, 'changed');
  await settle();
  assert.deepEqual(t.events('edit-message'), [{ code: CODE, messageId: 1, content: 'changed' }]);
  assert.equal(first!.querySelector('.message-content')!.textContent, 'original');
  assert.equal(first!.dataset.rawContent, 'original');
  assert.ok(!first!.classList.contains('edit-pending'));
  assert.deepEqual(t.notices, ['error: Edit not saved: Editing is off here']);

  // No answer: shown as waiting, then confirmed by the server's edit.
  t.answers.delete('edit-message');
  edit(first!, 'changed again');
  assert.ok(first!.classList.contains('edit-pending'));
  assert.equal(first!.querySelector('.message-content')!.textContent, 'changed again');
  t.chat.applyEdit(CODE, '1', 'changed again');
  assert.ok(!first!.classList.contains('edit-pending'));
  assert.equal(first!.querySelector('.message-content')!.textContent, 'changed again(edited)');
  assert.equal(first!.dataset.rawContent, 'changed again');
  await t.clock.advance(10_000);
  assert.equal(t.notices.length, 1, 'a confirmed edit never rolls back');

  // Silence: rolled back when the wait ends.
  edit(second!, 'lost');
  await t.clock.advance(10_000);
  assert.equal(second!.querySelector('.message-content')!.textContent, 'second');
  assert.match(t.notices.at(-1)!, /^error: Edit not saved/);
});

test('dropping every room at sign-out stops the edit timers and forgets the lists', async () => {
  const t = setUp();
  t.chat.renderRoomHistory([msg(1, { user_id: 7, content: 'mine' })], CODE);
  const el = t.list.querySelector<HTMLElement>('.message')!;
  t.chat.openMessageMenu(10, 10, el, CODE);
  t.doc.querySelector<HTMLElement>('#room-msg-ctx [data-action="edit"]')!.click();
  el.querySelector<HTMLTextAreaElement>('.room-edit-input')!.value = 'changed';
  el.querySelector<HTMLElement>('.room-edit-save')!.click();
  assert.equal(t.clock.pending, 1, 'the edit waits for the server');
  t.chat.dropAll();
  assert.equal(t.clock.pending, 0);
  await t.clock.advance(10_000);
  assert.deepEqual(t.notices, []);
  // The next history is drawn on a fresh list: nothing of the old one is kept.
  t.list.replaceChildren();
  t.chat.renderRoomHistory([msg(2)], CODE);
  assert.deepEqual(t.ids(), ['2']);
});

test('an edit from the server is not applied to a message being edited here', () => {
  const t = setUp();
  t.chat.renderRoomHistory([msg(1, { user_id: 7, content: 'mine' })], CODE);
  const el = t.list.querySelector<HTMLElement>('.message')!;
  t.chat.openMessageMenu(10, 10, el, CODE);
  t.doc.querySelector<HTMLElement>('#room-msg-ctx [data-action="edit"]')!.click();
  t.chat.applyEdit(CODE, 1, 'from elsewhere');
  assert.equal(el.dataset.rawContent, 'mine');
  assert.ok(el.classList.contains('room-editing'));
});

test('the menu: none for whispers; delete asks first and cancelling sends nothing; quick reactions toggle', async () => {
  const t = setUp({ user: { id: 7, username: 'demo', effectiveLevel: 50 } as User });
  t.chat.renderRoomHistory([msg(1), msg(2, { is_whisper: true, whisper_to: 7, reactions: [{ emoji: '👍', user_id: 2 }] })], CODE);
  const [plain, whisper] = [...t.list.querySelectorAll<HTMLElement>('.message')];
  assert.ok(whisper!.classList.contains('whisper-incoming'));
  assert.equal(whisper!.querySelector('.reactions-row'), null);
  t.chat.openMessageMenu(10, 10, whisper!, CODE);
  assert.equal(t.doc.getElementById('room-msg-ctx'), null);

  t.chat.openMessageMenu(10, 10, plain!, CODE);
  const actions = [...t.doc.querySelectorAll<HTMLElement>('#room-msg-ctx [data-action]')].map((b) => b.dataset.action);
  assert.deepEqual(actions, ['react', 'quote', 'copy', 'delete']);
  t.setConfirm(false);
  t.doc.querySelector<HTMLElement>('#room-msg-ctx [data-action="delete"]')!.click();
  await settle();
  assert.deepEqual(t.events('delete-message'), []);
  t.chat.openMessageMenu(10, 10, plain!, CODE);
  t.setConfirm(true);
  t.doc.querySelector<HTMLElement>('#room-msg-ctx [data-action="delete"]')!.click();
  await settle();
  assert.deepEqual(t.events('delete-message'), [{ code: CODE, messageId: 1 }]);

  t.chat.openMessageMenu(10, 10, plain!, CODE);
  t.doc.querySelector<HTMLElement>('#room-msg-ctx [data-action="react"]')!.click();
  assert.equal(t.doc.getElementById('room-msg-ctx'), null, 'the menu makes way for the popup');
  const buttons = [...t.doc.querySelectorAll<HTMLElement>('.room-quick-react-popup button')];
  assert.deepEqual(buttons.map((b) => b.textContent), ['👍', '👎', '😂', '❤️', '🔥', '💯', '😮', '😢']);
  buttons[4]!.click();
  assert.deepEqual(t.events('toggle-reaction'), [{ code: CODE, messageId: 1, emoji: '🔥' }]);
  assert.equal(t.doc.querySelector('.room-quick-react-popup'), null);

  // A click elsewhere closes the menu, once its listeners are on.
  t.chat.openMessageMenu(10, 10, plain!, CODE);
  await t.clock.advance(10);
  t.doc.body.click();
  assert.equal(t.doc.getElementById('room-msg-ctx'), null);
});

test('quote and copy from the menu', async () => {
  const t = setUp();
  t.chat.renderRoomHistory([msg(1, { content: '**bold** words' }), msg(2, { content: '[Encrypted — unable to decrypt]' })], CODE);
  const [first, encrypted] = [...t.list.querySelectorAll<HTMLElement>('.message')];
  t.chat.openMessageMenu(10, 10, first!, CODE);
  t.doc.querySelector<HTMLElement>('#room-msg-ctx [data-action="copy"]')!.click();
  await settle();
  assert.deepEqual(t.notices, ['success: Copied!']);
  t.chat.openMessageMenu(10, 10, first!, CODE);
  t.doc.querySelector<HTMLElement>('#room-msg-ctx [data-action="quote"]')!.click();
  assert.deepEqual(t.state.replyingTo, { id: '1', username: 'bob' });
  assert.equal(t.doc.getElementById(`room-float-reply-preview-${CODE}`)!.textContent, 'bold words');
  t.chat.openMessageMenu(10, 10, encrypted!, CODE);
  assert.equal(t.doc.querySelector('#room-msg-ctx [data-action="copy"]'), null);
});

test('system lines: names coloured as text pieces, join/leave and away lines, blocked users hidden', () => {
  const t = setUp();
  const hostile = '<img src=x onerror=alert(1)>';
  t.chat.renderRoomHistory([
    msg(1, { system: true, content: `${hostile} gave **bob** a gift`, name_colors: { [hostile]: '#ff0000', bob: 'javascript:x' } }),
    msg(2, { system: true, username: 'bob', content: 'bob joined the room.', sub_color: '#00ff00' }),
    msg(3, { system: true, content: '💤 bob is away from keyboard' }),
    msg(4, { system: true, gift_event: true, content: '🎁  bob sent {{badge_icon}} a rose', badge_icon: '/b.png' }),
    msg(5, { user_id: 66, content: 'hidden' }),
  ], CODE);
  const lines = [...t.list.querySelectorAll<HTMLElement>('[data-msg-id]')];
  assert.equal(lines[0]!.querySelector('img'), null);
  const names = [...lines[0]!.querySelectorAll<HTMLElement>('.system-name')];
  assert.deepEqual(names.map((n) => [n.textContent, n.style.color]), [[hostile, '#ff0000'], ['bob', 'var(--text-muted)']]);
  assert.equal(lines[0]!.textContent, `${hostile} gave **bob** a gift`);
  assert.ok(lines[1]!.classList.contains('join-leave-msg'));
  assert.equal(lines[1]!.querySelector('.system-name')!.textContent, 'bob');
  assert.ok(lines[2]!.classList.contains('system-presence'));
  assert.equal(lines[2]!.querySelector('.presence-sign')!.textContent, '💤');
  assert.ok(lines[3]!.classList.contains('gift-message'));
  assert.equal(lines[3]!.querySelector('.system-text')!.textContent, 'bob sent  a rose');
  assert.equal(lines[3]!.querySelector<HTMLImageElement>('.system-badge-icon')!.getAttribute('src'), 'http://srv/b.png');
  // Drawn in full under the hiding class, so that lifting the block shows it again.
  assert.ok(lines[4]!.classList.contains('user-blocked-hidden'));
  assert.match(lines[4]!.textContent ?? '', /\S/);
});

test('announcements: kept by time across a history, rescinded for all, shown only when not blank', async () => {
  const t = setUp({ user: { id: 7, username: 'demo', permissions: ['announcement'] } as User });
  t.chat.showAnnouncement(CODE, { id: 'a1', senderName: '', content: 'early', createdAt: new Date(T0).toISOString(), bannerUrl: '/uploads/x.png' });
  t.chat.showAnnouncement(CODE, { id: 'a1', content: 'early again' });
  t.chat.showGlobalAnnouncement({ id: 'a2', content: 'late', createdAt: new Date(T0 + 99_000).toISOString(), bannerUrl: 'javascript:alert(1)' });
  t.chat.showGlobalAnnouncement({ id: 'a3', content: '   ' });
  t.chat.renderRoomHistory([msg(1), msg(2)], CODE);
  const order = [...t.list.children].map((el) => (el as HTMLElement).dataset.announcementId ?? (el as HTMLElement).dataset.msgId ?? 'sep');
  assert.deepEqual(order, ['a1', 'sep', '1', '2', 'a2']);
  const first = t.list.querySelector<HTMLElement>('.room-admin-announcement')!;
  assert.equal(first.querySelector('.announcement-from')!.textContent, 'from Admin');
  assert.equal(first.querySelector<HTMLImageElement>('.announcement-banner')!.getAttribute('src'), 'http://srv/uploads/x.png');
  assert.equal(t.list.querySelectorAll('.announcement-banner').length, 1, 'a banner outside the uploads is not shown');

  t.answers.set('rescind-announcement', { success: false });
  const rescind = first.querySelector<HTMLButtonElement>('.announcement-rescind-btn')!;
  assert.equal(rescind.title, 'Rescind announcement');
  rescind.click();
  assert.deepEqual(t.events('rescind-announcement'), [{ id: 'a1' }]);
  await settle();
  assert.equal(rescind.disabled, false, 'enabled again after a refusal');
  t.chat.removeAnnouncement('a1');
  assert.equal(t.list.querySelectorAll('.room-admin-announcement').length, 1);
});

test('a minimised window counts unread messages in its dot; a hidden window only in the lists', () => {
  const t = setUp({ room: { minimized: true } });
  t.chat.onRoomMessage(msg(1, { content: 'hello @DEMO' }), CODE);
  t.chat.onRoomMessage(msg(2, { user_id: 7 }), CODE);
  assert.equal(t.state.unreadCount, 2);
  assert.equal(t.doc.getElementById(`room-float-unread-dot-${CODE}`)!.textContent, '2');
  assert.deepEqual(t.calls, ['mention', `unread ${CODE}`]);
  assert.deepEqual(t.events('mark-read'), []);
  t.state.visible = false;
  t.chat.onRoomMessage(msg(3), CODE);
  assert.equal(t.ids().length, 2);
  assert.equal(t.state.unreadCount, 2);
  assert.deepEqual(t.calls.at(-1), `unread ${CODE}`);
});

test('pins, archives, reactions and deletions update the shown message', () => {
  const t = setUp();
  t.chat.renderRoomHistory([msg(1, { reactions: [{ emoji: '👍', user_id: 2 }] }), msg(2, { is_whisper: true })], CODE);
  const [first, whisper] = [...t.list.querySelectorAll<HTMLElement>('.message')];
  t.chat.markPinned(CODE, '1', true);
  t.chat.markArchived(CODE, 1, true);
  assert.ok(first!.classList.contains('pinned') && first!.classList.contains('archived'));
  assert.deepEqual([first!.dataset.pinned, first!.dataset.archived], ['1', '1']);
  assert.equal(first!.querySelector('.message-pin-mark')!.getAttribute('title'), 'Pinned');
  assert.equal(first!.querySelector('.message-archive-mark')!.getAttribute('title'), 'Protected');
  t.chat.markPinned(CODE, 1, false);
  assert.ok(!first!.classList.contains('pinned'));
  assert.equal(first!.dataset.pinned, undefined);
  assert.equal(first!.querySelector('.message-pin-mark'), null);

  t.chat.updateReactions(CODE, 1, [{ emoji: '🔥', user_id: 7 }, { emoji: '🔥', user_id: 2 }]);
  assert.deepEqual([...first!.querySelectorAll<HTMLElement>('.reaction-badge')].map((b) => [b.dataset.emoji, b.textContent, b.classList.contains('own')]), [['🔥', '🔥 2', true]]);
  t.chat.updateReactions(CODE, 1, []);
  assert.equal(first!.querySelector('.reactions-row'), null);
  t.chat.updateReactions(CODE, 2, [{ emoji: '🔥', user_id: 7 }]);
  assert.equal(whisper!.querySelector('.reactions-row'), null, 'whispers have no reactions row');

  t.chat.removeMessage(CODE, '1');
  assert.deepEqual(t.ids(), ['2']);
});

test('a link preview that arrives later goes under the message once', () => {
  const t = setUp();
  t.chat.renderRoomHistory([msg(1, { content: 'see https://a.test/' }), msg(2)], CODE);
  const preview = { url: 'https://a.test/', title: 'A page', siteName: 'a.test' };
  t.chat.addLinkPreview(1, preview);
  t.chat.addLinkPreview('1', preview);
  t.chat.addLinkPreview(1, { url: 'javascript:alert(1)', title: 'x' });
  const cards = [...t.list.querySelectorAll<HTMLAnchorElement>('.link-preview-card')];
  assert.equal(cards.length, 1);
  assert.equal(cards[0]!.getAttribute('href'), 'https://a.test/');
  assert.equal(cards[0]!.closest<HTMLElement>('[data-msg-id]')!.dataset.msgId, '1');
});

test('message styling and highlight tiers reach the element only in their safe forms', () => {
  const t = setUp({ user: { id: 7, username: 'demo', highlightTier: 'gold' } as User });
  t.chat.renderRoomHistory([
    msg(1, { msg_styles: { bold: true, italic: true, underline: true, size: 1, color: '#12abEF' } }),
    msg(2, { msg_styles: { size: 2, color: '#fff' } }),
    msg(3, { msg_styles: { size: 3, color: 'red;background:url(x)' }, highlightTier: 'ruby' }),
    msg(4, { highlightTier: 'x);color:red' }),
    msg(5, { user_id: 7 }),
    msg(6, { user_id: 7, is_webhook: true }),
  ], CODE);
  const els = [...t.list.querySelectorAll<HTMLElement>('.message')];
  const content = (i: number) => els[i]!.querySelector<HTMLElement>('.message-content')!;
  assert.deepEqual([content(0).style.fontWeight, content(0).style.fontStyle, content(0).style.textDecoration, content(0).style.fontSize], ['bold', 'italic', 'underline', '11px']);
  assert.equal(content(0).dataset.originalColor, '#12abEF');
  assert.equal(content(1).style.fontSize, '', 'the middle size is the default and is not written');
  assert.equal(content(1).dataset.originalColor, undefined, 'only six-digit colours');
  assert.equal(content(2).style.fontSize, '17px');
  assert.equal(content(2).style.color, '');
  assert.deepEqual([els[2]!.dataset.hlTier, els[2]!.style.getPropertyValue('--premium-highlight')], ['ruby', 'var(--hl--ruby, #F5B301)']);
  assert.ok(!els[3]!.classList.contains('premium-highlight'), 'a tier that is no name is ignored');
  assert.equal(els[4]!.dataset.hlTier, 'gold', 'the user\'s own tier on own messages');
  assert.equal(els[5]!.dataset.hlTier, undefined, 'not for webhook messages');

  // With a chat font, sizes are half as large again and the font's family is set.
  const withFont = setUp({ font: "'Great Vibes', cursive" });
  withFont.chat.renderRoomHistory([msg(1, { msg_styles: { size: 1, font: 'vibes' } }), msg(2, { msg_styles: { size: 2, font: 'vibes' } })], CODE);
  const [small, middle] = [...withFont.list.querySelectorAll<HTMLElement>('.message-content')];
  assert.deepEqual([small!.style.fontSize, middle!.style.fontSize], ['16.5px', '20.25px']);
  assert.match(small!.style.fontFamily, /Great Vibes/);
});
