// Click → content settled for each kind of pop-out, over several rounds after a warm-up round.
// Run through ./run, which provides the X display. BENCH_ENV (JSON) adds to the app's environment.
import { closeWindow, KINDS, openByClick, sleep, startScene, startSignedIn } from '../app-scene.mjs';

const ROUNDS = Number(process.env.ROUNDS ?? 5);
const PAUSE_MS = 800;

const scene = await startScene();
const { app, main } = await startSignedIn(scene, process.env.BENCH_ENV ? JSON.parse(process.env.BENCH_ENV) : {});
const samples = { rooms: [], connections: [], room: [], dm: [] };
try {
  await sleep(2000);
  const [room] = ['lobby'];
  const dm = scene.dms[0].code;
  for (let round = 0; round <= ROUNDS; round += 1) {
    const take = (kind, times) => { if (round > 0) samples[kind].push(times); };
    const rooms = await openByClick(app, scene, main, 'rooms');
    take('rooms', rooms.times);
    await sleep(PAUSE_MS);
    const connections = await openByClick(app, scene, main, 'connections');
    take('connections', connections.times);
    await sleep(PAUSE_MS);
    take('room', (await openByClick(app, scene, rooms.page, 'room', room)).times);
    await sleep(PAUSE_MS);
    await closeWindow(app, main, KINDS.room.label(room));
    await sleep(PAUSE_MS);
    take('dm', (await openByClick(app, scene, connections.page, 'dm', dm)).times);
    await sleep(PAUSE_MS);
    await closeWindow(app, main, KINDS.dm.label(dm));
    await closeWindow(app, main, KINDS.rooms.label());
    await closeWindow(app, main, KINDS.connections.label());
    await sleep(PAUSE_MS);
  }
} finally {
  await app.stop();
  scene.stop();
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => (Number.isFinite(value) ? `${Math.round(value)}` : '-').padStart(7);
const names = { rooms: 'rooms directory', room: 'a room', connections: 'My Connections', dm: 'a DM' };
const phases = [['nav', 'navigationStart'], ['html', 'html'], ['dom', 'domReady'], ['session', 'session'], ['client', 'client'], ['socket', 'connected'], ['frame', 'frame']];
console.log(`click → content settled, median of ${ROUNDS} rounds (ms). Phases, from the click: the page's navigation start, its HTML`);
console.log('received, DOMContentLoaded, the session handed over, the realtime client loaded, connected, the window\'s frame shown.');
console.log(`${''.padEnd(16)}${'settled'.padStart(8)}${'min'.padStart(7)}${'max'.padStart(7)}  ${phases.map(([name]) => name.padStart(7)).join('')}`);
for (const [kind, list] of Object.entries(samples)) {
  const since = (key) => list.filter((t) => t[key]).map((t) => t[key] - t.clicked);
  const settled = since('settled');
  console.log(`${names[kind].padEnd(16)}${ms(median(settled)).padStart(8)}${ms(Math.min(...settled))}${ms(Math.max(...settled))}  `
    + `${phases.map(([, key]) => ms(median(since(key)))).join('')}`);
}
