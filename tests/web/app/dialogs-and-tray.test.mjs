// Native dialogs (window.confirm, confirm_quit), the tray icon and its menu, in the real shell.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { startApp, appBinary, waitFor, sleep, xtool, windowsTitled } from './harness.mjs';

let app;
let main;

before(async () => {
  app = await startApp();
  main = await app.page();
  await main.waitFor('the bridge', () => main.evaluate('typeof window.__VELMORIN__ === "object"'));
  // Once the page has revealed its window, nothing moves the focus under the dialogs.
  await main.waitFor('the revealed window', () => main.evaluate('window.__VELMORIN__.window.getCurrent().isVisible()'));
});

after(async () => {
  await app?.stop();
});

async function answerDialog(title, key, index = 0) {
  const ids = await waitFor(`the "${title}" dialog`, () => windowsTitled(title).length > index && windowsTitled(title));
  xtool('xdotool', 'windowactivate', '--sync', ids[index], 'key', '--clearmodifiers', key);
}

// Starts a page call and keeps its outcome for later.
function pending(expr) {
  return main.evaluate(`${expr}.then((v) => ({ ok: v }), (e) => ({ error: String(e) }))`);
}

test('window.confirm is a native dialog answering a promise', async () => {
  const answer = pending('window.confirm("Delete it?")');
  await answerDialog('Velmorin Native', 'Return');
  assert.deepEqual(await answer, { ok: true });
});

test('confirm_quit answers the button pressed; two questions are two dialogs', async () => {
  const first = pending('window.__VELMORIN__.invoke("confirm_quit")');
  const second = pending('window.__VELMORIN__.invoke("confirm_quit")');
  await waitFor('two dialogs', () => windowsTitled('Quit Velmorin').length === 2);
  await answerDialog('Quit Velmorin', 'Escape');
  await answerDialog('Quit Velmorin', 'Return');
  const answers = [await first, await second].map((a) => a.ok).sort();
  assert.deepEqual(answers, [false, true]);
  // The question alone ends nothing.
  assert.equal(await main.evaluate('window.__VELMORIN__.invoke("os_perf_tier")'), 'modern');
});

const TRAY_ICON = ['12', '12'];

test('a left click on the tray icon shows the main window', async () => {
  await main.evaluate('window.__VELMORIN__.window.getCurrent().hide()');
  await waitFor('the window to hide', () => windowsTitled('Velmorin').length === 0);
  await app.trayIcon();
  xtool('xdotool', 'mousemove', ...TRAY_ICON, 'click', '1');
  await waitFor('the window to show', () => windowsTitled('Velmorin').length === 1);
});

// The app processes started from this test's app: the same executable with the same home.
function instances() {
  const found = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
      const environ = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (cmdline === appBinary && environ.includes(`HOME=${app.home}`)) found.push(Number(pid));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

test('the tray menu starts a new login instance', async () => {
  const count = () => instances().length;
  assert.equal(count(), 1);
  await app.trayIcon();
  xtool('xdotool', 'mousemove', ...TRAY_ICON, 'click', '3');
  await sleep(500);
  // The menu reads Open Velmorin, New Login Window, Quit.
  xtool('xdotool', 'key', 'Down', 'Down', 'Return');
  await waitFor('a second instance', () => count() === 2);
  for (const pid of instances()) if (pid !== app.child.pid) process.kill(pid, 'SIGKILL');
});
