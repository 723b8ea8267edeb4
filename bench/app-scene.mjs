// What the window benchmarks share: the test chat server in its own process with content a user
// would see (DMs with history, rooms with members and history), the real app signed in to it, the
// pop-outs opened the way a user opens them, and the memory and CPU of the app's processes.
// Run under an X display (each benchmark's ./run provides one).
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { signedInMain, sleep, startApp, waitFor } from '../tests/web/app/harness.mjs';

// The DevTools and Socket.IO clients live with the test tooling.
const require = createRequire(new URL('../tests/package.json', import.meta.url));
export const CDP = require('chrome-remote-interface');
const { io } = require('socket.io-client');

const serverMain = fileURLToPath(new URL('../tests/server/main.mjs', import.meta.url));

export const DM_HISTORY = 80;
export const ROOM_HISTORY = 80;
export const ROOMS = ['lobby', 'music'];

const line = (i) => [
  `message ${i}: **bold**, _italic_ and \`code\` in one line`,
  `a longer message ${i}, long enough to wrap over two lines in a narrow window, about nothing in particular`,
  `short ${i}`,
][i % 3];

async function startServer() {
  const child = spawn(process.execPath, [serverMain, '--demo'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /listening on (\S+)/.exec(out);
      if (match) resolve(match[1]);
    });
    child.once('exit', (code) => reject(new Error(`the test server exited (${code})`)));
  });
  return { url, stop: () => child.kill('SIGTERM') };
}

async function post(url, body) {
  const res = await fetch(url, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  return res.json();
}

async function connect(serverUrl, token) {
  const socket = io(serverUrl, { transports: ['websocket'], auth: { token }, reconnection: false });
  await new Promise((resolve, reject) => {
    socket.once('connect', resolve);
    socket.once('connect_error', reject);
  });
  return socket;
}

/** Sends `count` messages into `code` and waits for the last one's echo. */
async function fill(socket, code, count) {
  let seen = 0;
  const echoed = new Promise((resolve) => {
    const onMessage = (payload) => {
      if (payload?.channelCode !== code) return;
      seen += 1;
      if (seen === count) {
        socket.off('new-message', onMessage);
        resolve();
      }
    };
    socket.on('new-message', onMessage);
  });
  for (let i = 1; i <= count; i += 1) socket.emit('send-message', { code, content: line(i) });
  await echoed;
}

/**
 * The server, with `partners` users who each have a DM with history with the demo user and sit
 * in every room, and every room with history. Returns { url, dms: [{ code, partner }], sockets, stop }.
 */
export async function startScene({ partners = 3 } = {}) {
  const server = await startServer();
  const sockets = [];
  const dms = [];
  for (let i = 1; i <= partners; i += 1) {
    const username = `partner${i}`;
    const { token } = await post(`${server.url}/api/auth/register`, {
      username, email: `${username}@example.com`, password: 'partner1234', age: 30,
    });
    const socket = await connect(server.url, token);
    sockets.push(socket);
    const opened = new Promise((resolve) => socket.once('dm-opened', resolve));
    socket.emit('start-dm', { targetUserId: 1 });
    const { code } = await opened;
    await fill(socket, code, DM_HISTORY);
    dms.push({ code, partner: username });
    for (const room of ROOMS) {
      socket.emit('join-channel', { code: room });
      socket.emit('request-online-users', { code: room });
    }
  }
  for (const room of ROOMS) await fill(sockets[0], room, ROOM_HISTORY);
  return {
    url: server.url,
    dms,
    sockets,
    stop() {
      for (const socket of sockets) socket.close();
      server.stop();
    },
  };
}

/** The app (`binary`, by default the build under test) signed in as the demo user, its main window on the home screen. */
export async function startSignedIn(scene, env = {}, binary = undefined) {
  const app = await startApp({ env, binary });
  const main = await signedInMain(app, scene.url);
  return { app, main };
}

/** The pop-outs a user opens, each with where it is opened from and when its content is settled. */
export const KINDS = {
  rooms: {
    label: () => 'rooms-self',
    url: (url) => url.includes('popout=rooms&'),
    from: 'main',
    click: `document.getElementById('home-open-rooms-btn').click()`,
    settled: () => `!!document.querySelector('#home-room-items .room-list-item[data-code="lobby"]')`,
  },
  connections: {
    label: () => 'connections-self',
    url: (url) => url.includes('popout=connections&'),
    from: 'main',
    click: `document.getElementById('home-open-connections-btn').click()`,
    settled: () => `document.querySelectorAll('#connections-history-list .connections-history-row').length > 0`,
  },
  room: {
    label: (code) => `room-${code}`,
    url: (url, code) => url.includes(`popout=room&code=${encodeURIComponent(code)}`),
    from: 'rooms',
    click: (code) => `document.querySelector('#home-room-items .room-list-item[data-code=${JSON.stringify(code)}]')
      .dispatchEvent(new MouseEvent('dblclick', { bubbles: true }))`,
    // Entered, its history shown and its members listed.
    settled: (code, scene) => `(() => {
      const root = document.getElementById('room-float-modal-${code}');
      return !!root && getComputedStyle(root).display === 'flex'
        && document.querySelectorAll('#room-float-messages-${code} [data-msg-id]').length >= ${ROOM_HISTORY}
        && document.querySelectorAll('#room-float-sidebar-users-${code} .user-item-name').length >= ${scene.sockets.length + 1};
    })()`,
  },
  dm: {
    label: (code) => `dm-${code.replace(/[^A-Za-z0-9_-]/g, '_')}`,
    url: (url, code) => url.includes(`popout=dm&code=${encodeURIComponent(code)}`),
    from: 'connections',
    click: (code) => `document.querySelector('#connections-history-list .connections-history-row[data-code=${JSON.stringify(code)}]').click()`,
    settled: (code) => `(() => {
      const root = document.getElementById(${JSON.stringify(`dm-float-modal-${code}`)});
      const list = document.getElementById(${JSON.stringify(`dm-float-messages-${code}`)});
      return !!root && root.style.display === 'flex' && !!list && list.querySelectorAll('[data-msg-id]').length >= ${DM_HISTORY};
    })()`,
  },
};

const call = (value, ...args) => (typeof value === 'function' ? value(...args) : value);

/**
 * A watcher evaluated in a new page. Resolves, on the first frame after `condition` holds, to the
 * page's navigation start, the end of its HTML, DOMContentLoaded, the moments the page marked
 * (session handed over, realtime client loaded, connected, the window's frame shown) and that
 * frame (`settled`), in epoch ms.
 */
const watcher = (condition) => `new Promise((resolve) => {
  const tick = () => {
    let holds = false;
    try { holds = (${condition}); } catch {}
    if (!holds) return requestAnimationFrame(tick);
    requestAnimationFrame(() => {
      const at = performance.timeOrigin;
      const nav = performance.getEntriesByType('navigation')[0];
      const marks = Object.fromEntries(performance.getEntriesByType('mark')
        .filter((m) => m.name.startsWith('velmorin:')).map((m) => [m.name.slice(9), at + m.startTime]));
      resolve({ ...marks, navigationStart: at, html: at + (nav?.responseEnd ?? 0),
        domReady: at + (nav?.domContentLoadedEventEnd ?? 0), settled: at + performance.now() });
    });
  };
  tick();
})`;

/** Targets of pages as the DevTools port lists them. */
export const pageTargets = async (app) => (await CDP.List({ host: '127.0.0.1', port: app.port })).filter((t) => t.type === 'page');

/**
 * Opens a pop-out of `kind` by clicking where a user clicks, in `source` (a page handle), and
 * waits for its content. Returns { page, times } with the click's time and the new page's.
 */
export async function openByClick(app, scene, source, kind, code) {
  const how = KINDS[kind];
  const clicked = await source.evaluate(`(() => { const at = performance.timeOrigin + performance.now(); ${call(how.click, code)}; return at; })()`);
  const target = await waitFor(`the ${kind} window`, async () => (await pageTargets(app)).find((t) => how.url(t.url, code)),
    { timeout: 30_000, every: 10 });
  const client = await CDP({ host: '127.0.0.1', port: app.port, target });
  await client.Runtime.enable();
  const { result, exceptionDetails } = await client.Runtime.evaluate({
    expression: watcher(call(how.settled, code, scene)), awaitPromise: true, returnByValue: true, timeout: 30_000,
  });
  await client.close();
  if (exceptionDetails) throw new Error(`the ${kind} window: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
  const page = await app.page((url) => how.url(url, code));
  return { page, times: { clicked, ...result.value } };
}

/** Closes a window from the main window and waits until it is gone. */
export async function closeWindow(app, main, label) {
  await main.evaluate(`window.__VELMORIN__.webview.getByLabel(${JSON.stringify(label)}).then((w) => w && w.close())`);
  await waitFor(`${label} to close`, async () =>
    !(await main.evaluate('window.__VELMORIN__.webview.getAll().then((all) => all.map((w) => w.label))')).includes(label));
}

function processTable() {
  const table = new Map();
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      table.set(Number(pid), {
        ppid: Number(fields[1]),
        // utime + stime, in clock ticks
        ticks: Number(fields[11]) + Number(fields[12]),
        type: /--type=([\w-]+)/.exec(cmdline)?.[1] ?? 'browser',
      });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

/** The app's processes by role ("browser", "renderer", "zygote", "gpu-process", ...). */
function appProcesses(root) {
  const table = processTable();
  const found = [];
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    const info = table.get(pid);
    if (!info) continue;
    found.push({ pid, ...info });
    for (const [child, entry] of table) if (entry.ppid === pid) stack.push(child);
  }
  return found;
}

/**
 * A process's own memory: the PSS of its anonymous and shared-memory pages (and of those swapped
 * out). Pages of library files are left out: they are shared with every other program that maps
 * the same libraries, so their share moves with whatever else runs on the machine.
 */
const pssKiB = (pid) => {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
    return field('Pss_Anon') + field('Pss_Shmem') + field('SwapPss');
  } catch {
    return 0;
  }
};

/** Memory in KiB as `pssKiB` counts it: { browser, renderers, other, total }. */
export function memory(app) {
  const sums = { browser: 0, renderers: 0, other: 0 };
  for (const p of appProcesses(app.child.pid)) {
    const kib = pssKiB(p.pid);
    if (p.pid === app.child.pid) sums.browser += kib;
    else if (p.type === 'renderer') sums.renderers += kib;
    else sums.other += kib;
  }
  return { ...sums, total: sums.browser + sums.renderers + sums.other };
}

/** CPU time in seconds so far: { browser, renderers, other }. */
export function cpuSeconds(app) {
  const hz = 100;
  const sums = { browser: 0, renderers: 0, other: 0 };
  for (const p of appProcesses(app.child.pid)) {
    const key = p.pid === app.child.pid ? 'browser' : p.type === 'renderer' ? 'renderers' : 'other';
    sums[key] += p.ticks / hz;
  }
  return sums;
}

export const mib = (kib) => (kib / 1024).toFixed(1);
export { sleep, waitFor };
