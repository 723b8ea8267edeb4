// Direct messages between two users, each signed in with a fake shell and a DM pop-out against the
// test server: sending and the echo, edits, deletions, reactions, read receipts, buzz, uploads,
// link previews, paging, and the hostile strings through the DM window.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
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
