// Click → content in the page and → pixels settled on screen, for each kind of pop-out, over
// several rounds after a warm-up round. Run through ./run, which provides the X display and the
// window watcher (WINDOW_WATCH). BENCH_ENV (JSON) adds to the app's environment; BASELINE names
// another build of the app, measured in blocks alternating with this one's; DUMP keeps the frames.
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { appBinary } from '../../tests/web/app/harness.mjs';
import { closeWindow, KINDS, openByClick, sleep, startScene, startSignedIn } from '../app-scene.mjs';

const ROUNDS = Number(process.env.ROUNDS ?? 5);
const BLOCKS = Number(process.env.BLOCKS ?? (process.env.BASELINE ? 2 : 1));
const PAUSE_MS = 800;
const STILL_S = 1;

/** The window watcher, answering one line per question. */
function startWatcher() {
  const args = ['--still', String(STILL_S)];
  if (process.env.DUMP) {
    mkdirSync(process.env.DUMP, { recursive: true });
    args.push('--dump', process.env.DUMP);
  }
  const child = spawn(process.env.WINDOW_WATCH, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  let waiting = null;
  createInterface({ input: child.stdout }).on('line', (line) => {
    lines.push(line);
    waiting?.();
  });
  const next = async (prefixes) => {
    for (;;) {
      const index = lines.findIndex((line) => prefixes.some((p) => line.startsWith(p)));
      if (index >= 0) return lines.splice(index, 1)[0].split(' ');
      await new Promise((resolve) => { waiting = resolve; });
    }
  };
  return {
    ready: () => next(['ready']),
    arm() {
      lines.length = 0;
      child.stdin.write('arm\n');
    },
    content: (at) => child.stdin.write(`content ${at}\n`),
    /** { map, first, settled, changes, afterContent, colours } in epoch ms; throws when it timed out. */
    async result() {
      const found = {};
      for (;;) {
        const [what, ...values] = await next(['map', 'first', 'settled', 'timeout']);
        if (what === 'timeout') throw new Error('the window did not settle on screen');
        found[what] = Number(values[0]);
        if (what === 'settled') {
          return { ...found, changes: Number(values[1]), afterContent: Number(values[2]), colours: Number(values[3]) };
        }
      }
    },
    stop: () => child.kill('SIGTERM'),
  };
}

const scene = await startScene();
const watcher = startWatcher();
await watcher.ready();
const builds = { app: appBinary, ...(process.env.BASELINE ? { baseline: process.env.BASELINE } : {}) };
const samples = Object.fromEntries(Object.keys(builds).map((build) => [build, { rooms: [], connections: [], room: [], dm: [] }]));

/** Opens a pop-out by a click and follows its window on screen until settled. */
async function openAndSettle(app, source, kind, code) {
  watcher.arm();
  const opened = await openByClick(app, scene, source, kind, code);
  watcher.content(opened.times.settled);
  const screen = await watcher.result();
  // The settled frame is the one that holds the content: never before the content was in the page.
  return { page: opened.page, times: { ...opened.times, map: screen.map, first: screen.first,
    pixels: Math.max(screen.settled, opened.times.settled), changes: screen.changes, afterContent: screen.afterContent } };
}

try {
  for (let block = 0; block < BLOCKS; block += 1) {
    for (const [build, binary] of Object.entries(builds)) {
      const { app, main } = await startSignedIn(scene, process.env.BENCH_ENV ? JSON.parse(process.env.BENCH_ENV) : {}, binary);
      try {
        await sleep(2000);
        const room = 'lobby';
        const dm = scene.dms[0].code;
        for (let round = 0; round <= ROUNDS; round += 1) {
          // The first round of each start warms up.
          const take = (kind, times) => { if (round > 0) samples[build][kind].push(times); };
          const rooms = await openAndSettle(app, main, 'rooms');
          take('rooms', rooms.times);
          const connections = await openAndSettle(app, main, 'connections');
          take('connections', connections.times);
          take('room', (await openAndSettle(app, rooms.page, 'room', room)).times);
          await closeWindow(app, main, KINDS.room.label(room));
          await sleep(PAUSE_MS);
          take('dm', (await openAndSettle(app, connections.page, 'dm', dm)).times);
          await closeWindow(app, main, KINDS.dm.label(dm));
          await closeWindow(app, main, KINDS.rooms.label());
          await closeWindow(app, main, KINDS.connections.label());
          await sleep(PAUSE_MS);
        }
      } finally {
        await app.stop();
      }
    }
  }
} finally {
  watcher.stop();
  scene.stop();
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => (Number.isFinite(value) ? `${Math.round(value)}` : '-').padStart(7);
const names = { rooms: 'rooms directory', room: 'a room', connections: 'My Connections', dm: 'a DM' };
const phases = [['nav', 'navigationStart'], ['html', 'html'], ['dom', 'domReady'], ['session', 'session'], ['client', 'client'], ['socket', 'connected'], ['frame', 'frame'], ['map', 'map']];
const runs = ROUNDS * BLOCKS;
console.log(`click → content in the page and → its pixels settled on screen (the last change before ${STILL_S} s without one,`);
console.log(`holding the content), median of ${runs} rounds (ms). Phases, from the click: the page's navigation start, its HTML`);
console.log('received, DOMContentLoaded, the session handed over, the realtime client loaded, connected, the window\'s frame');
console.log('shown, the window mapped (it shows no page yet). "lag" is the median of each round\'s pixels minus its content;');
console.log('"changes" counts the window\'s distinct frames after the content (median).');
for (const [build, list] of Object.entries(samples)) {
  if (Object.keys(builds).length > 1) console.log(`\n${build === 'app' ? builds.app : `baseline ${builds.baseline}`}`);
  console.log(`${''.padEnd(16)}${'content'.padStart(8)}${'pixels'.padStart(8)}${'min'.padStart(7)}${'max'.padStart(7)}${'lag'.padStart(7)}${'changes'.padStart(8)}  ${phases.map(([name]) => name.padStart(8)).join('')}`);
  for (const [kind, times] of Object.entries(list)) {
    const since = (key) => times.filter((t) => t[key]).map((t) => t[key] - t.clicked);
    const pixels = since('pixels');
    console.log(`${names[kind].padEnd(16)}${ms(median(since('settled'))).padStart(8)}${ms(median(pixels)).padStart(8)}${ms(Math.min(...pixels))}`
      + `${ms(Math.max(...pixels))}${ms(median(times.map((t) => t.pixels - t.settled)))}${ms(median(times.map((t) => t.afterContent))).padStart(8)}  ${phases.map(([, key]) => ms(median(since(key))).padStart(8)).join('')}`);
  }
}
