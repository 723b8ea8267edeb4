// quit_app ends the process at once with status 0, also when it started with stdout closed, and
// what pages stored is kept.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pressInApp, startApp, waitFor, windowsTitled, xtool } from './harness.mjs';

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

// The engine holds what pages store for a few seconds before writing it: an end right after a
// change must not lose it, whether the user quits or the system asks the app to end (SIGTERM, as
// at logout or shutdown).
const cardColour = 'getComputedStyle(document.querySelector(".auth-card")).backgroundColor';
const revealedCard = async (app) => {
  const main = await app.page();
  await main.waitFor('the revealed card', () => main.evaluate('window.__VELMORIN__?.window.getCurrent().isVisible() ?? false'));
  return main;
};

const endings = [
  ['quitting', async (app, main) => {
    // At once, as a user who quits right after: the card's close button, then Quit.
    await pressInApp(main, '#card-close');
    const [dialog] = await waitFor('the quit question', () => windowsTitled('Quit Velmorin').length === 1 && windowsTitled('Quit Velmorin'));
    xtool('xdotool', 'windowactivate', '--sync', dialog, 'key', '--clearmodifiers', 'Return');
  }],
  ['the system asks the app to end', async (app) => app.child.kill('SIGTERM')],
];

for (const [ending, end] of endings) {
  test(`a theme chosen just before ${ending} is the theme of the next start`, async () => {
    const home = mkdtempSync(path.join(tmpdir(), 'velmorin-app-'));
    try {
      const first = await startApp({ home });
      let dark;
      try {
        const main = await revealedCard(first);
        const light = await main.evaluate(cardColour);
        await pressInApp(main, '.theme-btn[data-theme="nord"]');
        dark = await main.waitFor('the dark card', async () => {
          const colour = await main.evaluate(cardColour);
          return colour !== light && colour;
        });
        await end(first, main);
        assert.deepEqual(await first.exited, { code: 0, signal: null });
      } finally {
        await first.stop();
      }
      const again = await startApp({ home });
      try {
        const main = await revealedCard(again);
        assert.equal(await main.evaluate(cardColour), dark);
      } finally {
        await again.stop();
      }
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });
}
