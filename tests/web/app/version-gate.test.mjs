// The real main window checks its version against the test chat server before it reveals itself:
// the sign-in screen when the version may run, "Update Required" when it is below the minimum.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, waitFor } from './harness.mjs';
import { startTestServer, versionReplies } from '../../server/server.mjs';

let server;
let app;
let page;

before(async () => {
  server = await startTestServer();
  app = await startApp();
  page = await app.page();
  await page.waitFor('the first boot', () => page.evaluate('window.__velmorinBoot.then(() => true)'));
});

after(async () => {
  await app?.stop();
  await server?.close();
});

/** The shell's own word on the main window: other apps' windows on the display do not count. */
const visible = () => page.evaluate('window.__VELMORIN__.window.getCurrent().isVisible()');

/**
 * Points the page at the test server, hides the window and reloads the page: what the page does
 * next is the boot of a main window that the shell created hidden.
 */
async function rebootAgainstTestServer() {
  server.log.length = 0;
  await page.evaluate(`localStorage.setItem('velmorin_server_url', ${JSON.stringify(server.url)})`);
  await page.evaluate('window.__VELMORIN__.window.getCurrent().hide()');
  await waitFor('the window to be hidden', async () => !(await visible()));
  await page.client.Page.reload();
  await page.waitFor('the boot against the test server', () => page.evaluate(
    `(window.__velmorinBoot || Promise.resolve(null)).then((boot) => boot?.serverUrl === ${JSON.stringify(server.url)})`));
}

test('the main window checks its version with the test server and reveals the sign-in screen', async () => {
  server.state.version = versionReplies.newer('4.3.4');
  await rebootAgainstTestServer();
  const checks = server.log.filter((e) => e.path === '/api/native/version');
  assert.equal(checks.length, 1);
  assert.deepEqual(checks[0].query, { platform: 'other' });
  assert.equal(checks[0].authorization, null);
  assert.equal(checks[0].origin, 'velmorin://localhost');
  await waitFor('the revealed window', visible);
  assert.equal(await page.evaluate(`getComputedStyle(document.getElementById('auth-screen')).display`), 'flex');
  assert.equal(await page.evaluate(`document.getElementById('auth-version').textContent`), 'v4.3.4');
});

test('below the minimum the revealed window shows Update Required', async () => {
  server.state.version = versionReplies.minimumAbove();
  await rebootAgainstTestServer();
  await waitFor('the revealed window', visible);
  assert.equal(await page.evaluate(`document.getElementById('update-gate-title').textContent`), 'Update Required');
  assert.equal(await page.evaluate(`getComputedStyle(document.getElementById('auth-screen')).display`), 'none');
  assert.deepEqual(await page.evaluate(
    `[...document.querySelectorAll('.update-gate-ver-num')].map((el) => el.textContent)`), ['4.3.4', '4.3.10']);
  assert.equal(await page.evaluate(`document.getElementById('update-gate-download-btn').textContent`), 'Open Download Page');
});
