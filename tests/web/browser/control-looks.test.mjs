// The app draws its own controls: a button or choice box left to the engine shows its default grey
// box and fallback font, which looked broken beside the app's own (the spending confirmation and
// the gift window's Cancel did).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';
import { press } from '../support/press.mjs';

let server;
let browser;
useServerAndBrowser({ demo: true }, (s, b) => { server = s; browser = b; });

/** Each visible control drawn in the engine's default look or in another font than the page's. */
const unstyled = (page) => page.evaluate(() => {
  const font = getComputedStyle(document.body).fontFamily;
  const controls = [...document.querySelectorAll('button, select, textarea, input:is([type=text], [type=search], [type=password], :not([type]))')];
  return controls.filter((c) => {
    const box = c.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  }).flatMap((c) => {
    const style = getComputedStyle(c);
    const name = `${c.tagName.toLowerCase()}.${[...c.classList].join('.')} "${(c.textContent ?? '').trim().slice(0, 20)}"`;
    const faults = [];
    if (style.backgroundColor === 'rgb(239, 239, 239)' || style.borderTopStyle === 'outset') faults.push(`${name}: the engine's default box`);
    if (style.fontFamily !== font) faults.push(`${name}: font ${style.fontFamily}`);
    return faults;
  });
});

async function signedIn(shell) {
  const demo = server.state.users.find((u) => u.username === 'demo');
  const main = await shell.open('main', '/index.html', { session: { token: server.issueToken('demo'), user: server.publicUser(demo) } });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  return main;
}

test('the spending confirmation and the gift window draw every control in the app\'s look', async () => {
  server.state.settings.services_enabled = 'true';
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  try {
    await signedIn(shell);
    const shop = await shell.open('services-self', '/index.html?popout=services&code=self&room=');
    await shop.waitForSelector('.svc-tier-card .svc-tier-btn-pay');
    await press(shop, '.svc-tier-card .svc-tier-btn-pay');
    await shop.waitForSelector('#svc-confirm-modal .svc-confirm-no');
    assert.deepEqual(await unstyled(shop), []);

    const admin = server.state.users.find((u) => u.username === 'admin');
    const gift = await shell.open('gift-self', `/index.html?popout=gift&code=self&giftKind=color&targetUserId=${admin.id}&name=Admin&tier=&room=&bal=500`);
    await gift.waitForSelector('.gift-window-cancel');
    assert.deepEqual(await unstyled(gift), []);
  } finally {
    await shell.close();
  }
});

test('the administrator\'s settings draw every control in the app\'s look, the rows of the whitelist and the gatekeeper\'s list too', async () => {
  server.state.whitelist = [{ username: 'demo' }];
  server.state.gatekeeperInvites = [{ username: 'secure' }];
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  try {
    const admin = server.state.users.find((u) => u.username === 'admin');
    const main = await shell.open('main', '/index.html', { session: { token: server.issueToken('admin'), user: server.publicUser(admin) } });
    await main.waitForSelector('#home-screen', { state: 'visible' });
    const settings = await shell.open('settings-self', '/index.html?popout=settings&code=self');
    await settings.waitForSelector('#whitelist-list .whitelist-remove-btn');
    await settings.waitForSelector('#gatekeeper-list .gatekeeper-remove-btn');
    assert.deepEqual(await unstyled(settings), []);
  } finally {
    await shell.close();
  }
});
