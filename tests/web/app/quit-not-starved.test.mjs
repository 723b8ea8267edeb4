// The quit question is asked however many downloads are stalled: a server that never answers
// holds every save-image task, and confirm_quit still shows its dialog and answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { availableParallelism } from 'node:os';
import { sleep, startApp, waitFor, xtool, windowsTitled } from './harness.mjs';

test('stalled downloads do not keep confirm_quit from asking', async () => {
  const sockets = new Set();
  // Accepts and never answers: each save waits on it without end.
  const silent = createServer((socket) => {
    sockets.add(socket);
    socket.on('error', () => {});
  });
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${silent.address().port}/stalled.png`;
  const app = await startApp();
  try {
    const main = await app.page();
    await main.waitFor('the bridge', () => main.evaluate('typeof window.__VELMORIN__ === "object"'));
    await main.waitFor('the revealed window', () => main.evaluate('window.__VELMORIN__.window.getCurrent().isVisible()'));
    // More stalled saves than the machine has cores, which once filled the one shared pool.
    const stalled = 4 * availableParallelism();
    await main.evaluate(`(() => {
      for (let i = 0; i < ${stalled}; i += 1) window.__VELMORIN__.invoke('save_image_to_downloads', { url: ${JSON.stringify(url)} }).catch(() => {});
      return true;
    })()`);
    await waitFor('the stalled requests', () => sockets.size >= availableParallelism(), { timeout: 20_000 });

    const answer = main.evaluate(`window.__VELMORIN__.invoke('confirm_quit')`);
    const [dialog] = await waitFor('the quit dialog', () => windowsTitled('Quit Velmorin').length === 1 && windowsTitled('Quit Velmorin'),
      { timeout: 15_000 });
    // A key that reaches the dialog before it takes input is lost: press again until it answers.
    const answered = answer.then((value) => ({ value }));
    let result = null;
    await waitFor('the dialog to answer Escape', async () => {
      xtool('xdotool', 'windowactivate', '--sync', dialog, 'key', 'Escape');
      result = await Promise.race([answered, sleep(1000).then(() => null)]);
      return result;
    }, { timeout: 20_000 });
    assert.equal(result.value, false);
  } finally {
    await app.stop();
    for (const socket of sockets) socket.destroy();
    silent.close();
  }
});
