// See bench/voice/run.
import { readFileSync } from 'node:fs';
import os from 'node:os';
import { startTestServer } from '../../tests/server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from '../../tests/web/browser/browser.mjs';
import { FakeShell } from '../../tests/web/browser/fake-shell.mjs';
import { openInVoice, toneWav } from '../../tests/web/browser/voice-support.mjs';
import { audioPacketsSent, connectionMarks, joinVoice, leaveVoice, STEP_NAMES, stepsOf, watchJoin } from './steps.mjs';

const [rounds, ...counts] = process.argv.slice(2).map(Number);
const oldDist = process.env.VOICE_OLD_DIST || null;
const AUDIBLE = 5;
const STEADY_MS = 5000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/** The process's proportional set size: its own pages plus its share of the shared ones. */
function residentKb(pid) {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/** The machine's CPU ticks so far: all and idle (idle and I/O wait), over every core. */
function machineTicks() {
  const fields = readFileSync('/proc/stat', 'utf8').split('\n')[0].trim().split(/\s+/).slice(1).map(Number);
  return { all: fields.reduce((s, v) => s + v, 0), idle: fields[3] + (fields[4] ?? 0) };
}

/** The share of the machine's cores busy between two `machineTicks`. */
const busyShare = (a, b) => 1 - (b.idle - a.idle) / Math.max(1, b.all - a.all);

/** The CPU time, in ms summed over every core, the machine spent busy between two `machineTicks` (100 ticks a second). */
const busyMs = (a, b) => ((b.all - a.all) - (b.idle - a.idle)) * 10;

/** CPU seconds per process since `before` (a new process counts from its start), over `seconds`. */
function cpuRows(before, after, seconds) {
  const start = new Map(before.map((p) => [p.id, p]));
  return after.map((p) => ({ type: p.type, pid: p.id, cpu: (p.cpuTime - (start.get(p.id)?.cpuTime ?? 0)) / seconds, rssKb: residentKb(p.id) }));
}

async function waitFor(what, test, timeoutMs = 180_000) {
  const end = Date.now() + timeoutMs;
  while (!test()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/** Every listener's time to the owner's first audible level, and the steps of each listener's join. */
async function heard(owner, listeners, ids, ticksAtJoin) {
  // The machine's ticks as each listener is seen hearing: the busy share is taken to the median one.
  const seen = [];
  const times = await Promise.all(
    listeners.map((page) =>
      page.waitForFunction(() => window.__firstAudibleMs, null, { timeout: 180_000, polling: 50 }).then((h) => {
        seen.push(machineTicks());
        return h.jsonValue();
      }),
    ),
  );
  const busy = busyShare(ticksAtJoin, seen[(seen.length - 1) >> 1]);
  // Until the last listener hears the owner: the CPU one join costs, and the least time all of them
  // need on this machine's cores with every core busy.
  const spent = busyMs(ticksAtJoin, seen.at(-1));
  const perJoin = spent / listeners.length;
  const floor = spent / os.cpus().length;
  const steps = [];
  for (const [i, page] of listeners.entries()) {
    const mine = await page.evaluate(connectionMarks, ids[0]);
    const theirs = await owner.evaluate(connectionMarks, ids[i + 1]);
    if (process.env.VOICE_MARKS && mine.rec) {
      const rel = (marks) => Object.fromEntries(Object.entries(marks ?? {}).map(([k, v]) => [k, v - mine.joinSentAt]));
      console.error(JSON.stringify({ listener: rel(mine.rec.marks), owner: rel(theirs.rec?.marks) }));
    }
    if (mine.rec) steps.push({ ...stepsOf(mine.joinSentAt, mine.rec, theirs.rec), connections: mine.connections });
  }
  const opens = await Promise.all(listeners.map((page) => page.evaluate(() => window.__openToAudibleMs)));
  return { times, steps, opens, busy, perJoin, floor };
}

async function round(browser, server, n, index, label) {
  const code = `bench-${label}-${n}-${index}`;
  server.state.rooms.push({ id: 10_000 + n * 100 + index, code, name: code, is_dm: false, is_private: false });
  const ids = Array.from({ length: n }, (_, i) => 900 + i);
  const pages = [];
  const cdp = await browser.newBrowserCDPSession();
  const sample = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo;
  try {
    const ownerInit = { fn: watchJoin, arg: { code, owner: null, audible: AUDIBLE } };
    const owner = await openInVoice(browser, server, FakeShell, ids[0], code, { init: ownerInit, timeoutMs: 180_000 });
    pages.push(owner);
    await owner.click(`#room-float-sb-lock-${code}`);
    await owner.waitForFunction((c) => window.__velmorinVoice.activeVoice(c).isMicOwner(), code);
    // The join: every listener's page opens and joins together; CPU is counted from here until all hear the owner.
    const joinStart = await sample();
    const joinT0 = Date.now();
    const joinTicks = machineTicks();
    const init = { fn: watchJoin, arg: { code, owner: ids[0], audible: AUDIBLE } };
    const listeners = await Promise.all(ids.slice(1).map((id) => openInVoice(browser, server, FakeShell, id, code, { init, timeoutMs: 180_000 })));
    pages.push(...listeners);
    const cold = await heard(owner, listeners, ids, joinTicks);
    const joinRows = cpuRows(joinStart, await sample(), (Date.now() - joinT0) / 1000);
    // Steady state: every peer connected to every other, the owner talking.
    const sentBefore = await Promise.all(listeners.map((page) => page.evaluate(audioPacketsSent)));
    const before = await sample();
    const steadyT0 = Date.now();
    await new Promise((resolve) => setTimeout(resolve, STEADY_MS));
    const rows = cpuRows(before, await sample(), STEADY_MS / 1000);
    const sentAfter = await Promise.all(listeners.map((page) => page.evaluate(audioPacketsSent)));
    const seconds = (Date.now() - steadyT0) / 1000;
    // A listener's closed microphone: audio packets a second to all the others together.
    const listenerPackets = median(sentAfter.map((after, i) => (after - sentBefore[i]) / seconds));
    // The same listeners, their pages loaded, leave and join again together.
    await Promise.all(listeners.map((page) => page.evaluate(leaveVoice, code)));
    await waitFor('the listeners to leave', () => server.voiceState(code).members.length === 1);
    const rejoinStart = await sample();
    const rejoinT0 = Date.now();
    const rejoinTicks = machineTicks();
    await Promise.all(listeners.map((page) => page.evaluate(joinVoice, code)));
    const warm = await heard(owner, listeners, ids, rejoinTicks);
    const rejoinRows = cpuRows(rejoinStart, await sample(), (Date.now() - rejoinT0) / 1000);
    return { cold, warm, rows, joinRows, rejoinRows, listenerPackets };
  } finally {
    await cdp.detach().catch(() => undefined);
    for (const page of pages) await page.shell.close();
  }
}

const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const pct = (v) => `${(v * 100).toFixed(1)} %`;
const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;
const ms = (v) => (v === null || Number.isNaN(v) ? '-' : `${Math.round(v)}`);

const builds = [{ label: 'new', dist: distDir }, ...(oldDist ? [{ label: 'old', dist: oldDist }] : [])];
for (const build of builds) {
  build.server = await startTestServer({ distDir: build.dist, demo: true });
  for (let i = 0; i < 8; i++) {
    build.server.state.users.push({ id: 900 + i, username: `peer${i}`, displayName: `Peer ${i}`, password: 'x', status: 'online', isAdmin: false, roles: [], permissions: [] });
  }
}
const browser = await launchBrowser(mediaArgs(toneWav()));
const results = [];
try {
  console.log(`room voice on loopback, headless Chromium with a fake microphone, ${rounds} round(s) per N${oldDist ? `, this build ("new") and ${oldDist} ("old") alternating` : ''}`);
  console.log(`${'peers'.padEnd(14)}${'join→audible med'.padStart(18)}${'open→audible'.padStart(14)}${'min'.padStart(9)}${'max'.padStart(9)}${'join CPU/peer'.padStart(15)}${'machine'.padStart(9)}${'CPU/join'.padStart(10)}${'floor'.padStart(8)}${'CPU/peer'.padStart(11)}${'PSS/peer'.padStart(11)}${'shared CPU'.padStart(12)}${'shared PSS'.padStart(12)}${'pkt/s'.padStart(8)}   load`);
  const phases = [['cold', 'pages opening together'], ['warm', 'pages open, rejoining together']];
  for (const n of counts) {
    const per = new Map();
    const acc = (label, phase) => {
      const key = `${label} ${phase}`;
      if (!per.has(key)) per.set(key, { times: [], opens: [], steps: [], busy: [], perJoin: [], floor: [], joinCpu: [], perPeerCpu: [], perPeerRss: [], sharedCpu: [], sharedRss: [], loads: [], packets: [] });
      return per.get(key);
    };
    for (let r = 0; r < rounds; r++) {
      // The builds take turns going first, so neither always meets the other's leftovers.
      const order = r % 2 ? [...builds].reverse() : builds;
      for (const build of order) {
        const loadNow = load();
        let result;
        try {
          result = await round(browser, build.server, n, r, build.label);
        } catch (err) {
          console.error(`${n} peers, round ${r + 1} of the ${build.label} build dropped: ${err.message.split('\n')[0]}`);
          continue;
        }
        const renderers = result.rows.filter((p) => p.type === 'renderer');
        const shared = result.rows.filter((p) => p.type !== 'renderer');
        for (const [phase] of phases) {
          const a = acc(build.label, phase);
          a.loads.push(loadNow.split(' ')[0]);
          a.times.push(...result[phase].times);
          a.busy.push(result[phase].busy);
          a.perJoin.push(result[phase].perJoin);
          a.floor.push(result[phase].floor);
          if (phase === 'cold') a.opens.push(...result[phase].opens);
          a.steps.push(...result[phase].steps);
          a.joinCpu.push(result[phase === 'cold' ? 'joinRows' : 'rejoinRows'].filter((p) => p.type === 'renderer').reduce((s, p) => s + p.cpu, 0) / n);
          a.perPeerCpu.push(renderers.reduce((s, p) => s + p.cpu, 0) / n);
          a.perPeerRss.push(renderers.reduce((s, p) => s + p.rssKb, 0) / n);
          a.sharedCpu.push(shared.reduce((s, p) => s + p.cpu, 0));
          a.sharedRss.push(shared.reduce((s, p) => s + p.rssKb, 0));
          a.packets.push(result.listenerPackets);
        }
      }
    }
    for (const [phase] of phases) {
      for (const build of builds) {
        const a = acc(build.label, phase);
        const name = `${n} ${phase}${builds.length > 1 ? ` ${build.label}` : ''}`;
        if (!a.times.length) {
          console.log(`${name.padEnd(14)}  no round finished`);
          continue;
        }
        results.push({ name, acc: a });
        console.log(`${name.padEnd(14)}${`${median(a.times).toFixed(0)} ms`.padStart(18)}${(a.opens.length ? `${median(a.opens).toFixed(0)} ms` : '-').padStart(14)}${`${Math.min(...a.times)} ms`.padStart(9)}${`${Math.max(...a.times)} ms`.padStart(9)}${pct(median(a.joinCpu)).padStart(15)}${pct(median(a.busy)).padStart(9)}${`${median(a.perJoin).toFixed(0)} ms`.padStart(10)}${`${median(a.floor).toFixed(0)} ms`.padStart(8)}${pct(median(a.perPeerCpu)).padStart(11)}${mb(median(a.perPeerRss)).padStart(11)}${pct(median(a.sharedCpu)).padStart(12)}${mb(median(a.sharedRss)).padStart(12)}${median(a.packets).toFixed(0).padStart(8)}   ${a.loads.join(' ')}`);
      }
    }
  }
  console.log(`\n${phases.map(([p, what]) => `${p}: ${what}`).join('; ')}; open→audible: from a cold listener page's start, its load and the join's capture included`);
  console.log('steps of a listener\'s join to the owner, medians in ms over every listener and round (wall clock; the last two columns are counts)');
  console.log('  roster: "voice-join" → the connection made (the server\'s "voice-existing-users"); offer: created and set locally;');
  console.log('  to owner: the relay to the owner until its connection is made; queue: the owner answers one offer at a time, so its');
  console.log('  wait for the offers before, and the offer set; answer: the owner\'s answer made; back: the relay back and the answer set;');
  console.log('  ICE checks → DTLS → first packet (the track unmutes) → level>0 → threshold (level above ' + AUDIBLE + '); gathering: ICE gathering complete, in parallel;');
  console.log('  negotiations: offers on the connection; candidates: local candidates sent');
  console.log(`${'peers'.padEnd(14)}${STEP_NAMES.map((s) => s.padStart(Math.max(8, s.length + 2))).join('')}`);
  for (const { name, acc: a } of results) {
    const cells = STEP_NAMES.map((s) => {
      const values = a.steps.map((st) => st[s]).filter((v) => typeof v === 'number');
      return ms(values.length ? median(values) : null).padStart(Math.max(8, s.length + 2));
    });
    console.log(`${name.padEnd(14)}${cells.join('')}`);
  }
  console.log(`\n${os.cpus().length} cores. join CPU/peer: each peer's renderer CPU (share of one core) from the listeners' start until the last of them hears the owner (cold: page loads included); machine: the share of all the machine's cores busy from the listeners' start until half of them hear the owner, whatever ran on them; CPU/join: the CPU time, summed over the cores, the machine spent from the listeners' start until the last of them hears the owner, per listener; floor: that time spread over all the cores, the least the joins together could take on this machine; CPU/peer: the same in the steady state, the owner talking; pkt/s: the audio packets a listener sends a second, to all the others together, in the steady state; load: the 1-minute load average before each round`);
} finally {
  await browser.close();
  for (const build of builds) await build.server.close();
}
