// The application page booting in headless Chromium against the test server: once as in a
// plain browser (no shell bridge), once with a fake bridge standing in for the native shell.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, distDir, newLoopbackContext } from './browser.mjs';
import { startTestServer } from '../../server/server.mjs';
import { pngPixelsInPage } from '../support/png-pixels.mjs';

const SCRIPTS = [
  'theme-init', 'dark-theme-policy', 'e2e', 'theme', 'status-theme-switcher', 'password-toggle',
  'dm-call', 'music-playlists', 'native',
].map((name) => `/js/${name}.js`);
const STYLES = ['style', 'views', 'voice', 'music', 'native', 'webfonts'].map((name) => `/css/${name}.css`);

let server;
let browser;

before(async () => {
  assert.ok(existsSync(`${distDir}/index.html`), `no built client in ${distDir}: run the web build first`);
  server = await startTestServer({ distDir });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

/**
 * Opens a page in a fresh context. `init` runs before any page script (storage, a fake bridge).
 * Collects page errors and the status of every script and style sheet the page loads.
 */
async function openPage(path, init, initArg) {
  // Pages without a stored server reach none: the built-in one is not on this machine.
  const context = await newLoopbackContext(browser);
  if (init) await context.addInitScript(init, initArg);
  const page = await context.newPage();
  const errors = [];
  const loads = new Map();
  page.on('pageerror', (err) => errors.push(err.message));
  page.on('console', (msg) => { if (msg.type() === 'error') errors.push(msg.text()); });
  page.on('requestfailed', (req) => errors.push(`${req.url()} failed: ${req.failure()?.errorText}`));
  page.on('response', (res) => {
    const { pathname } = new URL(res.url());
    if (/\.(js|css)$/.test(pathname)) loads.set(pathname, res.status());
  });
  await page.goto(`${server.url}${path}`);
  const boot = await page.evaluate(() => window.__velmorinBoot);
  return { context, page, errors, loads, boot };
}

/** Stands in for the shell: records every command and answers the ones the page asks at boot. */
function installFakeShell({ defaultServerUrl, storedServerUrl }) {
  if (storedServerUrl) localStorage.setItem('velmorin_server_url', storedServerUrl);
  window.__shellCalls = [];
  window.__VELMORIN__ = {
    invoke(command, args) {
      window.__shellCalls.push({ command, args: args ?? null });
      if (command === 'default_server_url') return Promise.resolve(defaultServerUrl);
      if (command === 'show_main_window') {
        // The first screen is drawn without the views' style sheet, which loads once it is on show.
        window.__viewsWhenShown = !!document.querySelector('link[href="css/views.css"]');
        window.__cardWhenShown = {
          status: document.getElementById('server-status-label')?.textContent,
          dot: document.getElementById('server-status-dot')?.className,
          themes: [...document.querySelectorAll('#auth-theme-bar .theme-btn.active')].map((b) => b.dataset.theme),
        };
        return Promise.resolve(null);
      }
      return Promise.reject(`Command ${command} not found`);
    },
    app: { getVersion: () => Promise.resolve('4.4.0') },
  };
}

describe('without the shell', () => {
  test('the main window boots to the sign-in screen with the stored server URL', async () => {
    const { context, page, errors, loads, boot } = await openPage('/index.html', (url) => {
      localStorage.setItem('velmorin_server_url', url);
    }, `${server.url}/`);
    try {
      assert.deepEqual(boot, { windowKind: null, windowCode: null, isPopout: false, isToolWindow: false, serverUrl: server.url });
      assert.equal(await page.isVisible('#auth-screen'), true);
      assert.equal(await page.isVisible('#update-gate-screen'), false);
      assert.equal(await page.isVisible('#home-screen'), false);
      await page.waitForSelector('#server-status-dot.online');
      assert.equal(await page.textContent('#server-status-label'), server.url.replace('http://', ''));
      assert.equal(await page.textContent('#auth-version'), 'v4.3.4');
      assert.equal(await page.title(), 'Velmorin — Sign In');
      assert.deepEqual(
        Object.fromEntries([...SCRIPTS, ...STYLES].map((p) => [p, loads.get(p)])),
        Object.fromEntries([...SCRIPTS, ...STYLES].map((p) => [p, 200])),
      );
      assert.deepEqual(
        await page.evaluate(() => [typeof window.DmCall, typeof window.ZarnChatE2E, typeof window.QNMusicPlaylists, window.__liteMode]),
        ['function', 'function', 'object', true],
      );
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('a pop-out shows no sign-in screen and skips the voice styles it cannot use', async () => {
    const { context, page, errors, loads, boot } = await openPage('/index.html?popout=settings&code=self', (url) => {
      localStorage.setItem('velmorin_server_url', url);
    }, server.url);
    try {
      assert.equal(boot.isToolWindow, true);
      assert.equal(boot.windowKind, 'settings');
      assert.equal(await page.isVisible('#auth-screen'), false);
      assert.equal(loads.has('/css/voice.css'), false);
      assert.equal(loads.get('/css/native.css'), 200);
      // A pop-out's view is drawn with the views' sheet from its first paint: the head asks for it.
      assert.equal(await page.evaluate(() => document.querySelector('link[href="css/views.css"]')?.parentElement === document.head), true);
      assert.equal(loads.get('/css/views.css'), 200);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('the main window draws its first screen without the views\' style sheet, which changes nothing of it', async () => {
    const { context, page, errors } = await openPage('/index.html', (url) => {
      localStorage.setItem('velmorin_server_url', url);
    }, server.url);
    try {
      // Loaded by the end of the boot (the window asks for it only once shown: see the fake
      // shell's cases), before css/style in the cascade.
      assert.deepEqual(
        await page.evaluate(() => [...document.querySelectorAll('link[rel="stylesheet"]')].map((l) => l.getAttribute('href')).slice(0, 2)),
        ['css/views.css', 'css/style.css'],
      );
      // Every element of the first screens, and which of the page's elements have a box, with the
      // views' sheet and without it: once the server's status is in, with every animation held
      // where it is.
      await page.waitForSelector('#server-status-dot.online');
      await page.evaluate(() => { for (const animation of document.getAnimations()) animation.pause(); });
      const look = () => page.evaluate(() => {
        const screens = [...document.querySelectorAll('#update-gate-screen, #update-gate-screen *, #auth-screen, #auth-screen *')];
        const styles = [document.documentElement, document.body, ...screens].map((el) => {
          const style = getComputedStyle(el);
          return `${el.tagName}#${el.id}.${el.className}: ${[...style].map((name) => `${name}=${style.getPropertyValue(name)}`).join(';')}`;
        });
        const boxed = [...document.body.querySelectorAll('*')].filter((el) => el.getClientRects().length > 0).map((el) => el.id || el.className);
        return { styles, boxed };
      });
      const withViews = await look();
      await page.evaluate(() => { document.querySelector('link[href="css/views.css"]').sheet.disabled = true; });
      const without = await look();
      assert.ok(withViews.boxed.includes('auth-screen'));
      assert.deepEqual(without.boxed, withViews.boxed);
      for (const [i, style] of withViews.styles.entries()) assert.equal(without.styles[i], style);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('the scripts run in page order, js/theme-init before the body is parsed', async () => {
    const { context, page, errors } = await openPage('/index.html', ([url, globals]) => {
      localStorage.setItem('velmorin_server_url', url);
      // Each script is seen running by the first page global it sets.
      window.__ran = [];
      for (const [script, name] of globals) {
        let value;
        Object.defineProperty(window, name, {
          configurable: true,
          get: () => value,
          set: (v) => {
            if (!window.__ran.includes(script)) window.__ran.push(script);
            value = v;
          },
        });
      }
      new MutationObserver((records, observer) => {
        window.__ran.push(`theme-init${document.body ? ' after the body' : ''}`);
        observer.disconnect();
      }).observe(document, { subtree: true, attributeFilter: ['data-theme'] });
    }, [server.url, [
      ['dark-theme-policy', 'enforceDarkThemePolicy'], ['e2e', 'ZarnChatE2E'], ['theme', 'initThemeSwitcher'],
      ['status-theme-switcher', 'jorvoApplyThemeLabel'], ['password-toggle', 'togglePassword'],
      ['dm-call', 'DmCall'], ['music-playlists', 'QNMusicPlaylists'], ['native', '__velmorinBoot'],
    ]]);
    try {
      assert.deepEqual(await page.evaluate(() => window.__ran), SCRIPTS.map((p) => p.slice('/js/'.length, -'.js'.length)));
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('the password toggle reveals and hides the password', async () => {
    const { context, page } = await openPage('/index.html', (url) => {
      localStorage.setItem('velmorin_server_url', url);
    }, server.url);
    try {
      const toggle = page.locator('[data-toggle-password="login-password"]');
      await toggle.click();
      assert.equal(await page.getAttribute('#login-password', 'type'), 'text');
      await toggle.click();
      assert.equal(await page.getAttribute('#login-password', 'type'), 'password');
      assert.equal(await toggle.getAttribute('title'), 'Toggle visibility');
    } finally {
      await context.close();
    }
  });

  test('every font stack names the colour emoji font, and an emoji icon draws in colour', async () => {
    const app = await openPage('/index.html');
    const toast = await openPage('/toast.html?name=Ana&kind=online');
    try {
      const stacks = [
        ...await app.page.evaluate(() => ['--font-main', '--font-mono', '--font-heading'].map((name) => getComputedStyle(document.documentElement).getPropertyValue(name))),
        await toast.page.evaluate(() => getComputedStyle(document.body).fontFamily),
      ];
      for (const stack of stacks) assert.match(stack, /'Noto Color Emoji'|"Noto Color Emoji"/, stack);
      // A missing font draws an empty box: grey at most. The room list's user icon, in its own stack:
      const colourful = await app.page.evaluate((stack) => {
        const canvas = document.createElement('canvas');
        canvas.width = canvas.height = 48;
        const g = canvas.getContext('2d');
        g.font = `32px ${stack}`;
        g.textBaseline = 'top';
        g.fillText('👤', 4, 4);
        const data = g.getImageData(0, 0, 48, 48).data;
        let most = 0;
        for (let i = 0; i < data.length; i += 4) most = Math.max(most, Math.max(data[i], data[i + 1], data[i + 2]) - Math.min(data[i], data[i + 1], data[i + 2]));
        return most;
      }, stacks[1]);
      assert.ok(colourful > 60, `the emoji is drawn without colour (${colourful})`);
    } finally {
      await app.context.close();
      await toast.context.close();
    }
  });

  test('the common emoji are drawn in colour on screen in every font stack, while letters and digits keep the text font', async () => {
    // 😀 and ❤️ are among the emoji a system text font (DejaVu Sans) draws in black and white.
    const app = await openPage('/index.html');
    const toast = await openPage(`/toast.html?${new URLSearchParams({ name: '😀', kind: 'online' })}`);
    /** The strongest colour (max - min channel) on screen inside the element. */
    const colourOn = async (page, selector) => {
      const shot = await page.locator(selector).screenshot();
      const data = await page.evaluate(pngPixelsInPage, [shot.toString('base64')]);
      let most = 0;
      for (let i = 0; i < data.length; i += 4) most = Math.max(most, Math.max(data[i], data[i + 1], data[i + 2]) - Math.min(data[i], data[i + 1], data[i + 2]));
      return most;
    };
    try {
      await app.page.evaluate(async () => {
        for (const [i, stack] of ['--font-main', '--font-mono', '--font-heading'].entries()) {
          for (const [j, text] of ['😀', '❤️'].entries()) {
            const span = document.createElement('span');
            span.id = `emoji-${i}-${j}`;
            span.textContent = text;
            span.style.cssText = `position: fixed; left: ${10 + 60 * j}px; top: ${10 + 60 * i}px; z-index: 2147483647; font: 32px var(${stack}); color: #000; background: #fff`;
            document.body.append(span);
          }
        }
        await document.fonts.ready;
      });
      for (const i of [0, 1, 2]) {
        for (const j of [0, 1]) {
          const colour = await colourOn(app.page, `#emoji-${i}-${j}`);
          assert.ok(colour > 60, `emoji ${j} of stack ${i} is drawn without colour (${colour})`);
        }
      }
      await toast.page.waitForSelector('.friend-toast-card.show');
      const toastColour = await colourOn(toast.page, '.friend-toast-name');
      assert.ok(toastColour > 60, `the toast's emoji is drawn without colour (${toastColour})`);
      // The emoji font takes no letter or digit: the text measures as in the text font alone.
      const widths = await app.page.evaluate(async () => {
        await document.fonts.load('16px Inter');
        const measure = (family) => {
          const span = document.createElement('span');
          span.style.cssText = `position: fixed; font: 16px ${family}; white-space: pre`;
          span.textContent = 'Velmorin 0123456789 #*';
          document.body.append(span);
          const width = span.getBoundingClientRect().width;
          span.remove();
          return width;
        };
        return { stack: measure('var(--font-main)'), inter: measure('Inter') };
      });
      assert.equal(widths.stack, widths.inter);
    } finally {
      await app.context.close();
      await toast.context.close();
    }
  });

  test('the toast page renders its query as text', async () => {
    const query = new URLSearchParams({ name: '<b>Ana</b>', kind: 'offline', extra: '2' });
    const { context, page, errors } = await openPage(`/toast.html?${query}`);
    try {
      assert.equal(await page.textContent('.friend-toast-name'), '<b>Ana</b> and 2 others');
      assert.equal(await page.textContent('.friend-toast-sub'), 'is now offline');
      assert.equal(await page.textContent('.friend-toast-avatar-fallback'), '<');
      assert.equal(await page.locator('.friend-toast-dot-offline').count(), 1);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('with a fake shell bridge', () => {
  // The page checks its version at the URL it settles on: every URL here is loopback, and the
  // one that must lose is a port where nothing listens.
  const unused = 'http://127.0.0.1:9';
  const cases = [
    {
      name: 'the shell default is used when nothing is stored',
      stored: null,
      shellDefault: () => `${server.url}/`,
      expected: () => server.url,
    },
    {
      name: 'a stored server URL wins over the shell default',
      stored: () => `${server.url}/`,
      shellDefault: () => unused,
      expected: () => server.url,
    },
  ];
  for (const { name, stored, shellDefault, expected } of cases) {
    test(name, async () => {
      const { context, page, errors, boot } = await openPage('/index.html', installFakeShell, {
        defaultServerUrl: shellDefault(),
        storedServerUrl: stored?.() ?? null,
      });
      try {
        assert.equal(boot.serverUrl, expected());
        const calls = await page.evaluate(() => window.__shellCalls.map((c) => c.command));
        assert.deepEqual(calls, ['default_server_url', 'os_perf_tier', 'show_main_window']);
        assert.equal(await page.evaluate(() => window.__viewsWhenShown), false);
        assert.equal(await page.isVisible('#auth-screen'), true);
        assert.equal(await page.textContent('#auth-version'), 'v4.4.0');
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  test('the sign-in card is shown with its server line and theme button final, its server asked alongside the update check, whichever answers first', async (t) => {
    const ownVersion = server.state.version;
    const ownStatus = server.state.serverVersion;
    const askedFor = (from, path) => () => server.log.slice(from).some((e) => e.kind === 'http' && e.path === path);
    const after = async (done, ms) => {
      for (let waited = 0; waited < 5000 && !done(); waited += 20) await new Promise((resolve) => setTimeout(resolve, 20));
      await new Promise((resolve) => setTimeout(resolve, ms));
    };
    const orders = [
      // The update check answers only once the server's own version has been asked (or after 5 s).
      ['the server line first', (from) => {
        server.state.version = async () => {
          await after(askedFor(from, '/api/version'), 0);
          await new Promise(setImmediate);
          return ownVersion;
        };
      }],
      // The server line answers well after the update check.
      ['the update check first', (from) => {
        server.state.serverVersion = async () => {
          await after(askedFor(from, '/api/native/version'), 200);
          return ownStatus;
        };
      }],
    ];
    for (const [name, script] of orders) {
      await t.test(name, async () => {
        script(server.log.length);
        const { context, page, errors } = await openPage('/index.html', installFakeShell, {
          defaultServerUrl: server.url, storedServerUrl: `${server.url}/`,
        });
        try {
          await page.waitForSelector('#server-status-dot.online');
          const final = await page.evaluate(() => ({
            status: document.getElementById('server-status-label').textContent,
            dot: document.getElementById('server-status-dot').className,
            themes: [...document.querySelectorAll('#auth-theme-bar .theme-btn.active')].map((b) => b.dataset.theme),
          }));
          assert.equal(final.status, server.url.replace('http://', ''));
          assert.equal(final.themes.length, 1);
          assert.deepEqual(await page.evaluate(() => window.__cardWhenShown), final);
          assert.deepEqual(errors, []);
        } finally {
          server.state.version = ownVersion;
          server.state.serverVersion = ownStatus;
          await context.close();
        }
      });
    }
  });

  test('a pop-out asks the default server URL but never shows the main window', async () => {
    const { context, page, boot } = await openPage('/index.html?popout=dm&code=abc', installFakeShell, {
      defaultServerUrl: server.url,
    });
    try {
      assert.equal(boot.isPopout, true);
      assert.equal(boot.serverUrl, server.url);
      assert.deepEqual(await page.evaluate(() => window.__shellCalls.map((c) => c.command)), ['default_server_url', 'os_perf_tier']);
    } finally {
      await context.close();
    }
  });
});
