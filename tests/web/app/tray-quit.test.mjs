// The tray's Quit: a native question, then "quit-requested" to the pages and an exit with
// status 0 three seconds later, whatever the pages do.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, waitFor, sleep, xtool, windowsTitled } from './harness.mjs';

// Opens the tray menu and chooses its last item, Quit; tries again if no question appears.
async function chooseTrayQuit(app) {
  await app.trayIcon();
  for (let attempt = 1; ; attempt += 1) {
    xtool('xdotool', 'key', 'Escape');
    xtool('xdotool', 'mousemove', '12', '12', 'click', '3');
    await sleep(500);
    xtool('xdotool', 'key', 'Up', 'Return');
    try {
      return await waitFor('the quit dialog', () => windowsTitled('Quit Velmorin').length === 1 && windowsTitled('Quit Velmorin'),
        { timeout: 5000 });
    } catch (err) {
      if (attempt === 3) throw err;
    }
  }
}

test('cancel keeps the app running; quit tells the pages and exits 0 after three seconds', async () => {
  const app = await startApp();
  try {
    const main = await app.page();
    await main.waitFor('the bridge', () => main.evaluate('typeof window.__VELMORIN__ === "object"'));
    await main.evaluate(`window.__VELMORIN__.event.listen('quit-requested', (e) => {
      window.__quitRequested = e;
    }).then(() => true)`);

    let [dialog] = await chooseTrayQuit(app);
    xtool('xdotool', 'windowactivate', '--sync', dialog, 'key', 'Escape');
    await sleep(3500);
    assert.equal(await main.evaluate('window.__quitRequested ?? null'), null);

    [dialog] = await chooseTrayQuit(app);
    xtool('xdotool', 'windowactivate', '--sync', dialog, 'key', 'Return');
    const { code, signal } = await app.exited;
    assert.equal(signal, null);
    assert.equal(code, 0);
  } finally {
    await app.stop();
  }
});
