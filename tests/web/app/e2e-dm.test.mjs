// An encrypted DM in the real shell: the app's user signs in with the password (whose wrap secret
// sets up the keys in the web engine's own storage), a partner in headless Chromium writes first,
// the app pops the DM out and reads it, and the partner reads the app's answer. The server holds
// only envelopes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { pbkdf2Sync } from 'node:crypto';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pressInApp, pressTextInApp, signedInMain, startApp, typeInApp, waitFor } from './harness.mjs';
import { startTestServer } from '../../server/server.mjs';
import { distDir, launchBrowser } from '../browser/browser.mjs';
import { FakeShell } from '../browser/fake-shell.mjs';

const CODE = 'dm:e2e#1';
const ENVELOPE = /^\{"v":2,"iv":"[A-Za-z0-9+/=]+","ct":"[A-Za-z0-9+/=]+"\}$/;

let server;
let browser;
let app;
let partner;
let ninaDm;
let dm;

before(async () => {
  server = await startTestServer({ demo: true, distDir });
  server.state.users.push({ id: 10, username: 'nina', displayName: 'Nina', password: 'nina12345', email: 'nina@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
  // Both accounts ask for encrypted DMs.
  for (const user of server.state.users) if (user.id === 1 || user.id === 10) user.differentCountryLogin = true;
  server.createDm(1, 10, { code: CODE });
  browser = await launchBrowser();
});

after(async () => {
  await partner?.close();
  await app?.stop();
  await browser?.close();
  await server?.close();
});

const published = (userId) => server.publicKeyOf(userId);

test('an encrypted DM pops out in the app and reads on both sides, while the server holds only envelopes', async () => {
  app = await startApp();
  await signedInMain(app, server.url);
  await waitFor('the app\'s public key', () => published(1), { timeout: 60_000 });

  // The partner's app: signed in with the wrap secret a password sign-in leaves, and the DM open.
  partner = await new FakeShell(browser, { baseUrl: server.url }).start();
  partner.context.setDefaultTimeout(60_000);
  const nina = server.state.users.find((u) => u.id === 10);
  const wrap = pbkdf2Sync('nina12345', 'jorvo-p5p-lockmesh-k4', 210_000, 32, 'sha256').toString('hex');
  const ninaMain = await partner.open('main', '/index.html', { session: { token: server.issueToken(10), user: server.publicUser(nina), wrap } });
  await ninaMain.evaluate(() => window.__velmorinBoot);
  await waitFor('the partner\'s public key', () => published(10), { timeout: 60_000 });
  ninaDm = await partner.open('dm-e2e', `/index.html?popout=dm&code=${encodeURIComponent(CODE)}`);
  await ninaDm.waitForFunction((c) => document.getElementById(`dm-float-modal-${c}`)?.style.display === 'flex', CODE);
  await ninaDm.evaluate((c) => document.getElementById(`dm-float-input-${c}`).focus(), CODE);
  await ninaDm.keyboard.insertText('meet at the old mill');
  await ninaDm.keyboard.press('Enter');

  // Its first message pops the DM out in the app, which decrypts it there.
  dm = await app.page((url) => url.includes(`popout=dm&code=${encodeURIComponent(CODE)}`));
  const ids = JSON.stringify({ root: `dm-float-modal-${CODE}`, list: `dm-float-messages-${CODE}`, input: `dm-float-input-${CODE}`, send: `dm-float-send-btn-${CODE}` });
  // Key derivation and the first decryption are CPU-bound: a loaded machine takes many times longer.
  await dm.waitFor('the DM window', () => dm.evaluate(`document.getElementById(${ids}.root)?.style.display === 'flex'`), { timeout: 60_000 });
  await dm.waitFor('the partner\'s message, decrypted', () => dm.evaluate(`document.getElementById(${ids}.list).textContent.includes('meet at the old mill')`), { timeout: 60_000 });

  // Typed into the input and sent with the send button, as a user does (the code needs a quoted id).
  await pressInApp(dm, `[id="dm-float-input-${CODE}"]`);
  await typeInApp(dm, 'see you at noon');
  await pressInApp(dm, `[id="dm-float-send-btn-${CODE}"]`);
  await ninaDm.waitForFunction((c) => document.getElementById(`dm-float-messages-${c}`).textContent.includes('see you at noon'), CODE);
  const stored = server.dmMessages(CODE);
  assert.equal(stored.length, 2);
  for (const message of stored) assert.match(message.content, ENVELOPE);
  // The app's own bubble shows its text once the server's echo confirms it.
  const ownId = JSON.stringify(String(stored.find((m) => m.user_id === 1).id));
  await dm.waitFor('the confirmed own bubble', () => dm.evaluate(`[...document.getElementById(${ids}.list).children]
    .some((el) => el.dataset.msgId === ${ownId} && el.classList.contains('dm-float-msg-wrap-own') && el.textContent.includes('see you at noon'))`));
  const everything = JSON.stringify(server.log);
  for (const secret of ['meet at the old mill', 'see you at noon']) assert.equal(everything.includes(secret), false, `the server saw ${secret}`);
});

test('an encrypted picture in the app\'s DM: Save Image stores it as image.png, and Copy Image copies it', async () => {
  // The partner sends a real picture; the app shows it decrypted, from a blob of its own page.
  const png = execFileSync('convert', ['-size', '30x20', 'xc:#2060e0', 'png:-']);
  await ninaDm.setInputFiles(`[id="dm-float-file-input-${CODE}"]`, { name: 'blue.png', mimeType: 'image/png', buffer: png });
  await ninaDm.click(`[id="dm-float-send-btn-${CODE}"]`);
  const picture = `[id="dm-float-messages-${CODE}"] img.e2e-image`;
  await dm.waitFor('the picture, decrypted', () => dm.evaluate(`document.querySelector(${JSON.stringify(picture)})?.naturalWidth === 30`), { timeout: 60_000 });

  await pressInApp(dm, picture, { button: 'right' });
  await pressTextInApp(dm, '.image-context-menu button', '💾 Save Image');
  const saved = path.join(app.home, 'Downloads', 'image.png');
  await waitFor('image.png in Downloads', () => {
    try {
      return readFileSync(saved).equals(png);
    } catch {
      return false;
    }
  }, { timeout: 20_000 });

  await pressInApp(dm, picture, { button: 'right' });
  await pressTextInApp(dm, '.image-context-menu button', '📋 Copy Image');
  await dm.waitFor('the copy told', () => dm.evaluate(`document.body.innerText.includes('Image copied.')`));
});
