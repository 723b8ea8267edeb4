// The settings window in the real shell: the home card's button opens the pop-out, which names the
// test server's version and whose manual update check offers the version the server publishes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openWindowBy, pressInApp, useSignedInApp, waitFor } from './harness.mjs';

let server;
let app;
let main;
const connects = (on = server) => on.log.filter((e) => e.kind === 'socket-connect');

useSignedInApp({
  prepare: (s) => { s.state.serverVersion = { version: '9.8.7' }; },
  ready: (s) => waitFor('the main connection', () => connects(s).length === 1),
}, (s, a, m) => { server = s; app = a; main = m; });

test('the home settings button opens the Settings pop-out, whose update check reports the server\'s versions', async () => {
  const settings = await openWindowBy(app, main, '#home-settings-btn', (url) => url.includes('popout=settings'));
  await settings.waitFor('the settings view', () => settings.evaluate(`!!document.getElementById('section-app')`), { timeout: 20_000 });
  assert.equal(await settings.evaluate('document.title'), 'Settings');
  await settings.waitFor('the server version', () => settings.evaluate(`document.getElementById('desktop-version-info').textContent === 'Velmorin Native · server v9.8.7'`));
  await settings.waitFor('the installed version', () => settings.evaluate(`/^Current version: v\\d+\\.\\d+\\.\\d+$/.test(document.getElementById('app-update-current').textContent)`));
  const installed = (await settings.evaluate(`document.getElementById('app-update-current').textContent`)).replace('Current version: v', '');
  const [major, minor] = installed.split('.').map(Number);
  const latest = `${major}.${minor + 1}.0`;
  server.state.version = { minVersion: installed, latestVersion: latest, downloadUrl: '', releaseNotes: '' };
  await pressInApp(settings, '#check-update-btn');
  await settings.waitFor('the offer', () => settings.evaluate(`document.getElementById('app-update-status').textContent === 'Version ${latest} is available.'`));
  await settings.waitFor('the update dialog', () => settings.evaluate(`getComputedStyle(document.getElementById('update-available-modal')).display !== 'none'`));
  assert.ok(server.log.filter((e) => e.kind === 'http' && e.path === '/api/native/version').at(-1).query.platform, 'the check names the platform');
  await pressInApp(settings, '#update-available-dismiss');
  await settings.waitFor('the update dialog to close', () => settings.evaluate(`getComputedStyle(document.getElementById('update-available-modal')).display === 'none'`));
});

test('the Settings window\'s scroll bar is drawn in the theme: dark in the dark theme, light in the light one', async () => {
  const settings = await openWindowBy(app, main, '#home-settings-btn', (url) => url.includes('popout=settings'));
  await settings.waitFor('the settings to scroll', () => settings.evaluate(`(() => {
    const body = document.getElementById('settings-body');
    return !!body && body.scrollHeight > body.clientHeight && body.offsetWidth > body.clientWidth;
  })()`), { timeout: 20_000 });
  /** The mean brightness (0-255) of the settings' scroll bar as the window shows it. */
  const scrollBarBrightness = async () => {
    const { data } = await settings.client.Page.captureScreenshot({ format: 'png' });
    return settings.evaluate(`(async () => {
      const body = document.getElementById('settings-body');
      const box = body.getBoundingClientRect();
      const bar = body.offsetWidth - body.clientWidth - body.clientLeft * 2;
      // Decoded from bytes: the page's content policy lets it fetch no data: address.
      const bytes = Uint8Array.from(atob(${JSON.stringify(data)}), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const scale = image.width / innerWidth;
      const canvas = new OffscreenCanvas(image.width, image.height);
      const ctx = canvas.getContext('2d');
      ctx.drawImage(image, 0, 0);
      const x = Math.round((box.right - body.clientLeft - bar / 2) * scale);
      const pixels = ctx.getImageData(x, Math.round(box.top * scale), 1, Math.round(box.height * scale)).data;
      let sum = 0;
      for (let i = 0; i < pixels.length; i += 4) sum += (pixels[i] + pixels[i + 1] + pixels[i + 2]) / 3;
      return sum / (pixels.length / 4);
    })()`);
  };
  const themeOf = (page) => page.evaluate(`document.documentElement.dataset.theme || 'nord'`);
  for (let round = 0; round < 2; round++) {
    const theme = await themeOf(main);
    await settings.waitFor(`the ${theme} theme in Settings`, async () => (await themeOf(settings)) === theme);
    const brightness = await scrollBarBrightness();
    if (theme === 'daylight') assert.ok(brightness > 150, `a light theme's scroll bar is light (${brightness})`);
    else assert.ok(brightness < 110, `a dark theme's scroll bar is dark (${brightness})`);
    // The sign-in's "Welcome back." stands over the card's foot for a while: a press sends it away.
    if (await main.evaluate(`!!document.querySelector('.notice')`)) {
      await pressInApp(main, '.notice');
      await main.waitFor('the notice to go', () => main.evaluate(`!document.querySelector('.notice')`));
    }
    await pressInApp(main, '#home-theme-switcher');
    await main.waitFor('the other theme', async () => (await themeOf(main)) !== theme);
  }
});
