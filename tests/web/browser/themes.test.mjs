// Themes and appearance in headless Chromium with a fake shell: the first start, a theme and an
// accent chosen in one window applied in another, the sign-in card's buttons, the administrators'
// dark-theme ban, the font size across windows and the server's theme sheets.
import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { withFakeShell } from './fake-shell.mjs';
import { reply } from '../../server/server.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

beforeEach(() => {
  server.state.settings.dark_theme_enabled = 'true';
  server.state.themes = [];
});

const session = () => ({ token: server.issueToken('demo'), user: server.publicUser(server.state.users[0]) });
const look = (page) => page.evaluate(() => ({
  theme: document.documentElement.getAttribute('data-theme'),
  accent: document.documentElement.style.getPropertyValue('--accent'),
  stored: localStorage.getItem('jorvo_theme'),
}));
const withStorage = (entries) => ({
  fn: (pairs) => {
    if (sessionStorage.getItem('__seeded_theme')) return;
    sessionStorage.setItem('__seeded_theme', '1');
    for (const [key, value] of pairs) localStorage.setItem(key, value);
  },
  arg: Object.entries(entries),
});

async function mainAndSettings(shell, init) {
  const main = await shell.open('main', '/index.html', { session: session(), init });
  await main.evaluate(() => window.__velmorinBoot);
  await main.waitForSelector('#home-screen', { state: 'visible' });
  const settings = await shell.open('settings-self', '/index.html?popout=settings&code=self');
  await settings.evaluate(() => window.__velmorinBoot);
  await settings.waitForSelector('#native-settings-modal');
  return { main, settings };
}

test('a first start is Light with its teal accent, stored before anything is drawn', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const page = await shell.open('main', '/index.html');
    assert.deepEqual(await look(page), { theme: 'daylight', accent: '#1E8A9E', stored: 'daylight' });
    assert.deepEqual(shell.windows.get('main').errors, []);
  });
});

test('a theme and an accent chosen on the home card reach every open window at once, and each theme keeps its accent', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const { main, settings } = await mainAndSettings(shell);
    assert.equal(await main.textContent('#home-theme-switcher .sts-label'), 'Light');
    await main.click('#home-theme-switcher');
    await settings.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'nord');
    assert.equal(await main.getAttribute('#home-theme-switcher', 'title'), 'Switch to Light');
    await main.click('#home-accent-orbit .accent-orbit-hub');
    await main.click('#home-accent-orbit .accent-orbit-swatch[data-key="violet"]');
    await settings.waitForFunction(() => document.documentElement.style.getPropertyValue('--accent') === '#9B8CFA');
    assert.equal(await main.getAttribute('#home-accent-orbit', 'class'), 'home-accent-orbit accent-orbit');
    await main.click('#home-theme-switcher');
    await settings.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'daylight');
    assert.equal((await look(settings)).accent, '#1E8A9E');
    await main.click('#home-theme-switcher');
    await settings.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'nord');
    assert.equal((await look(main)).accent, '#9B8CFA');
    assert.equal((await look(settings)).accent, '#9B8CFA');
    assert.deepEqual(shell.windows.get('main').errors, []);
  });
});

test('a stored accent that is not one of the theme\'s six never reaches the style; an unknown theme falls back to Light', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const page = await shell.open('main', '/index.html', { init: withStorage({ jorvo_theme: 'neon', nord_accent: '#123456', cloudy_accent: 'red;x:url(y)' }) });
    await page.evaluate(() => window.__velmorinBoot);
    assert.deepEqual(await look(page), { theme: 'daylight', accent: '#1E8A9E', stored: 'daylight' });
  });
});

test('the sign-in card\'s theme buttons take the new theme\'s own accent, not the old one\'s', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const page = await shell.open('main', '/index.html', { init: withStorage({ jorvo_theme: 'nord', nord_accent: '#FB7BA2', cloudy_accent: '#2F6FDE' }) });
    await page.evaluate(() => window.__velmorinBoot);
    await page.waitForSelector('#auth-screen', { state: 'visible' });
    assert.equal((await look(page)).accent, '#FB7BA2');
    await page.click('#auth-theme-bar .theme-btn[data-theme="daylight"]');
    assert.deepEqual(await look(page), { theme: 'daylight', accent: '#2F6FDE', stored: 'daylight' });
    assert.equal(await page.getAttribute('#auth-theme-bar .theme-btn[data-theme="daylight"]', 'class'), 'theme-btn active');
  });
});

test('the administrators\' ban on the dark theme switches an open dark window to Light and greys the dark choices', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const { main } = await mainAndSettings(shell, withStorage({ jorvo_theme: 'nord' }));
    assert.equal((await look(main)).theme, 'nord');
    server.changeSetting('dark_theme_enabled', 'false');
    await main.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'daylight');
    assert.equal(await main.isVisible('#home-theme-switcher'), false);
    assert.equal(await main.getAttribute('.theme-btn[data-theme="nord"]', 'title'), 'Disabled by admin');
    assert.match(await main.getAttribute('.theme-btn[data-theme="nord"]', 'class'), /theme-btn-disabled/);
    assert.equal((await look(main)).accent, '#1E8A9E');
    server.changeSetting('dark_theme_enabled', 'true');
    await main.waitForSelector('#home-theme-switcher', { state: 'visible' });
  });
});

test('a font size chosen in the Settings window applies in every window; density applies where it was chosen', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const { main, settings } = await mainAndSettings(shell);
    assert.equal(await settings.getAttribute('#font-size-picker .active', 'data-fontsize'), 'normal');
    await settings.click('#font-size-picker [data-fontsize="x-large"]');
    await main.waitForFunction(() => document.documentElement.getAttribute('data-fontsize') === 'x-large');
    await settings.click('#density-picker [data-density="compact"]');
    assert.equal(await settings.evaluate(() => document.documentElement.getAttribute('data-density')), 'compact');
    await settings.click('#image-mode-picker [data-image-mode="full"]');
    assert.equal(await settings.evaluate(() => document.body.classList.contains('image-mode-full')), true);
    assert.equal(await main.evaluate(() => localStorage.getItem('jorvo-density')), 'compact');
  });
});

test('a server theme sheet is applied from the chat server, switched off when applied again, and a hostile file name is never listed', async () => {
  server.state.uploads.set('/themes/ocean.css', { type: 'text/css', bytes: Buffer.from('body { outline: 3px solid rgb(1, 2, 3); }') });
  server.state.themes = [
    { file: 'ocean.css', name: 'Ocean', author: 'Sea' },
    { file: '../../evil.css', name: '<img src=x onerror=alert(1)>', author: '' },
    { file: 'https://evil.example/x.css', name: 'Far', author: '' },
  ];
  await withFakeShell(browser, server, {}, async (shell) => {
    const { settings } = await mainAndSettings(shell);
    await settings.waitForSelector('#theme-list .plugin-item');
    assert.deepEqual(await settings.$$eval('#theme-list .plugin-item', (rows) => rows.map((r) => r.textContent)), ['Oceanby SeaApply']);
    await settings.click('.theme-apply-btn[data-file="ocean.css"]');
    await settings.waitForFunction(() => getComputedStyle(document.body).outlineColor === 'rgb(1, 2, 3)');
    const href = await settings.evaluate(() => document.getElementById('velmorin-server-theme').href);
    assert.ok(href.startsWith(`${server.url}/themes/ocean.css?_=`), href);
    await settings.waitForFunction(() => document.querySelector('.theme-apply-btn')?.textContent === 'Active');
    await settings.click('.theme-apply-btn[data-file="ocean.css"]');
    await settings.waitForFunction(() => !document.getElementById('velmorin-server-theme'));
    assert.equal(await settings.evaluate(() => localStorage.getItem('jorvo_native_theme')), '');
  });
});

test('the themes list says so when there are none or it fails to load', async () => {
  await withFakeShell(browser, server, {}, async (shell) => {
    const { settings } = await mainAndSettings(shell);
    await settings.waitForFunction(() => document.getElementById('theme-list')?.textContent === 'No custom themes installed.');
    server.state.themes = reply(500, { error: 'x' });
    await settings.click('#theme-refresh-btn');
    await settings.waitForFunction(() => document.getElementById('theme-list')?.textContent === 'Failed to load themes.');
  });
});
