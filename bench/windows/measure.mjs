// Memory (PSS of their own pages) of the app's processes (the browser process, the renderers, the rest) with the main window
// alone and with six signed-in pop-outs with content: the rooms directory, My Connections, two
// rooms with members and history, and two DMs with history. Then the CPU used while messages
// arrive in the open rooms and DMs, and what stays after the windows close and after the rooms
// directory is opened and closed four times. Run through ./run, which provides the X display.
import {
  closeWindow, cpuSeconds, KINDS, memory, mib, openByClick, ROOMS, sleep, startScene, startSignedIn,
} from '../app-scene.mjs';

const SETTLE_MS = 4000;
const TRAFFIC_MS = 10_000;
const TRAFFIC_EVERY_MS = 100;
const CYCLES = 4;

const scene = await startScene();
const { app, main } = await startSignedIn(scene, process.env.BENCH_ENV ? JSON.parse(process.env.BENCH_ENV) : {});
const steps = [];
let traffic;
let afterClose;
let cycled;
try {
  await sleep(SETTLE_MS);
  steps.push({ name: 'main window alone', mem: memory(app) });
  const step = async (name, kind, open) => {
    const opened = await open();
    await sleep(SETTLE_MS);
    steps.push({ name, kind, mem: memory(app) });
    return opened;
  };
  const rooms = await step('+ rooms directory', 'rooms', () => openByClick(app, scene, main, 'rooms'));
  const connections = await step('+ My Connections', 'connections', () => openByClick(app, scene, main, 'connections'));
  for (const code of ROOMS) await step(`+ room ${code}`, 'room', () => openByClick(app, scene, rooms.page, 'room', code));
  const dms = scene.dms.slice(0, 2);
  for (const { code, partner } of dms) await step(`+ DM with ${partner}`, 'dm', () => openByClick(app, scene, connections.page, 'dm', code));

  // Traffic: each partner in turn writes in a room and in its DM.
  const before = cpuSeconds(app);
  const started = Date.now();
  let i = 0;
  while (Date.now() - started < TRAFFIC_MS) {
    const socket = scene.sockets[i % dms.length];
    socket.emit('send-message', { code: i % 2 ? dms[i % dms.length].code : ROOMS[i % ROOMS.length], content: `traffic ${i}` });
    i += 1;
    await sleep(TRAFFIC_EVERY_MS);
  }
  const after = cpuSeconds(app);
  traffic = { messages: i, seconds: (Date.now() - started) / 1000, cpu: Object.fromEntries(Object.keys(after).map((k) => [k, after[k] - before[k]])) };

  for (const code of ROOMS) await closeWindow(app, main, KINDS.room.label(code));
  for (const { code } of dms) await closeWindow(app, main, KINDS.dm.label(code));
  await closeWindow(app, main, KINDS.rooms.label());
  await closeWindow(app, main, KINDS.connections.label());
  await sleep(2 * SETTLE_MS);
  afterClose = memory(app);

  for (let c = 0; c < CYCLES; c += 1) {
    await openByClick(app, scene, main, 'rooms');
    await sleep(500);
    await closeWindow(app, main, KINDS.rooms.label());
    await sleep(500);
  }
  await sleep(2 * SETTLE_MS);
  cycled = memory(app);
} finally {
  await app.stop();
  scene.stop();
}

const cols = (m) => `${mib(m.browser).padStart(9)}${mib(m.renderers).padStart(11)}${mib(m.other).padStart(8)}${mib(m.total).padStart(9)}`;
const diff = (a, b) => Object.fromEntries(Object.keys(a).map((k) => [k, a[k] - b[k]]));
const plus = (a, b) => Object.fromEntries(Object.keys(a).map((k) => [k, a[k] + b[k]]));
const per = (m, n) => Object.fromEntries(Object.keys(m).map((k) => [k, m[k] / n]));
console.log('Memory of the app\'s processes: PSS of their own pages (anonymous and shared memory, not library files)');
console.log(`MiB${'browser'.padStart(26)}${'renderers'.padStart(11)}${'other'.padStart(8)}${'total'.padStart(9)}${'added'.padStart(8)}`);
/** What opening step `i`'s window added. */
const addedBy = (i) => diff(steps[i].mem, steps[i - 1].mem);
steps.forEach(({ name, mem }, i) => {
  const added = i ? mib(addedBy(i).total).padStart(8) : '';
  console.log(`${name.padEnd(20)}${cols(mem)}${added}`);
});
const alone = steps[0].mem;
const all = steps.at(-1).mem;
const n = steps.length - 1;
console.log('');
console.log(`${'per pop-out (all 6)'.padEnd(20)}${cols(per(diff(all, alone), n))}`);
// A window whose kind is open already: what every further room or DM costs, without what the first
// of its kind starts once (a voice room joins voice, which starts the audio service and the
// renderer's media stack).
const again = steps.map((s, i) => i).filter((i) => i > 0 && steps.slice(1, i).some((o) => o.kind === steps[i].kind));
const againSum = again.map(addedBy).reduce(plus);
console.log(`${'2nd of a kind'.padEnd(20)}${cols(per(againSum, again.length))}   (${again.map((i) => steps[i].name.slice(2)).join(', ')})`);
console.log(`${'ratio'.padEnd(20)}${(all.total / alone.total).toFixed(2).padStart(37)}`);
console.log('');
console.log(`${'all closed'.padEnd(20)}${cols(afterClose)}`);
console.log(`${'  left vs alone'.padEnd(20)}${cols(diff(afterClose, alone))}`);
console.log(`${`rooms ×${CYCLES} open+close`.padEnd(20)}${cols(cycled)}`);
console.log(`${'  left vs before'.padEnd(20)}${cols(diff(cycled, afterClose))}`);
console.log('');
const c = traffic.cpu;
console.log(`CPU while ${traffic.messages} messages arrived over ${traffic.seconds.toFixed(1)} s with the six open (s): `
  + `browser ${c.browser.toFixed(2)}, renderers ${c.renderers.toFixed(2)}, other ${c.other.toFixed(2)}, total ${(c.browser + c.renderers + c.other).toFixed(2)}`);
