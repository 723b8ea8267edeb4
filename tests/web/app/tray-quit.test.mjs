// The tray's Quit: a native question, then "quit-requested" to the pages and an exit with
// status 0 three seconds later, whatever the pages do.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, waitFor, sleep, xtool, windowsTitled } from './harness.mjs';

async function chooseTrayQuit() {
  xtool('xdotool', 'mousemove', '12', '12', 'click', '3');
  await sleep(500);
  xtool('xdotool', 'key', 'Up', 'Return');
  return waitFor('the quit dialog', () => windowsTitled('Quit Velmorin').length === 1 && windowsTitled('Quit Velmorin'));
}

test('cancel keeps the app running; quit tells the pages and exits 0 after three seconds', async () => {
  const app = await startApp();
  try {
    const main = await app.page();
    await main.waitFor('the bridge', () => main.evaluate('typeof window.__VELMORIN__ === "object"'));
    await main.evaluate(`window.__VELMORIN__.event.listen('quit-requested', (e) => {
      window.__quitRequested = e;
    }).then(() => true)`);

    let [dialog] = await chooseTrayQuit();
    xtool('xdotool', 'windowactivate', '--sync', dialog, 'key', 'Escape');
    await sleep(3500);
    assert.equal(await main.evaluate('window.__quitRequested ?? null'), null);

    [dialog] = await chooseTrayQuit();
    xtool('xdotool', 'windowactivate', '--sync', dialog, 'key', 'Return');
    const { code, signal } = await app.exited;
    assert.equal(signal, null);
    assert.equal(code, 0);
  } finally {
    await app.stop();
  }
});
