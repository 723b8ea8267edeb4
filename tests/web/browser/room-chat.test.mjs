// The room conversation in headless Chromium: three users in one room on the test server, each
// on a page with the real room chat and realtime client. Sending, replies, whispers, reactions,
// edits the server refuses, announcements, a forced reconnect mid-conversation with nothing lost
// or doubled, and hostile strings in every place the chat renders server data.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { newLoopbackContext, useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';
import { pngPixelsInPage } from '../support/png-pixels.mjs';
import { startRoomChatPage } from './room-chat-page/harness.mjs';

let server;
let browser;
let fixture;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });
before(async () => { fixture = await startRoomChatPage(); });
after(() => fixture.close());

const contexts = [];
beforeEach(async () => {
  for (const context of contexts.splice(0)) await context.close();
  server.state.messages.clear();
  server.state.announcements.length = 0;
  server.state.roomChat.refuseEdits = null;
});
after(async () => {
  for (const context of contexts.splice(0)) await context.close();
});

/** A signed-in user's page in the lobby, once its first history is drawn (unless `drawn` is false). */
async function open(who, { drawn = true } = {}) {
  const context = await newLoopbackContext(browser);
  contexts.push(context);
  const page = await context.newPage();
  page.pwned = [];
  await page.exposeFunction('__pwned', (tag) => page.pwned.push(String(tag)));
  page.on('pageerror', (err) => { page.errors = [...(page.errors ?? []), err.message]; });
  const user = server.publicUser(server.state.users.find((u) => u.username === who));
  await page.goto(fixture.pageUrl({ server: server.url, token: server.issueToken(who), user: JSON.stringify(user), code: 'lobby' }));
  if (!drawn) return page;
  await page.waitForFunction(() => window.roomChatPage?.room.historyDrawn && window.roomChatPage.realtime.socket?.connected);
  await page.waitForSelector('#room-float-messages-lobby > *');
  return page;
}

const list = '#room-float-messages-lobby';
const input = '#room-float-input-lobby';

/** Waits until `probe()` holds, checking as the server's state changes. */
async function until(probe, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  while (!probe()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${probe}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function say(page, text) {
  await page.click(input);
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

/** The shown lines: [id, text of the content or the line]. */
const lines = (page) => page.$$eval(`${list} [data-msg-id]`, (els) => els.map((el) => [el.dataset.msgId, (el.querySelector('.message-content') ?? el).textContent]));
const contents = async (page) => (await lines(page)).map(([, text]) => text);
const waitForText = (page, text) => page.waitForFunction(([sel, t]) => [...document.querySelectorAll(`${sel} [data-msg-id]`)].some((el) => el.textContent.includes(t)), [list, text]);

test('three users talk in one room: messages, a reply, a whisper only two see, a reaction', async () => {
  const [demo, admin, secure] = await Promise.all([open('demo'), open('admin'), open('secure')]);
  await say(demo, 'hello room');
  for (const page of [demo, admin, secure]) await waitForText(page, 'hello room');

  await admin.click(`${list} .message`, { button: 'right' });
  await admin.click('#room-msg-ctx [data-action="quote"]');
  assert.equal(await admin.textContent('#room-float-reply-name-lobby'), 'Demo User');
  await say(admin, 'hi demo');
  await waitForText(demo, 'hi demo');
  assert.equal(await demo.textContent(`${list} .message:last-child .reply-preview`), 'hello room');

  await demo.evaluate(() => window.roomChatPage.chat.startWhisper('lobby', { id: 2, username: 'admin' }));
  assert.equal(await demo.getAttribute(input, 'data-placeholder'), 'Whisper to admin…');
  await say(demo, 'just for you');
  await waitForText(admin, 'just for you');
  await waitForText(demo, 'just for you');
  assert.ok(await admin.$(`${list} .whisper-incoming`));
  assert.ok(await demo.$(`${list} .whisper-outgoing`));
  assert.equal(await demo.getAttribute(input, 'data-placeholder'), 'Message…');

  await secure.click(`${list} .message`, { button: 'right' });
  await secure.click('#room-msg-ctx [data-action="react"]');
  await secure.click('.room-quick-react-popup [data-emoji="🔥"]');
  await demo.waitForSelector(`${list} .message .reaction-badge[data-emoji="🔥"]`);

  // The whisper never reached the third user, live or in a history.
  await say(secure, 'bye');
  for (const page of [demo, admin]) await waitForText(page, 'bye');
  assert.deepEqual(await contents(secure), ['hello room', 'hi demo', 'bye']);
  for (const page of [demo, admin, secure]) assert.deepEqual(page.errors ?? [], []);
});

test('a forced reconnect in the middle of a conversation loses and doubles nothing', async () => {
  const [demo, admin] = await Promise.all([open('demo'), open('admin')]);
  await say(demo, 'one');
  await say(admin, 'two');
  await waitForText(demo, 'two');

  server.dropSockets({ outageMs: 800 });
  await demo.waitForFunction(() => !window.roomChatPage.realtime.socket?.connected);
  // Said while the others are away: only a catch-up can bring these.
  server.sendRoomMessageAs('lobby', 3, 'three');
  server.sendRoomMessageAs('lobby', 3, 'four');
  await demo.waitForFunction(() => window.roomChatPage.realtime.socket?.connected, null, { timeout: 15_000 });
  await admin.waitForFunction(() => window.roomChatPage.realtime.socket?.connected, null, { timeout: 15_000 });
  await say(admin, 'five');
  for (const page of [demo, admin]) await waitForText(page, 'five');
  await demo.waitForFunction(() => window.roomChatPage.room.messagesAsked.length === 0);

  const expected = server.roomMessages('lobby').map((m) => [String(m.id), m.content]);
  assert.deepEqual(expected.map(([, text]) => text), ['one', 'two', 'three', 'four', 'five']);
  for (const page of [demo, admin]) assert.deepEqual(await lines(page), expected);
  const catchups = server.log.filter((e) => e.kind === 'socket-event' && e.event === 'get-messages' && e.args[0]?.after !== undefined);
  assert.ok(catchups.length >= 2, 'each page asked for what it missed');
  assert.equal(await demo.evaluate(() => window.roomChatPage.room.newestMsgId), Number(expected.at(-1)[0]));
});

test('a live message while the history is awaited, then a reconnect: each answer does what it was asked for', async () => {
  const cases = [
    ['the network comes back on the same connection; answers in the order asked', 'regained', 'asked'],
    ['the network comes back on the same connection; the later answer first', 'regained', 'reversed'],
    ['the connection drops: what was asked on it is never answered', 'dropped', 'asked'],
  ];
  for (const [name, reconnect, order] of cases) {
    server.state.messages.clear();
    server.seedRoomMessages('lobby', 3, { userIds: [2] });
    const held = server.holdRoomAnswers();
    const page = await open('demo', { drawn: false });
    await until(() => held.waiting === 1);
    // The answer being held holds the room as it was: without the live message.
    const live = server.sendRoomMessageAs('lobby', 3, 'said while the history was on its way');
    await waitForText(page, live.content);
    if (reconnect === 'regained') {
      await page.evaluate(() => window.roomChatPage.realtime.networkRegained());
    } else {
      server.dropSockets();
      await page.waitForFunction(() => !window.roomChatPage.realtime.socket?.connected);
    }
    await until(() => held.waiting === 2);
    held.release(order);
    await page.waitForFunction(() => window.roomChatPage.room.messagesAsked.length === 0);
    const expected = server.roomMessages('lobby').map((m) => [String(m.id), m.content]);
    assert.equal(expected.length, 4, name);
    assert.deepEqual(await lines(page), expected, name);
    assert.equal(await page.evaluate(() => window.roomChatPage.room.newestMsgId), live.id, name);
    assert.deepEqual(page.errors ?? [], [], name);
    await page.close();
  }
});

test('an edit the server refuses is rolled back; an accepted one is shown to everyone', async () => {
  const [demo, admin] = await Promise.all([open('demo'), open('admin')]);
  await say(demo, 'first words');
  await waitForText(admin, 'first words');
  const edit = async (text) => {
    await demo.click(`${list} .message`, { button: 'right' });
    await demo.click('#room-msg-ctx [data-action="edit"]');
    await demo.fill(`${list} .room-edit-input`, text);
    await demo.press(`${list} .room-edit-input`, 'Enter');
  };
  server.state.roomChat.refuseEdits = 'Editing is off in this room';
  await edit('second words');
  await demo.waitForSelector('#notice-stack .notice');
  assert.match(await demo.textContent('#notice-stack'), /Edit not saved: Editing is off in this room/);
  assert.deepEqual(await contents(demo), ['first words']);

  server.state.roomChat.refuseEdits = null;
  await edit('better words');
  for (const page of [demo, admin]) await waitForText(page, 'better words(edited)');
  assert.equal(await demo.$(`${list} .edit-pending`), null);
});

test('announcements: an administrator\'s "!" posts one to every room window; rescinding removes it everywhere', async () => {
  const [demo, admin] = await Promise.all([open('demo'), open('admin')]);
  await say(demo, '!not an announcement');
  await waitForText(admin, '!not an announcement');
  await say(admin, '!big news');
  for (const page of [demo, admin]) await page.waitForSelector(`${list} .room-admin-announcement`);
  assert.equal(await demo.textContent(`${list} .room-admin-announcement .announcement-content`), 'big news');
  assert.equal(await demo.$(`${list} .announcement-rescind-btn`), null);
  await admin.waitForSelector('#notice-stack .notice');
  assert.match(await admin.textContent('#notice-stack'), /Announcement posted/);
  await admin.click(`${list} .announcement-rescind-btn`);
  for (const page of [demo, admin]) await page.waitForSelector(`${list} .room-admin-announcement`, { state: 'detached' });
});

test('a message of a highlight subscriber is drawn on its tier\'s tint, a plain one is not', async () => {
  server.sendRoomMessageAs('lobby', 2, 'plain words');
  server.sendRoomMessageAs('lobby', 2, 'highlighted words', { highlightTier: 'gold' });
  const page = await open('demo');
  await waitForText(page, 'highlighted words');
  const tint = async (text) => {
    const row = page.locator(`${list} [data-msg-id]`, { hasText: text });
    // The message's own corner, clear of its avatar and text.
    const box = await row.boundingBox();
    const shot = await page.screenshot({ clip: { x: box.x + box.width - 6, y: box.y + 2, width: 4, height: 4 } });
    const [r, g, b] = await page.evaluate(pngPixelsInPage, [shot.toString('base64'), 1, 1, 1, 1]);
    return { r, g, b };
  };
  const [plain, gold] = [await tint('plain words'), await tint('highlighted words')];
  // Gold over the list: more red than blue where the plain message shows the list as it is.
  assert.ok(gold.r - gold.b > plain.r - plain.b + 6, JSON.stringify({ plain, gold }));
});

test('hostile strings in contents, names, name colours, greeter segments and announcements run nothing and escape no attribute', async () => {
  const page = await open('demo');
  const hostileUser = { id: 50, username: HOSTILE_STRINGS[3], password: 'x', isAdmin: false, roles: [], permissions: [] };
  server.state.users.push(hostileUser);
  try {
    for (const [i, text] of HOSTILE_STRINGS.entries()) {
      server.sendRoomMessageAs('lobby', i % 2 ? 50 : 2, text, i % 3 ? {} : { username: text, subColor: text, role: { name: text, color: text } });
    }
    for (const [i, text] of HOSTILE_STRINGS.entries()) {
      const extra = [
        { system: true, name_colors: { [text]: text, admin: '#fff' }, badge_icon: text },
        { system: true, greeter_segments: [{ text, color: text, bold: true }], greeter_image: text },
        { system: true, gift_event: true, username: text, sub_color: text },
      ][i % 3];
      server.sendRoomMessageAs('lobby', 2, `${text} joined the room.`, extra);
      server.push('global-announcement', { id: `h${i}`, senderName: text, content: text, createdAt: new Date().toISOString(), bannerUrl: text });
    }
    await page.waitForFunction((n) => document.querySelectorAll('.room-admin-announcement').length === n || document.querySelectorAll('#room-float-messages-lobby > *').length >= 120, HOSTILE_STRINGS.length);
    await page.hover(`${list} > :last-child`);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.deepEqual(page.pwned, []);
    const escaped = await page.evaluate(() => {
      const found = [];
      for (const el of document.querySelectorAll('#room-float-messages-lobby *')) {
        for (const attr of el.attributes) {
          if (/^on/i.test(attr.name)) found.push(`${el.tagName} ${attr.name}`);
          if (/^(href|src)$/i.test(attr.name) && /^\s*(javascript|data:text)/i.test(attr.value)) found.push(`${el.tagName} ${attr.name}=${attr.value}`);
        }
        if (/^(SCRIPT|IFRAME|STYLE|SVG|OBJECT|EMBED)$/i.test(el.tagName)) found.push(el.tagName);
      }
      return found;
    });
    assert.deepEqual(escaped, []);
    // The hostile name colours reach no style: names are text pieces in a safe colour.
    const names = await page.$$eval(`${list} .system-name`, (els) => els.map((el) => el.getAttribute('style')));
    assert.ok(names.length > 0);
    for (const style of names) assert.match(style, /^font-weight: 600; color: (#[0-9a-fA-F]{3,8}|var\(--text-muted\));$/);
    assert.equal(await page.$$eval(`${list} .announcement-banner`, (els) => els.length), 0);
    assert.deepEqual(page.errors ?? [], []);
  } finally {
    server.state.users.splice(server.state.users.indexOf(hostileUser), 1);
  }
});

describe('in the app', () => {
  /** A user's room pop-out of the lobby, entered through the app's own entry, with its first history drawn. */
  async function roomPopout(shell, who) {
    const session = { token: server.issueToken(who), user: server.publicUser(server.state.users.find((u) => u.username === who)) };
    const main = await shell.open('main', '/index.html', { session });
    await main.evaluate(() => window.__velmorinBoot);
    await main.waitForSelector('#home-screen', { state: 'visible' });
    const room = await shell.open('room-lobby', '/index.html?popout=room&code=lobby');
    await room.evaluate(() => window.__velmorinBoot);
    await room.waitForSelector(`${list} .room-float-empty`);
    return room;
  }

  /** Three users, each with a shell of their own (their own windows and storage). */
  async function withThree(run) {
    await withFakeShell(browser, server, {}, (a) => withFakeShell(browser, server, {}, (b) => withFakeShell(browser, server, {}, async (c) => {
      const pages = [];
      for (const [shell, who] of [[a, 'demo'], [b, 'admin'], [c, 'secure']]) pages.push(await roomPopout(shell, who));
      await run(pages, [a, b, c]);
      for (const shell of [a, b, c]) assert.deepEqual([...shell.windows.values()].flatMap((w) => w.errors), []);
    })));
  }

  beforeEach(() => {
    delete server.state.rooms.find((r) => r.code === 'lobby').members;
  });

  test('a room window whose history is slow never says "No messages yet" before its messages; a silent server shows it after 2 s', async () => {
    const cases = [
      ['the history comes late', 'release'],
      ['the history never comes', 'silent'],
    ];
    for (const [name, answer] of cases) {
      server.state.messages.clear();
      server.seedRoomMessages('lobby', 3, { userIds: [2] });
      const held = server.holdRoomAnswers();
      await withFakeShell(browser, server, {}, async (shell) => {
        const session = { token: server.issueToken('demo'), user: server.publicUser(server.state.users.find((u) => u.username === 'demo')) };
        const main = await shell.open('main', '/index.html', { session });
        await main.evaluate(() => window.__velmorinBoot);
        const room = await shell.open('room-lobby', '/index.html?popout=room&code=lobby');
        await room.evaluate(() => window.__velmorinBoot);
        await until(() => held.waiting === 1);
        const emptyShown = () => room.locator(`${list} .room-float-empty`).isVisible();
        await room.waitForSelector('#room-float-input-lobby', { state: 'visible' });
        assert.equal(await emptyShown(), false, `${name}: the room is on screen, its history on its way`);
        if (answer === 'release') {
          held.release();
          await room.waitForFunction((sel) => document.querySelectorAll(`${sel} [data-msg-id]`).length === 3, list);
        } else {
          await room.locator(`${list} .room-float-empty`).waitFor({ state: 'visible', timeout: 5000 });
          assert.equal(await room.textContent(`${list} .room-float-empty-title`), 'No messages yet', name);
          held.release();
        }
      });
    }
  });

  test('three users in a room window: talk, whisper from the member list, react, and catch up after a forced reconnect', async () => {
    await withThree(async ([demo, admin, secure]) => {
      await say(demo, 'hello everyone');
      for (const page of [demo, admin, secure]) await waitForText(page, 'hello everyone');

      await demo.waitForSelector('#room-float-sidebar-users-lobby .room-user-whisper-btn[data-user-id="2"]');
      await demo.click('#room-float-sidebar-users-lobby .room-user-whisper-btn[data-user-id="2"]');
      assert.equal(await demo.textContent('#room-float-whisper-name-lobby'), 'Admin');
      await say(demo, 'between us');
      await waitForText(admin, 'between us');
      await waitForText(demo, 'between us');

      // A whisper with a file attached whispers the file as well.
      await demo.click('#room-float-sidebar-users-lobby .room-user-whisper-btn[data-user-id="2"]');
      await demo.setInputFiles('#room-float-file-input-lobby', { name: 'note.txt', mimeType: 'text/plain', buffer: Buffer.from('a note') });
      await demo.waitForSelector('#room-float-file-queue-bar-lobby .room-file-queue-chip');
      await say(demo, 'with a file');
      await admin.waitForSelector(`${list} .whisper-incoming .file-attachment`);
      await demo.waitForSelector(`${list} .whisper-outgoing .file-attachment`);
      assert.deepEqual(server.roomMessages('lobby').filter((m) => m.content.startsWith('[file:')).map((m) => [m.is_whisper, m.whisper_to]), [[true, 2]]);

      await admin.click(`${list} .message`, { button: 'right' });
      await admin.click('#room-msg-ctx [data-action="react"]');
      await admin.click('.room-quick-react-popup [data-emoji="👍"]');
      await secure.waitForSelector(`${list} .reaction-badge[data-emoji="👍"]`);

      server.dropSockets({ outageMs: 800 });
      await new Promise((resolve) => setTimeout(resolve, 200));
      server.sendRoomMessageAs('lobby', 2, 'while you were away');
      await say(secure, 'back again');
      for (const page of [demo, admin, secure]) await waitForText(page, 'back again');
      await waitForText(demo, 'while you were away');

      const all = server.roomMessages('lobby');
      const seenBy = (id) => all.filter((m) => !m.is_whisper || m.user_id === id || m.whisper_to === id).map((m) => [String(m.id), m.content]);
      for (const [page, id] of [[demo, 1], [admin, 2], [secure, 3]]) {
        await page.waitForFunction((n) => document.querySelectorAll('#room-float-messages-lobby [data-msg-id]').length >= n, seenBy(id).length);
        const shown = await lines(page);
        assert.deepEqual(shown.map(([messageId]) => messageId), seenBy(id).map(([messageId]) => messageId), `user ${id}`);
        const texts = seenBy(id).filter(([, content]) => !content.startsWith('[file:'));
        assert.deepEqual(shown.filter(([messageId]) => texts.some(([t]) => t === messageId)), texts, `user ${id}`);
      }
    });
  });
});
