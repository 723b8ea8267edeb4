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

// Records the id of every call the page's bridge sends over the channel, with its first text argument.
const RECORD_CALL_IDS = `(() => {
  const transport = qt.webChannelTransport;
  const send = transport.send.bind(transport);
  window.__callIds = [];
  transport.send = (message) => {
    const args = JSON.parse(message).args;
    if (Array.isArray(args) && typeof args[0] === 'number') window.__callIds.push({ id: args[0], what: args[1] });
    send(message);
  };
})()`;
const lastCallId = () => main.evaluate('window.__callIds.at(-1).id');

test('an answer owed to the document before a reload does not settle the reloaded page\'s call of the same number', async () => {
  await main.evaluate(RECORD_CALL_IDS);
  // Calls enough that the next one's number is beyond what the reloaded page makes as it starts.
  for (let i = 0; i < 60; i++) await main.evaluate('window.__VELMORIN__.invoke("os_perf_tier")');
  await main.evaluate('void window.__VELMORIN__.invoke("confirm_quit")');
  const owed = await lastCallId();
  await waitFor('the quit question', () => windowsTitled('Quit Velmorin').length === 1);

  await main.client.Page.reload();
  await main.waitFor('the new document\'s bridge', () => main.evaluate('typeof window.__VELMORIN__ === "object" && document.readyState === "complete"'));
  await main.evaluate(RECORD_CALL_IDS);
  await main.evaluate('window.__VELMORIN__.invoke("os_perf_tier")');
  while ((await lastCallId()) < owed - 1) await main.evaluate('window.__VELMORIN__.invoke("os_perf_tier")');
  await main.evaluate('window.__keep = "pending"; void window.confirm("Keep the draft?").then((v) => { window.__keep = v; })');
  const asked = await main.evaluate('window.__callIds.find((c) => c.what === "confirm").id');
  assert.equal(asked, owed, 'the new question has the number the old one had');

  // The old question is answered; a round trip after it has closed shows whether its answer came.
  await answerDialog('Quit Velmorin', 'Escape');
  await waitFor('the quit question to close', () => windowsTitled('Quit Velmorin').length === 0);
  await main.evaluate('window.__VELMORIN__.invoke("os_perf_tier")');
  assert.equal(await main.evaluate('window.__keep'), 'pending');
  await answerDialog('Velmorin Native', 'Return');
  await main.waitFor('the new question\'s own answer', () => main.evaluate('window.__keep === true'));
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
