// A desktop with no system tray: closing the signed-in main window does not hide it out of reach;
// the shell refuses to hide it and the page asks the quit question instead.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { startTestServer } from '../../server/server.mjs';
import { pressInApp, startApp, signedInMain, waitFor, xtool } from './harness.mjs';

/** An X server of its own with no tray on it; resolves to its display name and a stopper. */
function privateDisplay() {
  return new Promise((resolve, reject) => {
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let number = '';
    server.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) resolve({ display: `:${number.trim()}`, stop: () => server.kill() });
    });
    server.on('error', reject);
    server.on('exit', () => reject(new Error('Xvfb ended early')));
  });
}

test('with no tray, the close asks the quit question and the window stays in reach', async () => {
  const x = await privateDisplay();
  const server = await startTestServer({ demo: true });
  const app = await startApp({ env: { DISPLAY: x.display } });
  const onDisplay = (...args) => {
    const saved = process.env.DISPLAY;
    process.env.DISPLAY = x.display;
    try { return xtool(...args); } finally { process.env.DISPLAY = saved; }
  };
  try {
    const main = await signedInMain(app, server.url);
    await main.waitFor('the revealed window', () => main.evaluate('window.__VELMORIN__.window.getCurrent().isVisible()'));
    assert.equal(await main.evaluate(`window.__VELMORIN__.window.getCurrent().hide().then(() => 'hidden', (e) => String(e))`),
      'There is no system tray to hide the main window to');

    await pressInApp(main, '#home-close');
    await waitFor('the quit question', () => (onDisplay('xdotool', 'search', '--onlyvisible', '--name', '^Quit Velmorin$') ?? '') !== '');
    assert.equal(await main.evaluate('window.__VELMORIN__.window.getCurrent().isVisible()'), true);
  } finally {
    await app.stop();
    await server.close();
    x.stop();
  }
});
