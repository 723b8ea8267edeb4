// One user's DM pop-out against the test server: paging, the hostile strings, starting a DM,
// a partner who takes messages only from friends, unread marks, pasting, deleting the
// conversation, the gift menu, Escape, a pop-out opened by a buzz and a refused unencrypted DM.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { newLoopbackContext } from './browser.mjs';
import { startMessagesPage } from './messages-page/harness.mjs';
import { FakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';
import { bubbles, freshDm, menuItem, notices, part, scriptHoles, scrollToTop, sendAndConfirm, sent, sessionOf, shownIds, typeAndSend, useDmServer, userWithDm } from './dm-pages.mjs';

let server;
let browser;
useDmServer((s, b) => { server = s; browser = b; });

test('scrolling up loads older pages until the start, then asks no more', async () => {
  const room = freshDm();
  const seeded = server.seedDmMessages(room.code, 180);
  const a = await userWithDm('demo', room.code);
  try {
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).children.length > 100, room.code);
    assert.deepEqual(await shownIds(a.dm, room.code), seeded.slice(80).map((m) => m.id));
    await scrollToTop(a.dm, room.code);
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelectorAll('[data-msg-id]').length === 150, room.code);
    await scrollToTop(a.dm, room.code);
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelectorAll('[data-msg-id]').length === 180, room.code);
    assert.deepEqual(await shownIds(a.dm, room.code), seeded.map((m) => m.id));
    await scrollToTop(a.dm, room.code);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(sent('get-messages').filter((p) => p.code === room.code && p.before !== undefined).map((p) => [p.before, p.limit]),
      [[seeded[80].id, 50], [seeded[30].id, 50]]);
    assert.equal(await a.dm.evaluate(() => document.querySelector('.dm-float-history-loading')), null);
  } finally {
    await a.close();
  }
});

test('a DM pop-out whose history is slow never says "No messages yet" before its messages; a silent server shows it after 2 s', async () => {
  for (const answer of ['late', 'never']) {
    const room = freshDm();
    server.seedDmMessages(room.code, 3);
    const held = (server.state.dm.heldHistories = []);
    const a = await userWithDm('demo', room.code);
    const empty = a.dm.locator(`[id=${JSON.stringify(`dm-float-messages-${room.code}`)}] .dm-float-empty`);
    try {
      await a.shell.waitFor('the history asked', async () => held.length === 1);
      assert.equal(await empty.isVisible(), false, `${answer}: the window is on screen, its history on its way`);
      if (answer === 'late') {
        server.state.dm.heldHistories = null;
        held[0]();
        await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelectorAll('[data-msg-id]').length === 3, room.code);
        assert.equal(await empty.count(), 0);
      } else {
        await empty.waitFor({ state: 'visible', timeout: 5000 });
        assert.match(await empty.textContent(), /No messages yet/);
      }
    } finally {
      server.state.dm.heldHistories = null;
      await a.close();
    }
  }
});

test('a page asked just before the connection dropped is asked again after the reconnect', async () => {
  const room = freshDm();
  const seeded = server.seedDmMessages(room.code, 130);
  const a = await userWithDm('demo', room.code);
  const pagesAsked = () => sent('get-messages').filter((p) => p.code === room.code && p.before !== undefined).length;
  try {
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelectorAll('[data-msg-id]').length === 100, room.code);
    server.state.dm.answerPages = false;
    await scrollToTop(a.dm, room.code);
    await a.dm.waitForSelector('.dm-float-history-loading');
    server.dropSockets();
    server.state.dm.answerPages = true;
    await a.dm.waitForFunction(() => !document.querySelector('.dm-float-history-loading'), null, { timeout: 15_000 });
    // Once the list asked for again on the new connection is drawn, paging asks for the page again.
    await a.shell.waitFor('the page asked again', async () => {
      await scrollToTop(a.dm, room.code);
      return pagesAsked() === 2;
    }, { timeout: 15_000 });
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelectorAll('[data-msg-id]').length === 130, room.code);
    assert.deepEqual(await shownIds(a.dm, room.code), seeded.map((m) => m.id));
  } finally {
    await a.close();
  }
});

test('after the 150-element cap dropped the oldest messages, paging fetches them again: no gap', async () => {
  const room = freshDm();
  server.seedDmMessages(room.code, 200);
  const a = await userWithDm('demo', room.code);
  try {
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelectorAll('[data-msg-id]').length === 100, room.code);
    const firstShown = (await shownIds(a.dm, room.code))[0];
    for (let i = 0; i < 60; i++) server.sendDmAs(room.code, 10, `late ${i}`);
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('late 59'), room.code);
    const afterCap = await shownIds(a.dm, room.code);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-messages-${c}`).children.length, room.code), 150);
    assert.ok(afterCap[0] > firstShown, 'the cap dropped the oldest messages');
    await scrollToTop(a.dm, room.code);
    await a.dm.waitForFunction((n) => document.querySelectorAll('[data-msg-id]').length > n, afterCap.length);
    const [request] = sent('get-messages').filter((p) => p.code === room.code && p.before !== undefined);
    assert.equal(request.before, afterCap[0]);
    const ids = await shownIds(a.dm, room.code);
    const all = server.dmMessages(room.code).map((m) => m.id);
    // What is shown is one unbroken run of the conversation.
    assert.deepEqual(ids, all.slice(all.indexOf(ids[0]), all.indexOf(ids.at(-1)) + 1));
    assert.equal(ids[0], all[all.indexOf(afterCap[0]) - 50]);
  } finally {
    await a.close();
  }
});

let messagesPage;
before(async () => {
  messagesPage = await startMessagesPage();
});
after(async () => {
  await messagesPage?.close();
});

test('the hostile strings through the DM bubbles, list and file queue run no script and escape no attribute', async () => {
  const context = await newLoopbackContext(browser);
  try {
    await context.addInitScript(() => {
      window.__pwnedCalls = [];
      window.__pwned = (tag) => window.__pwnedCalls.push(String(tag));
    });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (err) => errors.push(err.message));
    await page.goto(messagesPage.pageUrl);
    const texts = await page.evaluate(({ strings, serverUrl }) => {
      const M = window.velmorinMessages;
      const view = document.getElementById('view');
      const ctx = {
        view: { doc: document, serverUrl, currentUserId: 7, currentUsername: 'me', displayNameOf: (id, fallback) => fallback },
        currentUser: { id: 7, username: strings[0], avatar: strings[1], highlightTier: strings[3] },
        partner: { id: 9, username: strings[2], avatar: strings[4] },
        isHiddenUser: () => false,
      };
      const messages = strings.map((s, i) => ({
        id: i % 2 ? s : i + 1, user_id: i % 3 ? 9 : 7, username: s, avatar: s, subColor: s, role: { name: s, color: s }, highlightTier: s,
        content: s, created_at: new Date(1_700_000_000_000 + i * 60_000).toISOString(), edited_at: i % 4 ? null : s,
        reactions: [{ emoji: s, user_id: 9, username: s, subColor: s }], link_preview: { url: s, title: s, image: s },
      }));
      const list = document.createElement('div');
      view.append(list);
      M.renderDmHistory(list, messages, ctx, { oldestMsgId: null, noMoreHistory: false }, strings[5]);
      for (const s of strings) {
        view.append(M.renderDmBubble({ id: s, user_id: 9, username: s, content: s, system: true, gift_event: true, badge_icon: s }, false, ctx));
        view.append(M.renderDmBubble({ id: s, user_id: s, username: s, content: { s }, avatar: s }, true, ctx));
        const bar = document.createElement('div');
        view.append(bar);
        M.renderDmFileQueue(bar, new File(['x'], s, { type: 'application/pdf' }), { doc: document, clock: { setTimeout, clearTimeout, now: Date.now }, remove() {}, preview() {} });
      }
      return [...list.querySelectorAll('.dm-float-msg-name')].map((el) => el.textContent);
    }, { strings: HOSTILE_STRINGS, serverUrl: messagesPage.url });
    await page.waitForTimeout(300);
    assert.deepEqual(await page.evaluate(() => window.__pwnedCalls), []);
    assert.deepEqual(await page.evaluate(scriptHoles), []);
    assert.deepEqual(errors, []);
    // Names are shown as they were written.
    assert.ok(texts.includes(HOSTILE_STRINGS[0]));
    assert.equal(await page.evaluate((s) => [...document.querySelectorAll('.dm-float-file-chip-name')].some((el) => el.textContent === s), HOSTILE_STRINGS[1]), true);
  } finally {
    await context.close();
  }
});

test('a partner with a hostile name sending hostile messages runs no script in the DM pop-out', async () => {
  const hostileName = HOSTILE_STRINGS[1];
  server.state.users.push({ id: 66, username: 'mallory', displayName: hostileName, display_name: hostileName, password: 'x', email: 'm@example.com', avatar: 'javascript:__pwned("avatar")', status: 'online', isAdmin: false, roles: [], permissions: [], subColor: HOSTILE_STRINGS[36] });
  const room = server.createDm(1, 66, { code: `dm-"><img src=x onerror=__pwned(1)>` });
  for (const s of HOSTILE_STRINGS) server.sendDmAs(room.code, 66, s);
  const a = await userWithDm('demo', room.code);
  try {
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelectorAll('[data-msg-id]').length >= 40, room.code);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-name-${c}`).textContent, room.code), hostileName);
    server.sendDmAs(room.code, 66, '[file:"><img src=x onerror=__pwned("f")>.pdf](/uploads/a.pdf|1 B) https://example.test/"onmouseover="__pwned(1)"');
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelectorAll('[data-msg-id]').length === 46, room.code);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(await a.dm.evaluate(() => window.__pwnedCalls), []);
    assert.deepEqual(await a.dm.evaluate(scriptHoles), []);
    assert.deepEqual(a.shell.windows.get(a.label).errors.filter((e) => !/Content Security Policy|Failed to load resource/.test(e)), []);
  } finally {
    await a.close();
  }
});

test('messaging a friend with no DM yet asks the server to start one and opens its pop-out with focus', async () => {
  server.state.users.push({ id: 11, username: 'ola', displayName: 'Ola', password: 'x', email: 'o@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
  server.state.friends.set(1, [{ friend_id: 11, username: 'ola', display_name: 'Ola', status: 'accepted' }]);
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  try {
    const main = await shell.open('main', '/index.html', { session: sessionOf('demo') });
    await main.evaluate(() => window.__velmorinBoot);
    await main.waitForSelector('#home-screen', { state: 'visible' });
    await shell.waitFor('the friends list', () => server.log.some((e) => e.kind === 'socket-event' && e.event === 'get-friends'));
    // The friend's Message button in the friends list.
    const message = '.friend-item[data-uid="11"] .friend-dm-btn';
    await main.waitForSelector(message);
    await press(main, message);
    await shell.waitFor('the DM pop-out', () => shell.calls.find((c) => c.kind === 'create' && c.name.startsWith('dm-')));
    assert.deepEqual(sent('start-dm'), [{ targetUserId: 11 }]);
    const create = shell.calls.find((c) => c.kind === 'create' && c.name.startsWith('dm-'));
    const room = server.state.rooms.find((r) => r.is_dm && r.members.includes(11));
    assert.equal(create.args.url, `index.html?popout=dm&code=${encodeURIComponent(room.code)}`);
    assert.equal(create.args.title, 'Ola');
    assert.equal(create.args.focus, true);
    const dm = await shell.waitFor('the pop-out page', () => shell.page(create.name));
    await dm.waitForFunction((c) => document.getElementById(`dm-float-modal-${c}`)?.style.display === 'flex', room.code);
    assert.equal(await dm.evaluate((c) => document.getElementById(`dm-float-name-${c}`).textContent, room.code), 'Ola');
  } finally {
    await shell.close();
  }
});

test('a partner who takes messages only from friends locks the DM: nothing is sent or buzzed', async () => {
  server.state.users.push({ id: 12, username: 'pia', displayName: 'Pia', password: 'x', email: 'p@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [], dmFriendsOnly: true });
  const room = server.createDm(1, 12, { code: 'dm-locked' });
  // The partner as demo sees it, with the partner's rule.
  room.dm_target = { id: 12, username: 'pia', display_name: 'Pia', dmFriendsOnly: true };
  const a = await userWithDm('demo', room.code);
  try {
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-modal-${c}`).classList.contains('dm-friends-locked'), room.code), true);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-friends-only-${c}`).textContent.trim(),
      room.code), '🔒 Pia only accepts messages from friends. Send them a friend request to start the conversation.');
    await a.dm.evaluate((c) => {
      document.getElementById(`dm-float-input-${c}`).textContent = 'let me in';
      document.getElementById(`dm-float-send-btn-${c}`).click();
      document.getElementById(`dm-float-buzz-btn-${c}`).click();
    }, room.code);
    await new Promise((r) => setTimeout(r, 200));
    assert.deepEqual([sent('send-message').length, sent('dm-buzz').length], [0, 0]);
    // The button's icon stands on one line, whole, in the narrow header.
    const icon = await a.dm.evaluate((c) => {
      const button = document.getElementById(`dm-float-addfriend-btn-${c}`);
      const range = document.createRange();
      range.selectNodeContents(button);
      return { text: button.textContent, lines: new Set([...range.getClientRects()].map((box) => Math.round(box.top))).size, cut: button.scrollWidth > button.clientWidth };
    }, room.code);
    assert.deepEqual(icon, { text: '👤+', lines: 1, cut: false });
    // Asking for friendship shows the request as pending at once; a double press asks once and
    // does not take back what it asked.
    const friendButton = `[id=${JSON.stringify(`dm-float-addfriend-btn-${room.code}`)}]`;
    const title = () => a.dm.evaluate((c) => document.getElementById(`dm-float-addfriend-btn-${c}`).title, room.code);
    await press(a.dm, friendButton, { clickCount: 2 });
    await a.shell.waitFor('the friend request', () => sent('send-friend-request').length);
    await a.main.click('#friends-tab-requests');
    await a.main.waitForSelector('#friends-requests-list .friend-pending-sent[data-uid="12"]');
    assert.deepEqual(sent('send-friend-request'), [{ targetUserId: 12 }]);
    assert.deepEqual(sent('cancel-friend-request'), []);
    assert.equal(await title(), 'Cancel Friend Request');
    // Taken back in the DM window, the request leaves the home card too: the server tells neither.
    await press(a.dm, friendButton);
    await a.main.waitForSelector('#friends-requests-empty', { state: 'visible' });
    assert.deepEqual(sent('cancel-friend-request'), [{ targetUserId: 12 }]);
    assert.equal(await title(), 'Add Friend');
    await press(a.dm, friendButton);
    await a.shell.waitFor('the second request', () => sent('send-friend-request').length === 2);
    assert.equal(await title(), 'Cancel Friend Request');
    // Once the server lists them as friends, the lock lifts and the button goes.
    server.setFriends('demo', [{ friend_id: 12, username: 'pia', display_name: 'Pia', status: 'accepted' }]);
    await a.dm.waitForFunction((c) => !document.getElementById(`dm-float-modal-${c}`).classList.contains('dm-friends-locked'), room.code);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-addfriend-btn-${c}`).hidden, room.code), true);
  } finally {
    await a.close();
  }
});

test('"Mark as unread from here" keeps its divider across a reopening, and only that message offers to clear it', async () => {
  const room = freshDm();
  const seeded = server.seedDmMessages(room.code, 6);
  const a = await userWithDm('demo', room.code);
  try {
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelectorAll('[data-msg-id]').length === 6, room.code);
    await menuItem(a.dm, room.code, seeded[3].id, 'Mark as unread from here');
    assert.deepEqual(await notices(a.dm), ['Marked as unread']);
    const dividerBefore = (page) => page.evaluate((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('.dm-float-unread-marker')?.nextElementSibling?.dataset.msgId, room.code);
    assert.equal(await dividerBefore(a.dm), String(seeded[3].id));
    await a.dm.reload();
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`)?.querySelectorAll('[data-msg-id]').length === 6, room.code);
    assert.equal(await dividerBefore(a.dm), String(seeded[3].id));
    const items = async (id) => {
      await a.dm.evaluate(([c, msgId]) => {
        const wrap = [...document.getElementById(`dm-float-messages-${c}`).children].find((el) => el.dataset.msgId === String(msgId));
        wrap.querySelector('.dm-float-msg').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 20, clientY: 20 }));
      }, [room.code, id]);
      const texts = await a.dm.$$eval('#dm-msg-ctx .dm-ctx-item', (els) => els.map((el) => el.textContent));
      // The menu starts listening for Escape 10 ms after it opens.
      await a.dm.waitForTimeout(50);
      await a.dm.keyboard.press('Escape');
      await a.dm.waitForFunction(() => !document.getElementById('dm-msg-ctx'));
      return texts;
    };
    // seeded[3] was written by nina (odd index): no Edit or Delete for demo, who is no admin.
    assert.deepEqual(await items(seeded[3].id), ['React', 'Mark as unread from here', 'Clear unread mark', 'Copy text']);
    assert.deepEqual(await items(seeded[2].id), ['React', 'Mark as unread from here', 'Copy text', 'Edit', 'Delete']);
    await menuItem(a.dm, room.code, seeded[3].id, 'Clear unread mark');
    assert.equal(await dividerBefore(a.dm), undefined);
    assert.equal(await a.dm.evaluate(() => localStorage.getItem('jorvo_dm_unread')), '{}');
  } finally {
    await a.close();
  }
});

test('pasting keeps only the safe formats of pasted markup and queues a pasted image; a paste of markup runs nothing', async () => {
  const room = freshDm();
  const a = await userWithDm('demo', room.code);
  try {
    const composer = await part(a.dm, 'input', room.code);
    await composer.click();
    await a.dm.evaluate((c) => {
      const data = new DataTransfer();
      data.setData('text/html', '<b>bold</b><img src=x onerror="__pwned(\'paste\')">');
      data.setData('text/plain', 'bold <img src=x onerror=__pwned(1)>');
      document.getElementById(`dm-float-input-${c}`).dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, room.code);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-input-${c}`).innerHTML, room.code), '<b>bold</b>');
    await a.dm.evaluate((c) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array([137, 80, 78, 71])], 'shot.png', { type: 'image/png' }));
      document.getElementById(`dm-float-input-${c}`).dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, room.code);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-file-queue-bar-${c}`).querySelectorAll('.dm-float-file-thumb img').length, room.code), 1);
    assert.deepEqual(await a.dm.evaluate(() => window.__pwnedCalls), []);
  } finally {
    await a.close();
  }
});

test('deleting the conversation asks, and the server\'s answer closes the pop-out', async () => {
  const room = freshDm();
  const a = await userWithDm('demo', room.code);
  try {
    await (await part(a.dm, 'delete-btn', room.code)).click();
    assert.equal(await a.dm.textContent('#native-dialog-text'), 'Delete this conversation? This cannot be undone.');
    await a.dm.click('#native-dialog-ok');
    await a.shell.waitFor('the pop-out to close', () => !a.shell.windows.has(a.label));
    assert.deepEqual(sent('delete-dm'), [{ code: room.code }]);
    assert.equal(server.state.rooms.some((r) => r.code === room.code), false);
  } finally {
    await a.close();
  }
});


test('the gift menu without coins says so; "Copy text" copies the plain text; Escape closes the DM and tells the server', async () => {
  const room = freshDm();
  server.setWallet('demo', { balance: 0, coins: 0 });
  const a = await userWithDm('demo', room.code);
  try {
    await a.shell.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
    // The clipboard answers only the page that has the focus.
    await a.dm.bringToFront();
    const gift = await part(a.dm, 'gift-btn', room.code);
    await gift.click();
    assert.equal(await a.dm.textContent('#dm-gift-menu'), 'You need QN to send gifts');
    await a.dm.keyboard.press('Escape');
    assert.equal(await a.dm.$('#dm-gift-menu'), null);
    assert.ok(a.shell.windows.has(a.label), 'the Escape went to the menu only');

    const message = await sendAndConfirm(a.dm, room.code, '**bold** and [a link](https://example.test/x)');
    await menuItem(a.dm, room.code, message.id, 'Copy text');
    await a.dm.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent === 'Copied!'));
    assert.equal(await a.dm.evaluate(() => navigator.clipboard.readText()), 'bold and a link');

    // The pop-out closes as the key goes down, as the shell's window does, so the key never comes
    // up in it: a whole press would send its key-up to a page that may already be gone.
    await a.dm.locator('body').focus();
    await a.dm.keyboard.down('Escape').catch((err) => {
      if (!a.dm.isClosed()) throw err;
    });
    await a.shell.waitFor('the pop-out to close', () => !a.shell.windows.has(a.label));
    // Sent as the window closes: on a loaded machine the server may read it a moment later.
    await a.shell.waitFor('the server to hear of it', () => sent('dm-window-close').length > 0);
    assert.deepEqual(sent('dm-window-close'), [{ code: room.code }]);
  } finally {
    await a.close();
  }
});

test('a pop-out opened by a buzz shows the buzz from its sender after the history, once, and asks for attention', async () => {
  const room = freshDm();
  server.seedDmMessages(room.code, 2);
  const a = await userWithDm('demo', room.code, { query: '&buzz=1&buzzFrom=10&buzzUser=nina' });
  try {
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('.dm-float-msg-wrap-buzz'), room.code);
    const shown = await bubbles(a.dm, room.code);
    assert.equal(shown.length, 3);
    assert.match(shown[2][1], /⚡ BUZZ!$/);
    assert.equal(await a.dm.evaluate(() => document.querySelectorAll('.dm-float-msg-wrap-buzz').length), 1);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('.dm-float-msg-wrap-buzz').dataset.userId, room.code), '10');
    assert.ok(a.shell.calls.some((c) => c.label === a.label && c.name === 'requestUserAttention'));
  } finally {
    await a.close();
  }
});

