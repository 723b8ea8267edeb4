// Starts the real app binary under the X display that the test command provides and reaches its
// pages over the web engine's DevTools port.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import CDP from 'chrome-remote-interface';
import { io } from 'socket.io-client';
import { startTestServer } from '../../server/server.mjs';
import { pressInApp } from '../support/press.mjs';
import { pngPixelsExpression } from '../support/png-pixels.mjs';

export { pressInApp };

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const appBinary = process.env.VELMORIN_APP ?? path.join(repo, 'build/Velmorin.app/Contents/MacOS/Velmorin');

/** Whether a port on the loopback address takes a listener now. */
function portFree(port) {
  return new Promise((resolve) => {
    const server = createServer();
    server.unref();
    server.once('error', () => resolve(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
  });
}

let nextPortIndex = Math.floor(Math.random() * 50);

/**
 * A port for an app's DevTools server. Lanes run side by side, and a port the system handed out
 * free could be handed to another lane's app before this one binds it, which would then reach the
 * other app's pages: so each X display (one per lane) draws from its own fifty ports, below the
 * system's range for outgoing connections.
 */
async function debuggingPort() {
  const display = Number(/:(\d+)/.exec(process.env.DISPLAY ?? '')?.[1] ?? 0);
  const base = 20000 + (display % 200) * 50;
  for (let tries = 0; tries < 50; tries++) {
    const port = base + (nextPortIndex++ % 50);
    if (await portFree(port)) return port;
  }
  throw new Error(`no free port for the app's DevTools server in ${base}-${base + 49}`);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(what, probe, { timeout = 30_000, every = 100 } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (err) {
      last = err;
    }
    await sleep(every);
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
}

/**
 * Starts the app (`binary`, by default the build under test) with a fresh home folder, or in
 * `home` (which then stays when the app stops). `closeStdout` starts it with its standard output
 * closed. Returns handles to the process and to the main window's page.
 */
export async function startApp({ closeStdout = false, env = {}, home: givenHome = null, binary = appBinary } = {}) {
  if (!process.env.DISPLAY) throw new Error('app tests need an X display (run them through scripts/test)');
  const home = givenHome ?? mkdtempSync(path.join(tmpdir(), 'velmorin-app-'));
  const port = await debuggingPort();
  const childEnv = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_RUNTIME_DIR: home,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    // Pages under test reach only this machine: everything else goes to a proxy that is not there
    // (loopback addresses always bypass a proxy), so no host name is even looked up.
    QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu --proxy-server=http://127.0.0.1:9',
    ...(process.getuid?.() === 0 ? { QTWEBENGINE_DISABLE_SANDBOX: '1' } : {}),
    ...env,
  };
  // `exec >&-` closes standard output before the app starts.
  const child = closeStdout
    ? spawn('/bin/sh', ['-c', 'exec "$0" >&-', binary], { env: childEnv, stdio: ['ignore', 'inherit', 'pipe'] })
    : spawn(binary, [], { env: childEnv, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  let running = true;
  let stopping = false;
  exited.then(({ code, signal }) => {
    running = false;
    // An app that fails under a test says how, with what it wrote last, beside the calls that then fail.
    if (!stopping && (code !== 0 || signal !== null)) console.log(`# the app ended (code ${code}, signal ${signal}); its last output:\n${tail(stderr)}`);
  });

  const app = {
    child,
    port,
    home,
    exited,
    get stderr() { return stderr; },
    clients: [],

    /** A DevTools client on the first page whose URL satisfies `match`. */
    // A window opened right after sign-in waits on the account's key set-up, which is CPU-bound: on a
    // machine running many apps at once it can take well over half a minute.
    async page(match = (url) => url.startsWith('velmorin://localhost/index.html'), { timeout = 60_000 } = {}) {
      let open = [];
      const target = await waitFor('the page', async () => {
        if (!running) throw new Error(`the app exited early:\n${stderr}`);
        // Only this app's own word that it holds the port makes the pages there its own.
        if (!stderr.includes(`DevTools listening on ws://127.0.0.1:${port}/`)) return null;
        const targets = await CDP.List({ host: '127.0.0.1', port });
        open = targets.filter((t) => t.type === 'page').map((t) => t.url.replace(/^velmorin:\/\/localhost\//, ''));
        return targets.find((t) => t.type === 'page' && match(t.url));
      }, { timeout }).catch((err) => {
        // Which windows the app did have tells a window never asked for from one that failed to load.
        err.message += ` (open pages: ${open.join(', ') || 'none'})`;
        throw err;
      });
      const client = await CDP({ host: '127.0.0.1', port, target });
      await client.Runtime.enable();
      app.clients.push(client);
      return {
        client,
        /** Evaluates an expression (awaiting a promise) in the page and returns its value. */
        async evaluate(expression) {
          const { result, exceptionDetails } = await client.Runtime.evaluate({
            expression, awaitPromise: true, returnByValue: true,
          });
          if (exceptionDetails) {
            const thrown = exceptionDetails.exception?.value ?? exceptionDetails.exception?.description;
            const error = new Error(`page threw: ${thrown ?? exceptionDetails.text}`);
            error.thrown = thrown;
            throw error;
          }
          return result.value;
        },
        waitFor: (what, probe, options) => waitFor(what, probe, options),
      };
    },

    /** The X window of the app whose title is `title`, as xwininfo reports it, or null. */
    xWindow(title) {
      try {
        const info = execFileSync('xwininfo', ['-name', title], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
        const state = /Map State: (\w+)/.exec(info)?.[1];
        const width = Number(/Width: (\d+)/.exec(info)?.[1]);
        const height = Number(/Height: (\d+)/.exec(info)?.[1]);
        return { state, width, height };
      } catch {
        return null;
      }
    },

    /** Waits until the tray has docked the app's icon (an icon-sized window of the app's). */
    async trayIcon() {
      try {
        await waitFor('the tray icon', () => {
          const tree = xtool('xwininfo', '-root', '-tree') ?? '';
          return tree.split('\n').some((line) => /"Velmorin Native"\)\s+\d{2}x\d{2}\+/.test(line) && /\s(1\d|2\d)x(1\d|2\d)\+/.test(line));
        });
      } catch (err) {
        // Whether the lane's tray is there at all tells a missing icon from a missing tray.
        err.message += xtool('xdotool', 'search', '--class', 'trayer') ? ' (a tray runs)' : ' (no tray runs)';
        throw err;
      }
    },

    async stop() {
      stopping = true;
      // A DevTools connection to a starved app may never finish closing: each gets a few seconds,
      // and the app is killed after them either way.
      const bounded = (promise) => Promise.race([promise.catch(() => {}), new Promise((resolve) => setTimeout(resolve, 5000).unref())]);
      await Promise.all(app.clients.map((client) => bounded(client.close())));
      if (running) {
        child.kill('SIGKILL');
        await exited;
      }
      if (!givenHome) rmSync(home, { recursive: true, force: true });
    },
  };
  return app;
}

/** The last lines of a process's output, as comment lines of the test log. */
function tail(text, lines = 12) {
  return text.trimEnd().split('\n').slice(-lines).map((line) => `#   ${line}`).join('\n');
}

/** Runs an X tool (xdotool, xprop, ...) and returns its trimmed output; null when it fails. */
export function xtool(tool, ...args) {
  try {
    return execFileSync(tool, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 10_000 }).trim();
  } catch {
    return null;
  }
}

/** The X ids of the visible windows whose title is exactly `title`. */
export function windowsTitled(title) {
  const out = xtool('xdotool', 'search', '--onlyvisible', '--name', `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
  return out ? out.split('\n').filter(Boolean) : [];
}

export { waitFor, sleep };

/** The app's main window, rebooted against a test chat server, showing its sign-in form. */
export async function mainPageOn(app, serverUrl) {
  const page = await app.page();
  await page.waitFor('the first boot', () => page.evaluate('(window.__velmorinBoot || Promise.resolve(null)).then(() => true)'));
  await page.evaluate(`localStorage.setItem('velmorin_server_url', ${JSON.stringify(serverUrl)})`);
  await page.client.Page.reload();
  await page.waitFor('the boot against the test server', () => page.evaluate(
    `(window.__velmorinBoot || Promise.resolve(null)).then((boot) => boot?.serverUrl === ${JSON.stringify(serverUrl)})`));
  await page.waitFor('the sign-in form', () => page.evaluate(`getComputedStyle(document.getElementById('login-form')).display !== 'none'`));
  return page;
}

/** Types text where the caret is, as the keyboard would (trusted input). */
export function typeInApp(page, text) {
  return page.client.Input.insertText({ text });
}

/** Presses a field, selects what it holds (Ctrl+A) and types over it, as a user replaces a field's text. */
export async function fillInApp(page, selector, text) {
  await pressInApp(page, selector);
  await page.waitFor(`${selector} focused`, () => page.evaluate(`document.activeElement === document.querySelector(${JSON.stringify(selector)})`));
  const key = { modifiers: 2, key: 'a', code: 'KeyA', windowsVirtualKeyCode: 65 };
  await page.client.Input.dispatchKeyEvent({ type: 'rawKeyDown', ...key, commands: ['selectAll'] });
  await page.client.Input.dispatchKeyEvent({ type: 'keyUp', ...key });
  await typeInApp(page, text);
  const value = await page.evaluate(`document.querySelector(${JSON.stringify(selector)}).value`);
  if (value !== text) throw new Error(`${selector} holds ${JSON.stringify(value)} after typing ${JSON.stringify(text)}`);
}

/**
 * Presses the element matching `selector` whose text is `text`, for controls known to a user only
 * by their words (menu entries): it is marked for the press, which then goes as `pressInApp` goes.
 */
export async function pressTextInApp(page, selector, text) {
  const mark = `t${Date.now().toString(36)}${Math.random().toString(36).slice(2)}`;
  const found = await page.evaluate(`(() => {
    const text = ${JSON.stringify(text)};
    // The whole text, or its first part (a submenu's entry is followed by its arrow).
    const el = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.textContent.trim() === text || e.firstChild?.textContent.trim() === text);
    if (el) el.setAttribute('data-press-mark', ${JSON.stringify(mark)});
    return !!el;
  })()`);
  if (!found) throw new Error(`cannot press ${selector} "${text}": no element matches`);
  await pressInApp(page, `[data-press-mark="${mark}"]`);
}

/**
 * Starts watching a page for a state that shows only for a moment (a result shown just before its
 * window closes): the promise answers once `expression` holds in the page, and fails after `timeout`.
 */
export function watchInApp(page, what, expression, { timeout = 30_000 } = {}) {
  const seen = page.evaluate(`new Promise((resolve) => {
    const check = () => {
      let value = null;
      try { value = (${expression}); } catch {}
      if (value) resolve(value);
      else setTimeout(check, 20);
    };
    check();
  })`);
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), timeout); });
  return Promise.race([seen, late]).finally(() => clearTimeout(timer));
}

/** Types the credentials, ticks the 18+ box and submits, as a user would. */
export async function signIn(page, username, password) {
  await fillInApp(page, '#login-username', username);
  await fillInApp(page, '#login-password', password);
  if (!(await page.evaluate(`document.getElementById('age-verify-login').checked`))) await pressInApp(page, '#age-verify-login');
  await pressInApp(page, '#login-form button[type="submit"]');
}

/**
 * Presses `selector` in `page` and answers the app's page whose URL satisfies `match`. With no window
 * after a while the user presses again, as a user does when a press seems lost on a starved
 * machine (said in the log); a control that never opens its window still fails.
 */
export async function openWindowBy(app, page, selector, match) {
  for (let attempt = 1; ; attempt++) {
    await pressInApp(page, selector);
    try {
      return await app.page(match, { timeout: attempt < 3 ? 15_000 : 60_000 });
    } catch (err) {
      if (attempt >= 3) throw err;
      console.log(`# no window ${attempt === 1 ? 'after the first press' : 'after a second press'} of ${selector}: pressing again`);
    }
  }
}

/** Opens a room from the rooms directory with a double click, as a user does; answers its pop-out's page. */
export async function openRoomFromDirectory(app, main, code) {
  const item = `#home-room-items .room-list-item[data-code=${JSON.stringify(code)}]`;
  await pressInApp(main, '#home-open-rooms-btn');
  const directory = await app.page((url) => url.includes('popout=rooms'));
  await directory.waitFor(`${code} in the directory`, () => directory.evaluate(`!!document.querySelector(${JSON.stringify(item)})`));
  await pressInApp(directory, item);
  await pressInApp(directory, item, { clickCount: 2 });
  return app.page((url) => url.includes(`popout=room&code=${encodeURIComponent(code)}`));
}

/** The main window signed in to a test chat server (the demo user by default), showing home. */
export async function signedInMain(app, serverUrl, { username = 'demo', password = 'demo1234' } = {}) {
  const page = await mainPageOn(app, serverUrl);
  await signIn(page, username, password);
  await page.waitFor('the home screen', () => page.evaluate(`getComputedStyle(document.getElementById('home-screen')).display === 'flex'`));
  return page;
}

/** Another user of the test server, signed in through a plain Socket.IO client and connected. */
export async function userSocket(server, username) {
  const socket = io(server.url, { transports: ['websocket'], auth: { token: server.issueToken(username) }, reconnection: false });
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('connect_error', reject);
  });
  return socket;
}

/**
 * The mean brightness (0-255) of the vertical scroll bar of the element `selector` as the window
 * shows it, read from the window's own screenshot.
 */
export async function scrollBarBrightness(page, selector) {
  const { data } = await page.client.Page.captureScreenshot({ format: 'png' });
  // The bar's middle column, in the screenshot's pixels.
  const column = await page.evaluate(`(() => {
    const el = document.querySelector(${JSON.stringify(selector)});
    const box = el.getBoundingClientRect();
    const bar = el.offsetWidth - el.clientWidth - el.clientLeft * 2;
    const scale = devicePixelRatio;
    return [Math.round((box.right - el.clientLeft - bar / 2) * scale), Math.round(box.top * scale), 1, Math.round(box.height * scale)];
  })()`);
  const pixels = await page.evaluate(pngPixelsExpression([data, ...column]));
  let sum = 0;
  for (let i = 0; i < pixels.length; i += 4) sum += (pixels[i] + pixels[i + 1] + pixels[i + 2]) / 3;
  return sum / (pixels.length / 4);
}

/** A page expression: whether the element is there and has a height. */
export const shownWithSize = (selector) => `(() => {
  const el = document.querySelector(${JSON.stringify(selector)});
  return !!el && el.getBoundingClientRect().height > 0;
})()`;

/**
 * For a test file: a demo test chat server, the app and its main window signed in, handed to
 * `take(server, app, main)` before the tests; `prepare(server)` runs before the app starts and
 * `account` names who signs in (the demo user by default); `ready(server, app, main)` waits for
 * what the file's tests start from.
 * The app stops and the server closes after the file.
 */
export function useSignedInApp({ prepare = () => {}, account, appOptions, ready = async () => {} } = {}, take) {
  let server;
  let app;
  before(async () => {
    server = await startTestServer({ demo: true });
    prepare(server);
    app = await startApp(appOptions);
    const main = await signedInMain(app, server.url, account);
    await ready(server, app, main);
    take(server, app, main);
  });
  after(async () => {
    await app?.stop();
    await server?.close();
  });
}
