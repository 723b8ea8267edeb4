// Direct messages between two users, each signed in with a fake shell and a DM pop-out against the
// test server: sending and the echo, edits, deletions, reactions, read receipts, buzz, uploads,
// link previews, paging, and the hostile strings through the DM window.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { newLoopbackContext, useServerAndBrowser } from './browser.mjs';
import { startMessagesPage } from './messages-page/harness.mjs';
import { FakeShell } from './fake-shell.mjs';
import { HOSTILE_STRINGS } from './hostile-strings.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => {
  server = s;
  browser = b;
  server.state.users.push({ id: 10, username: 'nina', displayName: 'Nina', password: 'nina12345', email: 'nina@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
});

beforeEach(() => {
  server.state.dm.refuseEdits = null;
  server.state.dm.buzzAnswer = null;
  server.state.dm.rewrite = null;
  server.state.dm.answerPages = true;
});

let codeSeq = 0;
/** A fresh DM between demo (1) and nina (10); `code` may hold characters selectors treat specially. */
function freshDm(code = `dm.${++codeSeq}:a#b[c]`) {
  return server.createDm(1, 10, { code });
}

const sessionOf = (username) => {
  const user = server.state.users.find((u) => u.username === username);
  return { token: server.issueToken(username), user: server.publicUser(user) };
};

/** One user's app: the main window signed in, and the DM pop-out of `code`. */
async function userWithDm(username, code, { query = '' } = {}) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  await shell.context.addInitScript(() => {
    window.__pwnedCalls = [];
    window.__pwned = (tag) => window.__pwnedCalls.push(String(tag));
  });
  const main = await shell.open('main', '/index.html', { session: sessionOf(username) });
  await main.evaluate(() => window.__velmorinBoot);
  await main.waitForSelector('#home-screen', { state: 'visible' });
  const label = `dm-${code.replace(/[^A-Za-z0-9_-]/g, '_')}`;
  const dm = await shell.open(label, `/index.html?popout=dm&code=${encodeURIComponent(code)}${query}`);
  await dm.evaluate(() => window.__velmorinBoot);
  await dm.waitForFunction((c) => document.getElementById(`dm-float-modal-${c}`)?.style.display === 'flex', code);
  return { shell, main, dm, label, close: () => shell.close() };
}

/** Both users with the DM open, each side's history loaded. */
async function pair(code) {
  const a = await userWithDm('demo', code);
  const b = await userWithDm('nina', code);
  return { a, b, close: async () => { await a.close(); await b.close(); } };
}

const part = (page, name, code) => page.evaluateHandle(([n, c]) => document.getElementById(`dm-float-${n}-${c}`), [name, code]);

/** The list's messages as [id, text of the content, own] in order. */
const bubbles = (page, code) => page.evaluate((c) => [...document.getElementById(`dm-float-messages-${c}`).children]
  .filter((el) => el.dataset.msgId !== undefined && !el.classList.contains('dm-system-hidden'))
  .map((el) => [el.dataset.msgId, el.querySelector('.dm-float-msg-content')?.textContent ?? '', el.classList.contains('dm-float-msg-wrap-own')]), code);

async function typeAndSend(page, code, text) {
  const input = await part(page, 'input', code);
  await input.click();
  await page.keyboard.insertText(text);
  await page.keyboard.press('Enter');
}

const notices = (page) => page.$$eval('#notice-stack .notice', (items) => items.map((i) => i.textContent));
const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event).map((e) => e.args[0]);

test('a message goes out with a local echo, is confirmed by the server, and shows on the other side', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    await typeAndSend(a.dm, room.code, 'hello **there**');
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('hello there'), room.code);
    const [stored] = server.dmMessages(room.code);
    assert.equal(stored.content, 'hello **there**');
    await a.dm.waitForFunction(([c, id]) => [...document.getElementById(`dm-float-messages-${c}`).children].some((el) => el.dataset.msgId === String(id)), [room.code, stored.id]);
    assert.deepEqual(await bubbles(a.dm, room.code), [[String(stored.id), 'hello there', true]]);
    assert.deepEqual(await bubbles(b.dm, room.code), [[String(stored.id), 'hello there', false]]);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-input-${c}`).textContent, room.code), '');
    assert.equal(await b.dm.evaluate((c) => document.getElementById(`dm-float-name-${c}`).textContent, room.code), 'Demo User');
    assert.deepEqual(a.shell.windows.get(a.label).errors, []);
  } finally {
    await close();
  }
});

test('an own message shows the same author name as it is sent, once confirmed, after a reopening and at the partner', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  const names = (page) => page.evaluate((c) => [...document.getElementById(`dm-float-messages-${c}`).querySelectorAll('.dm-float-msg-name')]
    .map((el) => el.textContent), room.code);
  try {
    await typeAndSend(a.dm, room.code, 'who am I');
    assert.deepEqual(await names(a.dm), ['Demo User']);
    const message = await sendAndConfirm(a.dm, room.code, 'still me');
    await b.dm.waitForFunction(([c, id]) => [...document.getElementById(`dm-float-messages-${c}`).children].some((el) => el.dataset.msgId === String(id)), [room.code, message.id]);
    assert.deepEqual(await names(b.dm), ['Demo User']);
    await a.dm.reload();
    await a.dm.waitForFunction(([c, id]) => [...(document.getElementById(`dm-float-messages-${c}`)?.children ?? [])].some((el) => el.dataset.msgId === String(id)), [room.code, message.id]);
    assert.deepEqual(await names(a.dm), ['Demo User']);
  } finally {
    await close();
  }
});

test('an own message sent from another device shows as an own message, not dropped as an unmatched echo', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    const message = server.sendDmAs(room.code, 1, 'sent from my phone');
    for (const side of [a, b]) {
      await side.dm.waitForFunction(([c, id]) => [...document.getElementById(`dm-float-messages-${c}`).children].some((el) => el.dataset.msgId === String(id)), [room.code, message.id]);
    }
    assert.deepEqual(await bubbles(a.dm, room.code), [[String(message.id), 'sent from my phone', true]]);
    assert.deepEqual(await bubbles(b.dm, room.code), [[String(message.id), 'sent from my phone', false]]);
  } finally {
    await close();
  }
});

test('the echo of a message the server changed confirms its bubble with the server\'s text; a message delivered twice shows once', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    server.state.dm.rewrite = (text) => text.replace('darn', '****');
    await typeAndSend(a.dm, room.code, 'well darn it');
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('well **** it'), room.code);
    const [stored] = server.dmMessages(room.code);
    await a.dm.waitForFunction(([c, id]) => [...document.getElementById(`dm-float-messages-${c}`).children].some((el) => el.dataset.msgId === String(id)), [room.code, stored.id]);
    assert.deepEqual(await bubbles(a.dm, room.code), [[String(stored.id), 'well **** it', true]]);
    assert.equal(await a.dm.$('.dm-sending'), null, 'no bubble stays dimmed');
    assert.match(sent('send-message')[0].clientMsgId, /^sending-\d+$/);

    // The same message delivered again, to both sides, then the next one.
    const again = { channelCode: room.code, message: { ...stored } };
    server.push('new-message', again);
    server.push('new-message', again);
    const next = server.sendDmAs(room.code, 10, 'and then this');
    for (const side of [a, b]) {
      await side.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('and then this'), room.code);
    }
    assert.deepEqual(await bubbles(a.dm, room.code), [[String(stored.id), 'well **** it', true], [String(next.id), 'and then this', false]]);
    assert.deepEqual(await bubbles(b.dm, room.code), [[String(stored.id), 'well **** it', false], [String(next.id), 'and then this', true]]);
  } finally {
    await close();
  }
});

/** Opens a bubble's menu by a right click and picks an item. */
async function menuItem(page, code, messageId, item) {
  await page.evaluate(([c, id]) => {
    const wrap = [...document.getElementById(`dm-float-messages-${c}`).children].find((el) => el.dataset.msgId === String(id));
    const box = wrap.querySelector('.dm-float-msg').getBoundingClientRect();
    wrap.querySelector('.dm-float-msg').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 5, clientY: box.top + 5 }));
  }, [code, messageId]);
  await page.locator('#dm-msg-ctx .dm-ctx-item', { hasText: item }).click();
}

async function sendAndConfirm(page, code, text) {
  await typeAndSend(page, code, text);
  const deadline = Date.now() + 5000;
  for (;;) {
    const message = server.dmMessages(code).find((m) => m.content === text);
    if (message) {
      await page.waitForFunction(([c, id]) => [...document.getElementById(`dm-float-messages-${c}`).children].some((el) => el.dataset.msgId === String(id)), [code, message.id]);
      return message;
    }
    if (Date.now() > deadline) throw new Error('message never reached the server');
    await new Promise((r) => setTimeout(r, 25));
  }
}

test('an edit shows as done on both sides once the server takes it; a refused edit rolls back', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    const message = await sendAndConfirm(a.dm, room.code, 'first draft');
    await menuItem(a.dm, room.code, message.id, 'Edit');
    await a.dm.locator('.dm-edit-textarea').press('Control+a');
    await a.dm.keyboard.insertText('second draft');
    await a.dm.keyboard.press('Enter');
    for (const side of [a, b]) {
      await side.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('second draft(edited)'), room.code);
    }
    assert.deepEqual(sent('edit-message').at(-1), { messageId: message.id, content: 'second draft', code: room.code });

    server.state.dm.refuseEdits = 'You can no longer edit this message';
    await menuItem(a.dm, room.code, message.id, 'Edit');
    await a.dm.locator('.dm-edit-textarea').press('Control+a');
    await a.dm.keyboard.insertText('third draft');
    await a.dm.keyboard.press('Enter');
    await a.dm.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent.includes('no longer edit')));
    assert.deepEqual(await bubbles(a.dm, room.code), [[String(message.id), 'second draft(edited)', true]]);
    assert.equal(await a.dm.evaluate(() => document.querySelector('.dm-edit-pending, .dm-editing')), null);
    assert.equal(server.dmMessages(room.code)[0].content, 'second draft');
    assert.deepEqual(await bubbles(b.dm, room.code), [[String(message.id), 'second draft(edited)', false]]);
  } finally {
    await close();
  }
});

test('deleting asks first and removes the message on both sides', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    const keep = await sendAndConfirm(a.dm, room.code, 'keep me');
    const gone = await sendAndConfirm(a.dm, room.code, 'delete me');
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('delete me'), room.code);
    await menuItem(a.dm, room.code, gone.id, 'Delete');
    assert.equal(await a.dm.textContent('#native-dialog-title'), 'Delete Message');
    await a.dm.click('#native-dialog-ok');
    for (const side of [a, b]) {
      await side.dm.waitForFunction((c) => !document.getElementById(`dm-float-messages-${c}`).textContent.includes('delete me'), room.code);
      assert.deepEqual((await bubbles(side.dm, room.code)).map(([id]) => id), [String(keep.id)]);
    }
    assert.deepEqual(sent('delete-message').at(-1), { messageId: gone.id, code: room.code });
  } finally {
    await close();
  }
});

test('reactions from the menu and from a badge show on both sides', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    const message = await sendAndConfirm(a.dm, room.code, 'react to this');
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('react to this'), room.code);
    await menuItem(b.dm, room.code, message.id, 'React');
    await b.dm.locator('#dm-msg-ctx .dm-quick-reaction[data-emoji="👍"]').click();
    const badge = (page) => page.evaluate((c) => [...document.querySelectorAll(`#${CSS.escape(`dm-float-messages-${c}`)} .reaction-badge`)].map((el) => [el.dataset.emoji, el.textContent.trim(), el.classList.contains('own')]), room.code);
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('.reaction-badge'), room.code);
    assert.deepEqual(await badge(a.dm), [['👍', '👍 1', false]]);
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('.reaction-badge.own'), room.code);
    // The sender adds the same reaction by its badge.
    await a.dm.locator('.reaction-badge').click();
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('.reaction-badge')?.textContent.trim() === '👍 2', room.code);
    assert.deepEqual(sent('toggle-reaction').map((p) => p.messageId), [message.id, message.id]);
  } finally {
    await close();
  }
});

test('the partner reading a message puts "Seen" under it', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    const first = await sendAndConfirm(a.dm, room.code, 'are you there?');
    await b.dm.bringToFront();
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('are you there?'), room.code);
    await b.dm.evaluate(() => window.dispatchEvent(new Event('focus')));
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('.dm-seen-indicator'), room.code, { timeout: 5000 });
    const seenOn = await a.dm.evaluate((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('.dm-seen-indicator').closest('[data-msg-id]').dataset.msgId, room.code);
    assert.equal(seenOn, String(first.id));
    assert.ok(sent('mark-read').some((p) => p.code === room.code && p.messageId === first.id));
  } finally {
    await close();
  }
});

test('a buzz shakes the other side; a refused buzz takes its bubble back', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    await (await part(a.dm, 'buzz-btn', room.code)).click();
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('.dm-float-msg-wrap-buzz'), room.code);
    assert.match(await b.dm.evaluate((c) => document.getElementById(`dm-float-messages-${c}`).textContent, room.code), /BUZZ!/);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-buzz-btn-${c}`).disabled, room.code), true);

    const later = await userWithDm('demo', freshDm().code);
    try {
      server.state.dm.buzzAnswer = { ok: false, error: 'Slow down a little' };
      const code = later.dm.url().match(/code=([^&]+)/)[1];
      const decoded = decodeURIComponent(code);
      await (await part(later.dm, 'buzz-btn', decoded)).click();
      await later.dm.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent.includes('Slow down a little')));
      assert.equal(await later.dm.evaluate((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('.dm-float-msg-wrap-buzz'), decoded), null);
      assert.equal(await later.dm.evaluate((c) => document.getElementById(`dm-float-buzz-btn-${c}`).disabled, decoded), false);
    } finally {
      await later.close();
    }
  } finally {
    await close();
  }
});

test('a queued file is uploaded and sent; an image shows as an image on both sides', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    const input = await part(a.dm, 'file-input', room.code);
    await input.asElement().setInputFiles({ name: 'notes.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4 tiny') });
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-file-queue-bar-${c}`).textContent, room.code), '📎notes.pdf×');
    await (await part(a.dm, 'send-btn', room.code)).click();
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('notes.pdf'), room.code);
    const upload = server.log.find((e) => e.kind === 'http' && e.path === '/api/upload-file');
    assert.match(upload.authorization, /^Bearer /);
    assert.match(server.dmMessages(room.code)[0].content, /^\[file:notes\.pdf\]\(\/uploads\/\d+-notes\.pdf\|\d+ B\)$/);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-file-queue-bar-${c}`).hidden, room.code), true);

    await input.asElement().setInputFiles({ name: 'cat.png', mimeType: 'image/png', buffer: Buffer.from('89504e470d0a1a0a', 'hex') });
    await (await part(a.dm, 'send-btn', room.code)).click();
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('img.chat-image'), room.code);
    const src = await b.dm.evaluate((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('img.chat-image').getAttribute('src'), room.code);
    assert.match(src, /\/uploads\/\d+-cat\.png$/);
    // The image opens in the viewer; Escape then closes the viewer, not the DM.
    await b.dm.evaluate((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('img.chat-image').click(), room.code);
    await b.dm.waitForFunction(() => document.getElementById('image-lightbox')?.style.display === 'flex');
    await b.dm.keyboard.press('Escape');
    await b.dm.waitForFunction(() => document.getElementById('image-lightbox').style.display === 'none');
    await new Promise((r) => setTimeout(r, 100));
    assert.ok(b.shell.windows.has(b.label), 'the DM stays open');
    // Both local echoes took their server ids.
    await a.dm.waitForFunction((c) => (document.getElementById(`dm-float-messages-${c}`).querySelectorAll('[data-msg-id^="sent-file-"]').length === 0), room.code);
  } finally {
    await close();
  }
});

test('a link in a message is a safe link on both sides; the preview the server adds later breaks nothing', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    await sendAndConfirm(a.dm, room.code, 'look https://example.test/page');
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('a[href="https://example.test/page"]'), room.code);
    await new Promise((r) => setTimeout(r, 200));
    const link = await b.dm.evaluate((c) => {
      const a = document.getElementById(`dm-float-messages-${c}`).querySelector('a');
      return [a.getAttribute('target'), a.getAttribute('rel')];
    }, room.code);
    assert.deepEqual(link, ['_blank', 'noopener noreferrer nofollow']);
    assert.ok(server.dmMessages(room.code)[0].link_preview);
    // DM bubbles carry no card.
    assert.equal(await b.dm.evaluate(() => document.querySelector('.link-preview-card')), null);
    assert.deepEqual(b.shell.windows.get(b.label).errors, []);
  } finally {
    await close();
  }
});

const shownIds = (page, code) => bubbles(page, code).then((list) => list.map(([id]) => Number(id)));

/** Scrolls the list to its top, as the user does to see older messages. */
const scrollToTop = (page, code) => page.evaluate((c) => {
  const list = document.getElementById(`dm-float-messages-${c}`);
  list.scrollTop = 0;
  list.dispatchEvent(new Event('scroll'));
}, code);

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

/** Runs in a page: every element whose attributes could run script or load a script URL. */
function scriptHoles() {
  const faults = [];
  for (const el of document.querySelectorAll('body *')) {
    if (el.tagName === 'SCRIPT' && !el.src) faults.push('inline script');
    if (['IFRAME', 'OBJECT', 'EMBED', 'SVG', 'STYLE'].includes(el.tagName)) faults.push(`element ${el.tagName}`);
    for (const { name, value } of el.attributes) {
      if (name.startsWith('on')) faults.push(`${name} on ${el.tagName}`);
      if ((name === 'href' || name === 'src') && /^\s*(javascript|data):/i.test(value)) faults.push(`${name}=${value}`);
    }
  }
  return faults;
}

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
    await main.evaluate(() => document.getElementById('home-dm-btn').click());
    await main.fill('#native-dialog-input', 'ola');
    await main.click('#native-dialog-ok');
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
    // Asking for friendship shows the request as pending at once.
    await a.dm.evaluate((c) => document.getElementById(`dm-float-addfriend-btn-${c}`).click(), room.code);
    await a.shell.waitFor('the friend request', () => sent('send-friend-request').length);
    assert.deepEqual(sent('send-friend-request'), [{ targetUserId: 12 }]);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-addfriend-btn-${c}`).title, room.code), 'Cancel Friend Request');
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

test('pasting puts text in as text and queues a pasted image; a paste of markup runs nothing', async () => {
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
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-input-${c}`).innerHTML, room.code), 'bold &lt;img src=x onerror=__pwned(1)&gt;');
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

test('after a lost connection the list is rebuilt with what arrived meanwhile', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code);
  try {
    await sendAndConfirm(a.dm, room.code, 'before the outage');
    server.dropSockets({ outageMs: 800 });
    server.sendDmAs(room.code, 10, 'during the outage');
    await a.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('during the outage'), room.code, { timeout: 15_000 });
    assert.deepEqual((await bubbles(a.dm, room.code)).map(([, text]) => text), ['before the outage', 'during the outage']);
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('during the outage'), room.code, { timeout: 15_000 });
  } finally {
    await close();
  }
});

test('the gift menu without coins says so; "Copy text" copies the plain text; Escape closes the DM and tells the server', async () => {
  const room = freshDm();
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

test('a user whose DMs must be encrypted is told the text was not sent, and keeps it', async () => {
  server.state.users.push({ id: 13, username: 'eve', displayName: 'Eve', password: 'x', email: 'e@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [], differentCountryLogin: true });
  const room = server.createDm(13, 10, { code: 'dm-eve' });
  const e = await userWithDm('eve', room.code);
  try {
    await typeAndSend(e.dm, room.code, 'secret plans');
    await e.dm.waitForFunction(() => document.querySelector('#notice-stack .notice'));
    assert.deepEqual(await notices(e.dm), ['Encryption failed — message not sent: end-to-end encryption is not available in this client']);
    assert.equal(await e.dm.evaluate((c) => document.getElementById(`dm-float-input-${c}`).textContent, room.code), 'secret plans');
    assert.deepEqual(sent('send-message'), []);
  } finally {
    await e.close();
  }
});
