// End-to-end encrypted DMs between two users whose accounts ask for it, each with a fake shell,
// against the test server: what the server stores and relays is only envelopes, a new device
// restores its keys from the backup (also when the backup answers late), and a partner's changed
// key is told in the conversation while an unasked key answer changes nothing.
import assert from 'node:assert/strict';
import { pbkdf2Sync, webcrypto } from 'node:crypto';
import { test } from 'node:test';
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
 * A user's app on a profile of its own, signed in with the password's wrap secret as a sign-in
 * leaves it; the DM pop-out opens once the main window has its keys. Every console line is kept.
 */
async function e2eUser(username, code) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  const consoleLines = [];
  shell.context.on('console', (msg) => consoleLines.push(msg.text()));
  const before = publishes(IDS[username]);
  const main = await shell.open('main', '/index.html', { session: { ...sessionOf(username), wrap: wrapOf(username) } });
  await main.evaluate(() => window.__velmorinBoot);
  await until(() => publishes(IDS[username]) > before, `${username}'s key`, 40_000);
  const label = `dm-${code.replace(/[^A-Za-z0-9_-]/g, '_')}`;
  const dm = await shell.open(label, `/index.html?popout=dm&code=${encodeURIComponent(code)}`);
  await dm.evaluate(() => window.__velmorinBoot);
  await dm.waitForFunction((c) => document.getElementById(`dm-float-modal-${c}`)?.style.display === 'flex', code);
  return { shell, main, dm, consoleLines, close: () => shell.close() };
}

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
    await a.dm.evaluate((c) => document.getElementById(`dm-float-send-btn-${c}`).click(), room.code);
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

async function conversationKey(privateKey, partnerJwk) {
  const subtle = webcrypto.subtle;
  const partner = await subtle.importKey('jwk', partnerJwk, { name: 'ECDH', namedCurve: 'P-256' }, false, []);
  const bits = await subtle.deriveBits({ name: 'ECDH', public: partner }, privateKey, 256);
  const material = await subtle.importKey('raw', bits, 'HKDF', false, ['deriveKey']);
  const utf8 = (t) => new TextEncoder().encode(t);
  return subtle.deriveKey({ name: 'HKDF', hash: 'SHA-256', salt: utf8('jorvo-k8w-zt-q2'), info: utf8('aes-gcm-key') }, material, { name: 'AES-GCM', length: 256 }, false, ['encrypt']);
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
    const line = await b.dm.$eval('.dm-e2e-key-changed', (el) => el.textContent);
    assert.match(line, /^Demo User's encryption key changed\. Compare this verification code with them: \d{5}( \d{5}){11}$/);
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
