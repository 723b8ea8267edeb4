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
});
