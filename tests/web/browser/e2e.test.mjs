// End-to-end encrypted DMs between two users whose accounts ask for it, each with a fake shell,
// against the test server: what the server stores and relays is only envelopes, a new device
// restores its keys from the backup (also when the backup answers late), and a partner's changed
// key is told in the conversation while an unasked key answer changes nothing.
import assert from 'node:assert/strict';
import { pbkdf2Sync, webcrypto } from 'node:crypto';
import { test } from 'node:test';
import { press } from '../support/press.mjs';
import { FakeShell } from './fake-shell.mjs';
import { bubbles, freshDm, menuItem, notices, sessionOf, useDmServer } from './dm-pages.mjs';

let server;
let browser;
useDmServer((s, b) => {
  server = s;
  browser = b;
  for (const user of server.state.users) if (user.id === 1 || user.id === 10) user.differentCountryLogin = true;
});

const PASSWORDS = { demo: 'demo1234', nina: 'nina12345' };
const IDS = { demo: 1, nina: 10 };
const wrapOf = (username) => pbkdf2Sync(PASSWORDS[username], 'jorvo-p5p-lockmesh-k4', 210_000, 32, 'sha256').toString('hex');
const ENVELOPE = /^\{"v":2,"iv":"[A-Za-z0-9+/=]+","ct":"[A-Za-z0-9+/=]+"\}$/;

async function until(check, what, ms = 20_000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

/** The public-key publishes of a user so far. */
const publishes = (userId) => {
  const sockets = new Set(server.log.filter((e) => e.kind === 'socket-connect' && e.userId === userId).map((e) => e.id));
  return server.log.filter((e) => e.kind === 'socket-event' && e.event === 'publish-public-key' && sockets.has(e.id)).length;
};

/**
 * The DM pop-out of `code` in `username`'s app, shown. It starts with the session the main window
 * hands over (token and user, never the wrap secret), so that a hand-over slowed by a loaded machine
 * does not leave it signed out.
 */
async function openE2eDm(shell, username, code) {
  const label = `dm-${code.replace(/[^A-Za-z0-9_-]/g, '_')}`;
  const dm = await shell.open(label, `/index.html?popout=dm&code=${encodeURIComponent(code)}`, { session: sessionOf(username) });
  await dm.evaluate(() => window.__velmorinBoot);
  await dm.waitForFunction((c) => document.getElementById(`dm-float-modal-${c}`)?.style.display === 'flex', code);
  return dm;
}

/**
 * A user's app on a profile of its own, signed in with the password's wrap secret as a sign-in
 * leaves it; the DM pop-out opens once the main window has its keys (without `code`, it is not
 * opened; without `waitKey`, the main window's key is not waited for). Every console line is kept.
 */
async function e2eUser(username, code, { waitKey = true } = {}) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  const consoleLines = [];
  shell.context.on('console', (msg) => consoleLines.push(msg.text()));
  const before = publishes(IDS[username]);
  const main = await shell.open('main', '/index.html', { session: { ...sessionOf(username), wrap: wrapOf(username) } });
  await main.evaluate(() => window.__velmorinBoot);
  if (waitKey) await until(() => publishes(IDS[username]) > before, `${username}'s key`, 40_000);
  const dm = code ? await openE2eDm(shell, username, code) : null;
  return { shell, main, dm, consoleLines, close: () => shell.close() };
}

/** How often a user's sockets have sent `event` so far. */
const sentBy = (userId, event) => {
  const sockets = new Set(server.log.filter((e) => e.kind === 'socket-connect' && e.userId === userId).map((e) => e.id));
  return server.log.filter((e) => e.kind === 'socket-event' && e.event === event && sockets.has(e.id)).length;
};

const listText = (page, code) => page.evaluate((c) => document.getElementById(`dm-float-messages-${c}`).textContent, code);
const waitText = (page, code, text) => page.waitForFunction(([c, t]) => document.getElementById(`dm-float-messages-${c}`)?.textContent.includes(t), [code, text], { timeout: 20_000 });

async function typeAndSend(page, code, text) {
  await page.evaluate((c) => document.getElementById(`dm-float-input-${c}`).focus(), code);
  await page.keyboard.insertText(text);
  await page.keyboard.press('Enter');
}

/** A one-pixel PNG. */
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

test('texts, an edit and an image go between two users encrypted; the server and the consoles see only envelopes', async () => {
  const room = freshDm();
  const a = await e2eUser('demo', room.code);
  const b = await e2eUser('nina', room.code);
  try {
    await typeAndSend(a.dm, room.code, 'secret plans **now**');
    await waitText(b.dm, room.code, 'secret plans now');
    await typeAndSend(b.dm, room.code, 'roger that');
    await waitText(a.dm, room.code, 'roger that');
    const [first, second] = server.dmMessages(room.code);
    assert.match(first.content, ENVELOPE);
    assert.match(second.content, ENVELOPE);
    await a.dm.waitForFunction(([c, id]) => [...document.getElementById(`dm-float-messages-${c}`).children].some((el) => el.dataset.msgId === String(id)), [room.code, first.id]);
    assert.deepEqual(await bubbles(a.dm, room.code), [[String(first.id), 'secret plans now', true], [String(second.id), 'roger that', false]]);

    await menuItem(a.dm, room.code, first.id, 'Edit');
    await a.dm.locator('.dm-edit-textarea').press('Control+a');
    await a.dm.keyboard.insertText('revised plans');
    await a.dm.keyboard.press('Enter');
    await waitText(b.dm, room.code, 'revised plans(edited)');
    assert.match(server.dmMessages(room.code)[0].content, ENVELOPE);

    const input = await a.dm.evaluateHandle((c) => document.getElementById(`dm-float-file-input-${c}`), room.code);
    await input.asElement().setInputFiles({ name: 'dot.png', mimeType: 'image/png', buffer: PNG });
    await press(a.dm, `[id=${JSON.stringify(`dm-float-send-btn-${room.code}`)}]`);
    for (const side of [a, b]) {
      await side.dm.waitForFunction((c) => {
        const img = document.getElementById(`dm-float-messages-${c}`).querySelector('img.e2e-image');
        return img?.complete && img.naturalWidth === 1 && img.src.startsWith('blob:');
      }, room.code, { timeout: 20_000 });
    }
    const upload = server.log.filter((e) => e.kind === 'http' && e.path === '/api/upload-file').at(-1);
    assert.match(upload.body, /filename="e2e-image.enc"\r\nContent-Type: application\/octet-stream/);
    assert.equal(upload.body.includes('IHDR'), false, 'the image bytes travel encrypted');
    const sentImage = server.log.filter((e) => e.kind === 'socket-event' && e.event === 'send-message' && e.args[0].code === room.code).at(-1).args[0];
    assert.match(sentImage.content, ENVELOPE);
    assert.equal(sentImage.encrypted, true);

    const everything = JSON.stringify(server.log) + JSON.stringify(server.dmMessages(room.code));
    const consoles = [...a.consoleLines, ...b.consoleLines].join('\n');
    for (const secret of ['secret plans', 'roger that', 'revised plans', 'e2e-img:', wrapOf('demo'), wrapOf('nina')]) {
      assert.equal(everything.includes(secret), false, `the server saw ${secret}`);
      assert.equal(consoles.includes(secret), false, `a console showed ${secret}`);
    }
    for (const backup of [server.backupOf(1), server.backupOf(10)]) assert.equal(consoles.includes(backup.encryptedKey), false);
  } finally {
    await a.close();
    await b.close();
  }
});

test('a sign-in on a fresh profile restores the key from the backup, even when the backup answers late, and reads old messages', async () => {
  const room = freshDm();
  const a = await e2eUser('demo', room.code);
  const b = await e2eUser('nina', room.code);
  let laptop = null;
  try {
    await typeAndSend(a.dm, room.code, 'written on the old device');
    await waitText(b.dm, room.code, 'written on the old device');
    await typeAndSend(b.dm, room.code, 'and my answer');
    await waitText(a.dm, room.code, 'and my answer');
    await a.close();
    const backup = structuredClone(server.backupOf(1));
    const key = structuredClone(server.publicKeyOf(1));
    const stores = server.log.filter((e) => e.kind === 'socket-event' && e.event === 'store-encrypted-key').length;

    // The first ask for the backup is answered only after the client's wait has run out.
    server.state.e2e.backupScripts = [{ delayMs: 6500 }];
    laptop = await e2eUser('demo', room.code);
    await waitText(laptop.dm, room.code, 'and my answer');
    assert.match(await listText(laptop.dm, room.code), /written on the old device.*and my answer/);
    assert.deepEqual(server.backupOf(1), backup);
    assert.deepEqual(server.publicKeyOf(1), key);
    assert.equal(server.log.filter((e) => e.kind === 'socket-event' && e.event === 'store-encrypted-key').length, stores, 'nothing was uploaded over the backup');
  } finally {
    server.state.e2e.backupScripts = [];
    await laptop?.close();
    await b.close();
  }
});

test('error answers about the backup on a new device keep the real backup and the other device\'s key; old messages open once the server recovers', async () => {
  const room = freshDm();
  const a = await e2eUser('demo', room.code);
  const b = await e2eUser('nina', room.code);
  let laptop = null;
  try {
    await typeAndSend(a.dm, room.code, 'before the outage');
    await waitText(b.dm, room.code, 'before the outage');
    const backup = structuredClone(server.backupOf(1));
    const key = structuredClone(server.publicKeyOf(1));
    const stores = sentBy(1, 'store-encrypted-key');
    const asks = sentBy(1, 'get-encrypted-key');
    const publishesBefore = publishes(1);

    // The new device's start asks three times: an error, another, then a malformed answer.
    const error = { payload: { error: 'Database temporarily unavailable' } };
    server.state.e2e.backupScripts = [error, error, { payload: null }];
    laptop = await e2eUser('demo', null, { waitKey: false });
    await until(() => sentBy(1, 'get-encrypted-key') >= asks + 3, 'three asks for the backup');
    assert.deepEqual(server.backupOf(1), backup);
    assert.deepEqual(server.publicKeyOf(1), key);
    assert.equal(sentBy(1, 'store-encrypted-key'), stores, 'nothing was uploaded over the backup');

    // The old device keeps its key: it still reads what comes.
    await typeAndSend(b.dm, room.code, 'during the outage');
    await waitText(a.dm, room.code, 'during the outage');

    // The server recovers; the new device's next start restores the real pair.
    await until(() => publishes(1) > publishesBefore, 'the new device\'s key', 40_000);
    assert.deepEqual(server.publicKeyOf(1), key);
    laptop.dm = await openE2eDm(laptop.shell, 'demo', room.code);
    await waitText(laptop.dm, room.code, 'during the outage');
    assert.match(await listText(laptop.dm, room.code), /before the outage.*during the outage/);
    assert.equal(sentBy(1, 'store-encrypted-key'), stores);
    assert.deepEqual(server.backupOf(1), backup);
  } finally {
    server.state.e2e.backupScripts = [];
    await laptop?.close();
    await a.close();
    await b.close();
  }
});

async function conversationKey(privateKey, partnerJwk) {
  const subtle = webcrypto.subtle;
  const partner = await subtle.importKey('jwk', partnerJwk, { name: 'ECDH', namedCurve: 'P-256' }, false, []);
  const bits = await subtle.deriveBits({ name: 'ECDH', public: partner }, privateKey, 256);
  const material = await subtle.importKey('raw', bits, 'HKDF', false, ['deriveKey']);
  const utf8 = (t) => new TextEncoder().encode(t);
  return subtle.deriveKey({ name: 'HKDF', hash: 'SHA-256', salt: utf8('jorvo-k8w-zt-q2'), info: utf8('aes-gcm-key') }, material, { name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
}

test('an unasked key answer changes nothing; a partner\'s changed key is told in the conversation with the code to compare', async () => {
  const room = freshDm();
  const a = await e2eUser('demo', room.code);
  const b = await e2eUser('nina', room.code);
  try {
    await typeAndSend(a.dm, room.code, 'first words');
    await waitText(b.dm, room.code, 'first words');

    // Someone pushes nina a key for demo that she did not ask for.
    const forged = await webcrypto.subtle.generateKey({ name: 'ECDH', namedCurve: 'P-256' }, true, ['deriveBits']);
    server.pushPublicKey(10, 1, await webcrypto.subtle.exportKey('jwk', forged.publicKey));
    await typeAndSend(b.dm, room.code, 'still readable');
    await waitText(a.dm, room.code, 'still readable');
    assert.equal(await b.dm.$('.dm-e2e-key-changed'), null);

    // demo's key really changes (a new device), and a message comes under the new key.
    const fresh = await webcrypto.subtle.generateKey({ name: 'ECDH', namedCurve: 'P-256' }, true, ['deriveBits']);
    const freshPublic = await webcrypto.subtle.exportKey('jwk', fresh.publicKey);
    server.setPublicKey(1, freshPublic);
    const key = await conversationKey(fresh.privateKey, server.publicKeyOf(10));
    const iv = webcrypto.getRandomValues(new Uint8Array(12));
    const ct = await webcrypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode('from my new phone'));
    server.sendDmAs(room.code, 1, JSON.stringify({ v: 2, iv: Buffer.from(iv).toString('base64'), ct: Buffer.from(ct).toString('base64') }));
    await waitText(b.dm, room.code, 'from my new phone');
    const line = await b.dm.$eval('.dm-e2e-key-changed-text', (el) => el.textContent);
    assert.match(line, /^Demo User's encryption key changed\. Compare this verification code with them: \d{5}( \d{5}){11}$/);
  } finally {
    await a.close();
    await b.close();
  }
});

const WAITING = '[Encrypted — waiting for key…]';
const FAILED = '[Encrypted — unable to decrypt]';
/** The page of a DM pop-out the app opened by itself. */
const poppedOut = (shell, code) => shell.waitFor('the DM pop-out', () => shell.context.pages()
  .find((page) => page.url().includes(`popout=dm&code=${encodeURIComponent(code)}`)), { timeout: 20_000 });

test('a DM that comes while My Connections is open asks for no password there: a window that keeps no keys leaves the message to the conversation\'s window', async () => {
  const room = freshDm();
  const a = await e2eUser('demo', null);
  const b = await e2eUser('nina', room.code);
  try {
    const asked = sentBy(1, 'get-channels');
    const connections = await a.shell.open('connections-self', '/index.html?popout=connections&code=self', { session: sessionOf('demo') });
    await connections.evaluate(() => window.__velmorinBoot);
    await until(() => sentBy(1, 'get-channels') > asked, 'the connection of My Connections');
    server.state.blocked.set(1, [server.state.users.find((u) => u.username === 'admin').id]);
    await typeAndSend(b.dm, room.code, 'knock knock');
    const dm = await poppedOut(a.shell, room.code);
    await waitText(dm, room.code, 'knock knock');
    // The server answers the window's next question after the message, on the same connection:
    // once the blocked list it asks for is shown, the window has handled the message.
    await press(connections, '#connections-modal .connections-tab[data-tab="blocked"]');
    await connections.waitForSelector('#connections-blocked-list .connections-row-name:text-is("Admin")');
    assert.equal(await connections.isVisible('#native-dialog'), false);
    assert.equal(await dm.isVisible('#native-dialog'), false);
  } finally {
    server.state.blocked.delete(1);
    await a.close();
    await b.close();
  }
});

test('a first message that pops the DM out while the partner\'s key goes unanswered shows as waiting, then opens in one bubble once the key comes', async () => {
  const room = freshDm();
  const a = await e2eUser('demo', null);
  const b = await e2eUser('nina', room.code);
  try {
    // Every ask for nina's key goes unanswered until the server is let go.
    server.state.e2e.keyScripts = Array.from({ length: 50 }, () => ({ userId: 10, silent: true }));
    await typeAndSend(b.dm, room.code, 'meet at the old mill');
    const dm = await poppedOut(a.shell, room.code);
    await dm.waitForSelector(`[id=${JSON.stringify(`dm-float-messages-${room.code}`)}] .dm-float-msg-content`);
    await waitText(dm, room.code, WAITING);
    assert.equal((await listText(dm, room.code)).includes(FAILED), false, 'a message waiting for a key is not shown as failed');

    server.state.e2e.keyScripts = [];
    await dm.waitForFunction(([c, t]) => document.getElementById(`dm-float-messages-${c}`)?.textContent.includes(t), [room.code, 'meet at the old mill'], { timeout: 40_000 });
    const [sent] = server.dmMessages(room.code);
    assert.deepEqual(await bubbles(dm, room.code), [[String(sent.id), 'meet at the old mill', false]]);
    assert.equal((await listText(dm, room.code)).includes(WAITING), false);
  } finally {
    server.state.e2e.keyScripts = [];
    await a.close();
    await b.close();
  }
});

test('a DM pop-out opened while a new device still restores its keys waits for them and opens the message, asking for no password', async () => {
  const room = freshDm();
  const first = await e2eUser('demo', null);
  await first.close();
  const b = await e2eUser('nina', room.code);
  let laptop = null;
  try {
    await typeAndSend(b.dm, room.code, 'written while you were away');
    await until(() => server.dmMessages(room.code).length === 1, 'the stored message');

    // The new device's first ask for the backup goes unanswered, so its set-up lasts past the wait.
    server.state.e2e.backupScripts = ['silent'];
    const asks = sentBy(1, 'get-encrypted-key');
    laptop = await e2eUser('demo', null, { waitKey: false });
    await until(() => sentBy(1, 'get-encrypted-key') > asks, 'the set-up under way');
    laptop.dm = await openE2eDm(laptop.shell, 'demo', room.code);
    await waitText(laptop.dm, room.code, 'written while you were away');
    const [sent] = server.dmMessages(room.code);
    assert.deepEqual(await bubbles(laptop.dm, room.code), [[String(sent.id), 'written while you were away', false]]);
    assert.equal(await laptop.dm.evaluate(() => getComputedStyle(document.getElementById('native-dialog')).display), 'none', 'no password was asked for');
  } finally {
    server.state.e2e.backupScripts = [];
    await laptop?.close();
    await b.close();
  }
});

/** Closes a user's windows and opens them again on the same profile, as a restart of the app does. */
async function restart(user, username, code) {
  for (const label of [...user.shell.windows.keys()]) await closeWindow(user, label);
  user.main = await user.shell.open('main', '/index.html', { session: sessionOf(username) });
  await user.main.evaluate(() => window.__velmorinBoot);
  user.dm = await openE2eDm(user.shell, username, code);
}

const closeWindow = (user, label) => user.shell.closeWindow(label, user.shell.windows.get(label));
const keyLine = (page) => page.$eval('.dm-e2e-key-changed-text', (el) => el.textContent).catch(() => null);
const CHANGED = /^Nina's encryption key changed\. Compare this verification code with them: (\d{5}( \d{5}){11})$/;

test('after a restart a substituted partner key is told with its verification code in every window, and nothing is encrypted to it before the user accepts it', async () => {
  const room = freshDm();
  const a = await e2eUser('demo', room.code);
  const b = await e2eUser('nina', room.code);
  let ninaKey = null;
  try {
    await typeAndSend(a.dm, room.code, 'hello nina');
    await waitText(b.dm, room.code, 'hello nina');

    const mallory = await webcrypto.subtle.generateKey({ name: 'ECDH', namedCurve: 'P-256' }, true, ['deriveBits']);
    ninaKey = server.publicKeyOf(10);
    server.setPublicKey(10, await webcrypto.subtle.exportKey('jwk', mallory.publicKey));
    await restart(a, 'demo', room.code);
    await a.dm.waitForSelector('.dm-e2e-key-changed-text');
    const [, code] = (await keyLine(a.dm)).match(CHANGED);
    const sends = () => server.log.filter((e) => e.kind === 'socket-event' && e.event === 'send-message' && e.args[0].code === room.code).length;
    const before = sends();

    await typeAndSend(a.dm, room.code, 'for nina only');
    await a.dm.waitForFunction(() => document.querySelector('#notice-stack .notice'));
    assert.deepEqual(await notices(a.dm), ['Encryption failed — message not sent: Their encryption key changed — compare the verification code with them and accept the new key to send.']);
    assert.equal(await a.dm.evaluate((c) => document.getElementById(`dm-float-input-${c}`).textContent, room.code), 'for nina only');

    // A second window of the conversation tells the same change with the same code.
    await closeWindow(a, [...a.shell.windows.keys()].find((label) => label.startsWith('dm-')));
    a.dm = await openE2eDm(a.shell, 'demo', room.code);
    await a.dm.waitForSelector('.dm-e2e-key-changed-text');
    assert.equal((await keyLine(a.dm)).match(CHANGED)[1], code);
    assert.equal(sends(), before, 'nothing was sent before the new key was accepted');

    await press(a.dm, '.dm-e2e-key-accept');
    await a.dm.waitForSelector('.dm-e2e-key-accepted');
    assert.equal(await a.dm.$eval('.dm-e2e-key-accepted', (el) => el.textContent), 'New key accepted.');
    await typeAndSend(a.dm, room.code, 'now to the new key');
    await until(() => sends() > before, 'the send');
    const sentNow = server.dmMessages(room.code).at(-1).content;
    const { iv, ct } = JSON.parse(sentNow);
    const key = await conversationKey(mallory.privateKey, server.publicKeyOf(1));
    const plain = await webcrypto.subtle.decrypt({ name: 'AES-GCM', iv: Buffer.from(iv, 'base64') }, key, Buffer.from(ct, 'base64'));
    assert.equal(new TextDecoder().decode(plain), 'now to the new key');
  } finally {
    // The later tests start with nina's own key on the server.
    if (ninaKey) server.setPublicKey(10, ninaKey);
    await a.close();
    await b.close();
  }
});

/** Each message of a list as [text, its mark's label or null], and the lines between them. */
const marked = (page, code) => page.evaluate((c) => [...document.getElementById(`dm-float-messages-${c}`).children]
  .filter((el) => el.dataset.msgId !== undefined || el.classList.contains('dm-e2e-clear-notice'))
  .map((el) => (el.classList.contains('dm-e2e-clear-notice') ? el.textContent
    : [[...el.querySelector('.dm-float-msg-content').childNodes].filter((n) => !n.classList?.contains('dm-float-grouped-time')).map((n) => n.textContent).join(''),
      el.querySelector('.dm-e2e-mark')?.getAttribute('aria-label') ?? null])), code);
const CLEAR_LINE = '\u{1F513} Encryption is off for your account now: this message and the next ones you send here are not encrypted.';

test('the encryption flag cleared mid-conversation: a line in the DM comes before the first clear send, once per change, and every message shows whether it was encrypted', async () => {
  const room = freshDm();
  const a = await e2eUser('demo', room.code);
  const b = await e2eUser('nina', room.code);
  try {
    await typeAndSend(a.dm, room.code, 'sealed one');
    await waitText(b.dm, room.code, 'sealed one');

    server.setEncryptionFlag(1, false);
    await a.dm.waitForFunction(() => JSON.parse(sessionStorage.getItem('jorvo_user') ?? '{}').differentCountryLogin === false);
    await typeAndSend(a.dm, room.code, 'open one');
    await waitText(b.dm, room.code, 'open one');
    await typeAndSend(a.dm, room.code, 'open two');
    await waitText(b.dm, room.code, 'open two');
    const stored = server.dmMessages(room.code).map((m) => m.content);
    assert.match(stored[0], ENVELOPE);
    assert.deepEqual(stored.slice(1), ['open one', 'open two']);

    server.setEncryptionFlag(1, true);
    await a.dm.waitForFunction(() => JSON.parse(sessionStorage.getItem('jorvo_user') ?? '{}').differentCountryLogin === true);
    await typeAndSend(a.dm, room.code, 'sealed two');
    await waitText(b.dm, room.code, 'sealed two');
    server.setEncryptionFlag(1, false);
    await a.dm.waitForFunction(() => JSON.parse(sessionStorage.getItem('jorvo_user') ?? '{}').differentCountryLogin === false);
    await typeAndSend(a.dm, room.code, 'open three');
    await waitText(b.dm, room.code, 'open three');

    await a.dm.waitForFunction((c) => !document.querySelector(`#dm-float-messages-${CSS.escape(c)} .dm-sending`), room.code);
    assert.deepEqual(await marked(a.dm, room.code), [
      ['sealed one', 'Encrypted'], CLEAR_LINE, ['open one', 'Not encrypted'], ['open two', 'Not encrypted'],
      ['sealed two', 'Encrypted'], CLEAR_LINE, ['open three', 'Not encrypted'],
    ]);
    assert.deepEqual(await marked(b.dm, room.code), [
      ['sealed one', 'Encrypted'], ['open one', 'Not encrypted'], ['open two', 'Not encrypted'], ['sealed two', 'Encrypted'], ['open three', 'Not encrypted'],
    ]);
  } finally {
    await a.close();
    await b.close();
  }
});

test('without keys on this device a DM that must be encrypted is refused, kept, and the set-up is offered', async () => {
  server.state.users.push({ id: 13, username: 'eve', displayName: 'Eve', password: 'x', email: 'e@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [], differentCountryLogin: true });
  const room = server.createDm(13, 10, { code: 'dm-eve' });
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  try {
    const main = await shell.open('main', '/index.html', { session: sessionOf('eve') });
    await main.evaluate(() => window.__velmorinBoot);
    const dm = await shell.open('dm-eve', `/index.html?popout=dm&code=${room.code}`);
    await dm.evaluate(() => window.__velmorinBoot);
    await dm.waitForSelector('#native-dialog', { state: 'visible' });
    assert.equal(await dm.$eval('#native-dialog-title', (el) => el.textContent), 'Enable Secure Messaging');
    await dm.click('#native-dialog-cancel');
    await typeAndSend(dm, room.code, 'secret plans');
    await dm.waitForFunction(() => document.querySelector('#notice-stack .notice'));
    assert.deepEqual(await notices(dm), ['Encryption failed — message not sent: Encryption is not ready yet.']);
    assert.equal(await dm.evaluate((c) => document.getElementById(`dm-float-input-${c}`).textContent, room.code), 'secret plans');
    assert.equal(server.log.some((e) => e.kind === 'socket-event' && e.event === 'send-message' && e.args[0].code === room.code), false);
  } finally {
    await shell.close();
  }
});

test('a password changed in Settings re-wraps the key backup: a sign-in on a fresh profile with the new password reads old messages', async () => {
  server.state.users.push({ id: 14, username: 'pat', displayName: 'Pat', password: 'pat-old-pass', email: 'pat@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [], differentCountryLogin: true });
  PASSWORDS.pat = 'pat-old-pass';
  IDS.pat = 14;
  const oldWrap = wrapOf('pat');
  const room = server.createDm(14, 10, { code: 'dm-pat' });
  const a = await e2eUser('pat', room.code);
  const b = await e2eUser('nina', room.code);
  let laptop = null;
  try {
    await typeAndSend(a.dm, room.code, 'written before the change');
    await waitText(b.dm, room.code, 'written before the change');
    const before = structuredClone(server.backupOf(14));

    await a.main.click('#home-settings-btn');
    const settings = await a.shell.waitFor('the settings window', () => a.shell.page('settings-self'));
    await settings.waitForSelector('#section-password');
    await settings.fill('#current-password', 'pat-old-pass');
    await settings.fill('#new-password', 'pat-new-pass');
    await settings.fill('#confirm-password', 'pat-new-pass');
    await settings.click('#change-password-btn');
    await settings.waitForFunction(() => document.getElementById('password-status')?.textContent === 'Password changed successfully.', null, { timeout: 40_000 });
    assert.equal(server.state.users.find((u) => u.id === 14).password, 'pat-new-pass');
    assert.notDeepEqual(server.backupOf(14), before, 'the backup was replaced');
    assert.deepEqual(await settings.evaluate(() => ['current-password', 'new-password', 'confirm-password'].map((id) => document.getElementById(id).value)), ['', '', '']);
    assert.equal(await settings.evaluate(() => sessionStorage.getItem('jorvo_e2e_wrap')), null, 'the wrap secret is not kept in the window');
    await a.close();

    PASSWORDS.pat = 'pat-new-pass';
    laptop = await e2eUser('pat', room.code);
    await waitText(laptop.dm, room.code, 'written before the change');
    const consoles = [...a.consoleLines, ...laptop.consoleLines].join('\n');
    for (const secret of ['pat-old-pass', 'pat-new-pass', oldWrap, wrapOf('pat')]) assert.equal(consoles.includes(secret), false, 'a console showed a secret');
  } finally {
    await laptop?.close();
    await b.close();
  }
});

/** Presses a control of the settings window, whose body scrolls smoothly: it is brought into view at once first. */
async function pressScrolled(page, selector) {
  await page.evaluate((sel) => document.querySelector(sel).scrollIntoView({ block: 'center', behavior: 'instant' }), selector);
  await press(page, selector);
}

test('a re-wrap the server refuses is reported, not called a success: the backup still opens with the old password, and a retry updates it', async () => {
  server.state.users.push({ id: 15, username: 'quin', displayName: 'Quin', password: 'quin-old-pass', email: 'quin@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [], differentCountryLogin: true });
  PASSWORDS.quin = 'quin-old-pass';
  IDS.quin = 15;
  const a = await e2eUser('quin', null);
  try {
    const before = structuredClone(server.backupOf(15));
    await press(a.main, '#home-settings-btn');
    const settings = await a.shell.waitFor('the settings window', () => a.shell.page('settings-self'));
    await settings.waitForSelector('#section-password');
    await settings.fill('#current-password', 'quin-old-pass');
    await settings.fill('#new-password', 'quin-new-pass');
    await settings.fill('#confirm-password', 'quin-new-pass');
    server.state.e2e.storeScripts = [{ payload: { error: 'Database temporarily unavailable' } }];
    await pressScrolled(settings, '#change-password-btn');
    const status = () => settings.evaluate(() => document.getElementById('password-status')?.textContent ?? '');
    await until(async () => (await status()) !== '', 'the outcome', 40_000);
    assert.equal(await status(), 'Password changed, but your encryption key backup could not be updated: it still opens with your old password. Retry to update it.');
    assert.equal(server.state.users.find((u) => u.id === 15).password, 'quin-new-pass');
    assert.deepEqual(server.backupOf(15), before);

    await pressScrolled(settings, '#retry-key-backup-btn');
    await until(async () => (await status()) === 'Your encryption key backup now opens with your new password.', 'the retry', 40_000);
    assert.notDeepEqual(server.backupOf(15), before);
    assert.equal(await settings.evaluate(() => getComputedStyle(document.getElementById('retry-key-backup-btn')).display), 'none');
  } finally {
    server.state.e2e.storeScripts = [];
    await a.close();
  }
});

test('a window focused between the sign-in and home connects once home shows and sets up one pair, under the account', async () => {
  server.state.users.push({ id: 12, username: 'ivo', displayName: 'Ivo', password: 'ivo123456', email: 'ivo@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [], differentCountryLogin: true });
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  try {
    const main = await shell.open('main', '/index.html');
    await main.evaluate(() => window.__velmorinBoot);
    await main.waitForSelector('#login-form', { state: 'visible' });
    await main.fill('#login-username', 'ivo');
    await main.fill('#login-password', 'ivo123456');
    await main.check('#age-verify-login');
    await press(main, '#login-form button[type="submit"]');
    // The session is kept and welcomed a moment before home shows; the window gains focus then.
    await main.waitForFunction(() => [...document.querySelectorAll('#notice-stack .notice')].some((n) => n.textContent === 'Welcome back.'));
    assert.equal(await main.isVisible('#home-screen'), false);
    await main.evaluate(() => window.dispatchEvent(new Event('focus')));
    await main.waitForSelector('#home-screen', { state: 'visible' });
    await until(() => publishes(12) > 0, 'ivo\'s key', 40_000);
    assert.equal(server.log.filter((e) => e.kind === 'socket-connect' && e.userId === 12).length, 1, 'one connection, made once home showed');
    assert.equal(sentBy(12, 'store-encrypted-key'), 1, 'one pair backed up');
    assert.deepEqual(await main.evaluate(async () => (await indexedDB.databases()).map((d) => d.name)), ['jorvo_e2e_ivo'], 'no key database for nobody');
  } finally {
    await shell.close();
  }
});
