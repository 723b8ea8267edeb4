// See bench/dm-flood/run. The partner sends every message as the chat server delivers it; both
// windows of the receiving user get them (the main window keeps the count and the pop-out draws them).
import { readFile } from 'node:fs/promises';
import { MIXED_TEXTS, openDmPopout, workMeter } from '../render/dm-window.mjs';

const rounds = Number(process.argv[2] ?? 4);
const perRound = Number(process.argv[3] ?? 10_000);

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

// As in the app's web engine before the user's first gesture, sound may not start: headless
// Chromium lets every audio context run, so here they stay suspended.
function suspendAudio() {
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
}

const { server, browser, shell, main, dm, code, listId, close } = await openDmPopout({ init: suspendAudio });
try {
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
  // The work of the DM page alone (script with the DOM building, style, layout), in CPU time of
  // its main thread; the garbage collections of the memory figures are left out.
  const meter = await workMeter(dm);
  const ms = (value, digits = 0) => `${value.toFixed(digits)} ms`;
  for (let round = 1; round <= rounds; round++) {
    const started = Date.now();
    let last = null;
    for (let i = 0; i < perRound; i++) {
      last = server.sendDmAs(code, 10, MIXED_TEXTS[i % MIXED_TEXTS.length]);
      // Let the sockets drain now and then, as a busy server would.
      if (i % 500 === 499) await new Promise((resolve) => setImmediate(resolve));
    }
    await dm.waitForFunction(([list, id]) => document.getElementById(list)?.lastElementChild?.dataset.msgId === String(id),
      [listId, last.id], { timeout: 600_000, polling: 500 });
    const seconds = (Date.now() - started) / 1000;
    const work = await meter.take();
    report(`round ${round}`, await measure());
    await meter.take();
    const split = ['script', 'style', 'layout'].map((key) => `${key} ${ms(work[key])} (${ms(work[key] / perRound, 2)} per message)`).join(', ');
    console.log(`           the DM window's work: ${split}, total ${ms(work.script + work.style + work.layout)}`);
    console.log(`           (${seconds.toFixed(1)} s; the DM list holds ${await dm.evaluate((id) => document.getElementById(id).children.length, listId)} elements)`);
  }
  console.log(`windows: ${[...shell.windows.keys()].join(', ')}`);
} finally {
  await close();
}
