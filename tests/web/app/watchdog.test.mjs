// Twelve seconds after start-up the shell shows a main window that is still hidden.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, waitFor, windowsTitled } from './harness.mjs';

test('a main window hidden at start-up is shown and focused by the watchdog', async () => {
  const app = await startApp();
  try {
    const main = await app.page();
    await main.waitFor('the bridge', () => main.evaluate('typeof window.__VELMORIN__ === "object"'));
    // Once the page has revealed the window itself, hide it again.
    await main.evaluate('window.__velmorinBoot');
    await waitFor('the page to reveal the window', () => windowsTitled('Velmorin').length === 1);
    await main.evaluate('window.__VELMORIN__.window.getCurrent().hide()');
    await waitFor('the window to hide', () => windowsTitled('Velmorin').length === 0);
    await waitFor('the watchdog', () => windowsTitled('Velmorin').length === 1, { timeout: 20_000, every: 250 });
    assert.equal(await main.evaluate('window.__VELMORIN__.window.getCurrent().isVisible()'), true);
    // Acting once: hidden again, it stays hidden.
    await main.evaluate('window.__VELMORIN__.window.getCurrent().hide()');
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal(await main.evaluate('window.__VELMORIN__.window.getCurrent().isVisible()'), false);
  } finally {
    await app.stop();
  }
});
