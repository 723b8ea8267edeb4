// See bench/dm-flood/run. The partner sends every message as the chat server delivers it; both
// windows of the receiving user get them (the main window keeps the count and the pop-out draws them).
import { readFile } from 'node:fs/promises';
import { distDir, launchBrowser } from '../../tests/web/browser/browser.mjs';
import { FakeShell } from '../../tests/web/browser/fake-shell.mjs';
import { startTestServer } from '../../tests/server/server.mjs';

const rounds = Number(process.argv[2] ?? 4);
const perRound = Number(process.argv[3] ?? 10_000);

const TEXTS = [
  'hey, are you around later?',
  '**big news**: the *new* map is out, ~~no more~~ waiting',
  'check [the notes](https://example.test/notes) and https://example.test/changelog.',
  '[color=#e67e22]orange[/color] [b]bold[/b] [u]under[/u] :joy:',
  '😀😀👍 _waves_',
  '/uploads/2024/05/screenshot.png',
];

/** Resident and proportional set of a process, in MB (null once it is gone). */
async function memoryOf(pid) {
  try {
    const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
    const kb = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? NaN);
    return { rss: kb('Rss') / 1024, pss: kb('Pss') / 1024 };
  } catch {
    return null;
  }
}

const mb = (n) => `${n.toFixed(0)} MB`.padStart(8);

const server = await startTestServer({ distDir, demo: true });
server.state.users.push({ id: 10, username: 'nina', displayName: 'Nina', password: 'nina12345', email: 'nina@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [] });
const browser = await launchBrowser();
const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
// As in the app's web engine before the user's first gesture, sound may not start: headless
// Chromium lets every audio context run, so here they stay suspended.
await shell.context.addInitScript(() => {
  const Native = window.AudioContext;
  window.AudioContext = class extends Native {
    constructor(...args) {
      super(...args);
      void super.suspend();
    }

    get state() {
      return 'suspended';
    }

    resume() {
      return new Promise(() => {});
    }
  };
});
try {
  const demo = server.state.users.find((u) => u.username === 'demo');
  const session = { token: server.issueToken('demo'), user: server.publicUser(demo) };
  const room = server.createDm(1, 10, { code: 'flood' });
  // The DM is known to the main window, so that it counts what it does not show.
  server.seedDmMessages(room.code, 2);
  const main = await shell.open('main', '/index.html', { session });
  await main.waitForSelector('#home-screen', { state: 'visible' });
  const dm = await shell.open('dm-flood', `/index.html?popout=dm&code=${room.code}`);
  await dm.waitForFunction((c) => document.getElementById(`dm-float-modal-${c}`)?.style.display === 'flex', room.code);
  const pages = { main, dm };
  const sessions = Object.fromEntries(await Promise.all(Object.entries(pages).map(async ([name, page]) => [name, await page.context().newCDPSession(page)])));
  const browserSession = await browser.newBrowserCDPSession();

  const measure = async () => {
    const heaps = {};
    for (const [name, cdp] of Object.entries(sessions)) {
      await cdp.send('HeapProfiler.collectGarbage');
      heaps[name] = (await cdp.send('Runtime.getHeapUsage')).usedSize / 1024 / 1024;
    }
    const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
    const renderers = [];
    for (const info of processInfo.filter((p) => p.type === 'renderer')) {
      const memory = await memoryOf(info.id);
      if (memory) renderers.push({ pid: info.id, ...memory });
    }
    return { heaps, renderers: renderers.sort((a, b) => a.pid - b.pid) };
  };
  const report = (title, { heaps, renderers }) => {
    const each = renderers.map((r) => `pid ${r.pid}: rss${mb(r.rss)} pss${mb(r.pss)}`).join(' | ');
    const total = renderers.reduce((sum, r) => sum + r.pss, 0);
    console.log(`${title.padEnd(10)} renderers pss total${mb(total)}  heaps: main${mb(heaps.main)} dm${mb(heaps.dm)}  (${each})`);
  };

  console.log(`${rounds} rounds of ${perRound} DM messages into an open DM pop-out, headless Chromium`);
  report('start', await measure());
  for (let round = 1; round <= rounds; round++) {
    const started = Date.now();
    let last = null;
    for (let i = 0; i < perRound; i++) {
      last = server.sendDmAs(room.code, 10, `${TEXTS[i % TEXTS.length]} #${round}.${i}`);
      // Let the sockets drain now and then, as a busy server would.
      if (i % 500 === 499) await new Promise((resolve) => setImmediate(resolve));
    }
    await dm.waitForFunction(([c, id]) => document.getElementById(`dm-float-messages-${c}`)?.lastElementChild?.dataset.msgId === String(id),
      [room.code, last.id], { timeout: 600_000, polling: 500 });
    const seconds = (Date.now() - started) / 1000;
    report(`round ${round}`, await measure());
    console.log(`           (${seconds.toFixed(1)} s; the DM list holds ${await dm.evaluate((c) => document.getElementById(`dm-float-messages-${c}`).children.length, room.code)} elements)`);
  }
  console.log(`windows: ${[...shell.windows.keys()].join(', ')}`);
} finally {
  await shell.close();
  await browser.close();
  await server.close();
}
