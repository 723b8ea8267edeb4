// The settings window in the real shell: the home card's button opens the pop-out, which names the
// test server's version and whose manual update check offers the version the server publishes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openWindowBy, pressInApp, scrollBarBrightness, useSignedInApp, waitFor } from './harness.mjs';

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
  const themeOf = (page) => page.evaluate(`document.documentElement.dataset.theme || 'nord'`);
  for (let round = 0; round < 2; round++) {
    const theme = await themeOf(main);
    await settings.waitFor(`the ${theme} theme in Settings`, async () => (await themeOf(settings)) === theme);
    const brightness = await scrollBarBrightness(settings, '#settings-body');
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
