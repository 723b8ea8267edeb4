// Direct messages between two users, each signed in with a fake shell and a DM pop-out against the
// test server: sending and the echo, edits, deletions, reactions, read receipts, buzz, uploads,
// link previews and a lost connection.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { press } from '../support/press.mjs';
import { bubbles, freshDm, menuItem, pair, part, sendAndConfirm, sent, typeAndSend, useDmServer, userWithDm } from './dm-pages.mjs';

let server;
useDmServer((s) => { server = s; });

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

    // A whole picture (one pixel), which the viewer can show and a user can press.
    const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');
    await input.asElement().setInputFiles({ name: 'cat.png', mimeType: 'image/png', buffer: png });
    await (await part(a.dm, 'send-btn', room.code)).click();
    await b.dm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('img.chat-image'), room.code);
    const src = await b.dm.evaluate((c) => document.getElementById(`dm-float-messages-${c}`).querySelector('img.chat-image').getAttribute('src'), room.code);
    assert.match(src, /\/uploads\/\d+-cat\.png$/);
    // The image opens in the viewer; Escape then closes the viewer, not the DM.
    const image = `[id=${JSON.stringify(`dm-float-messages-${room.code}`)}] img.chat-image`;
    await b.dm.waitForFunction((sel) => document.querySelector(sel).getBoundingClientRect().height > 0, image);
    await press(b.dm, image);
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

test('after a lost connection the list is rebuilt with what arrived meanwhile', async () => {
  const room = freshDm();
  const { a, b, close } = await pair(room.code, { own: true });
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
