// quit_app ends the process at once with status 0, also when it started with stdout closed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';

test('an app started with standard output closed runs, and quit_app exits 0 without answering', async () => {
  const app = await startApp({ closeStdout: true });
  try {
    const page = await app.page();
    await page.waitFor('the bridge', () => page.evaluate('typeof window.__VELMORIN__ === "object"'));
    assert.equal(await page.evaluate('window.__VELMORIN__.invoke("os_perf_tier")'), 'modern');
    // The promise must never settle; the page records it if it does.
    page.evaluate(`window.__VELMORIN__.invoke("quit_app").then(() => { window.__settled = true; }, () => { window.__settled = true; })`)
      .catch(() => {});
    const { code, signal } = await app.exited;
    assert.equal(signal, null);
    assert.equal(code, 0);
  } finally {
    await app.stop();
  }
});
