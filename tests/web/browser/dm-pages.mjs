// The DM tests' test server, users and pages: demo (1) and nina (10), each user's app a fake shell
// with its main window signed in and DM pop-outs beside it, and helpers that read and drive a
// pop-out.
import { beforeEach } from 'node:test';
import { useServerAndBrowser } from './browser.mjs';
import { FakeShell } from './fake-shell.mjs';

let server;
let browser;
/** demo's and nina's apps, signed in once per file and shared by the tests that only open DMs. */
let shared = null;

/** Registers the file's server and browser, nina beside demo; `started` receives both. */
export function useDmServer(started) {
  useServerAndBrowser({ demo: true }, (s, b) => {
    server = s;
    browser = b;
    shared = null;
    server.state.users.push({ id: 10, username: 'nina', displayName: 'Nina', password: 'nina12345', email: 'nina@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
    // These DMs go in the clear (the demo's users encrypt theirs); a file that tests encryption sets the flag again.
    for (const user of server.state.users) user.differentCountryLogin = false;
    started(s, b);
  });
  beforeEach(() => {
    server.state.dm.refuseEdits = null;
    server.state.dm.buzzAnswer = null;
    server.state.dm.rewrite = null;
    server.state.dm.answerPages = true;
  });
}

let codeSeq = 0;
/** A fresh DM between demo (1) and nina (10); `code` may hold characters selectors treat specially. */
export function freshDm(code = `dm.${++codeSeq}:a#b[c]`) {
  return server.createDm(1, 10, { code });
}

export const sessionOf = (username) => {
  const user = server.state.users.find((u) => u.username === username);
  return { token: server.issueToken(username), user: server.publicUser(user) };
};

/** One user's app with its main window signed in and showing home. */
export async function signedIn(username) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  await shell.context.addInitScript(() => {
    window.__pwnedCalls = [];
    window.__pwned = (tag) => window.__pwnedCalls.push(String(tag));
  });
  const main = await shell.open('main', '/index.html', { session: sessionOf(username) });
  await main.evaluate(() => window.__velmorinBoot);
  await main.waitForSelector('#home-screen', { state: 'visible' });
  return { shell, main };
}

/** The DM pop-out of `code` in a signed-in app, its history loaded; `close` closes only it. */
async function openDm({ shell, main }, code, { query = '' } = {}) {
  const label = `dm-${code.replace(/[^A-Za-z0-9_-]/g, '_')}`;
  const dm = await shell.open(label, `/index.html?popout=dm&code=${encodeURIComponent(code)}${query}`);
  await dm.evaluate(() => window.__velmorinBoot);
  await dm.waitForFunction((c) => document.getElementById(`dm-float-modal-${c}`)?.style.display === 'flex', code);
  const close = async () => {
    const entry = shell.windows.get(label);
    if (entry) await shell.closeWindow(label, entry);
  };
  return { shell, main, dm, label, close };
}

/** One user's own app: the main window signed in, and the DM pop-out of `code`. */
export async function userWithDm(username, code, options) {
  const app = await signedIn(username);
  const user = await openDm(app, code, options);
  return { ...user, close: () => app.shell.close() };
}

/**
 * Both users with the DM open, each side's history loaded. The apps are shared with the file's
 * other pairs unless `own`: a test that disturbs more than its DM (the connection, the friends,
 * the storage) takes its own.
 */
export async function pair(code, { own = false } = {}) {
  if (own) {
    const a = await userWithDm('demo', code);
    const b = await userWithDm('nina', code);
    return { a, b, close: async () => { await a.close(); await b.close(); } };
  }
  shared ??= { demo: await signedIn('demo'), nina: await signedIn('nina') };
  const a = await openDm(shared.demo, code);
  const b = await openDm(shared.nina, code);
  return { a, b, close: async () => { await a.close(); await b.close(); } };
}

export const part = (page, name, code) => page.evaluateHandle(([n, c]) => document.getElementById(`dm-float-${n}-${c}`), [name, code]);

/** The list's messages as [id, text of the content, own] in order. */
export const bubbles = (page, code) => page.evaluate((c) => [...document.getElementById(`dm-float-messages-${c}`).children]
  .filter((el) => el.dataset.msgId !== undefined && !el.classList.contains('dm-system-hidden'))
  .map((el) => [el.dataset.msgId, el.querySelector('.dm-float-msg-content')?.textContent ?? '', el.classList.contains('dm-float-msg-wrap-own')]), code);

export async function typeAndSend(page, code, text) {
  const input = await part(page, 'input', code);
  await input.click();
  await page.keyboard.insertText(text);
  await page.keyboard.press('Enter');
}

export const notices = (page) => page.$$eval('#notice-stack .notice', (items) => items.map((i) => i.textContent));
export const sent = (event) => server.log.filter((e) => e.kind === 'socket-event' && e.event === event).map((e) => e.args[0]);

/** Opens a bubble's menu by a right click and picks an item. */
export async function menuItem(page, code, messageId, item) {
  await page.evaluate(([c, id]) => {
    const wrap = [...document.getElementById(`dm-float-messages-${c}`).children].find((el) => el.dataset.msgId === String(id));
    const box = wrap.querySelector('.dm-float-msg').getBoundingClientRect();
    wrap.querySelector('.dm-float-msg').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 5, clientY: box.top + 5 }));
  }, [code, messageId]);
  await page.locator('#dm-msg-ctx .dm-ctx-item', { hasText: item }).click();
}

export async function sendAndConfirm(page, code, text) {
  await typeAndSend(page, code, text);
  const deadline = Date.now() + 5000;
  for (;;) {
    const message = server.dmMessages(code).find((m) => m.content === text);
    if (message) {
      await page.waitForFunction(([c, id]) => [...document.getElementById(`dm-float-messages-${c}`).children].some((el) => el.dataset.msgId === String(id)), [code, message.id]);
      return message;
    }
    if (Date.now() > deadline) throw new Error('message never reached the server');
    await new Promise((r) => setTimeout(r, 25));
  }
}

export const shownIds = (page, code) => bubbles(page, code).then((list) => list.map(([id]) => Number(id)));

/** Scrolls the list to its top, as the user does to see older messages. */
export const scrollToTop = (page, code) => page.evaluate((c) => {
  const list = document.getElementById(`dm-float-messages-${c}`);
  list.scrollTop = 0;
  list.dispatchEvent(new Event('scroll'));
}, code);

/** Runs in a page: every element whose attributes could run script or load a script URL. */
export function scriptHoles() {
  const faults = [];
  for (const el of document.querySelectorAll('body *')) {
    if (el.tagName === 'SCRIPT' && !el.src) faults.push('inline script');
    if (['IFRAME', 'OBJECT', 'EMBED', 'SVG', 'STYLE'].includes(el.tagName)) faults.push(`element ${el.tagName}`);
    for (const { name, value } of el.attributes) {
      if (name.startsWith('on')) faults.push(`${name} on ${el.tagName}`);
      if ((name === 'href' || name === 'src') && /^\s*(javascript|data):/i.test(value)) faults.push(`${name}=${value}`);
    }
  }
  return faults;
}
