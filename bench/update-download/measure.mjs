// The update download as a user meets it: the app's main page asks for the update, the app
// downloads the image from a server on 127.0.0.1 and its progress events reach the page through
// the bridge, where a bar and a status line follow them. Against curl fetching the same file.
// Run through ./run, which builds the programs and provides the X display.
//
//   node measure.mjs <helper> <mib> <runs>
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { startApp, sleep, waitFor } from '../../tests/web/app/harness.mjs';

const [helper, mibText, runsText] = process.argv.slice(2);
const mib = Number(mibText);
const runs = Number(runsText);
const SAMPLE_MS = 20;
const SETTLE_MS = 2000;

const work = mkdtempSync(path.join(tmpdir(), 'velmorin-update-bench-'));
const appTemporary = path.join(work, 'app-tmp');
mkdirSync(appTemporary);

const server = spawn(helper, ['serve', work, String(mib)], { stdio: ['pipe', 'pipe', 'inherit'] });
const url = await new Promise((resolve, reject) => {
  server.on('exit', () => reject(new Error('the file server stopped')));
  createInterface({ input: server.stdout }).once('line', resolve);
});

/** Runs a program through the helper: its wall time and peak resident memory. */
function timed(...args) {
  const [seconds, peak] = execFileSync(helper, ['time', ...args], { encoding: 'utf8' }).trim().split(' ').map(Number);
  return { seconds, peakMiB: peak };
}

/** The app's process and every process below it, as the kernel lists each thread's children. */
function processTree(root) {
  const tree = [];
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    tree.push(pid);
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        const children = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim();
        if (children) stack.push(...children.split(' ').map(Number));
      }
    } catch {
      // gone meanwhile
    }
  }
  return tree;
}

const PAGE_KIB = 4;
function residentKiB(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/statm`, 'utf8').split(' ')[1]) * PAGE_KIB;
  } catch {
    return 0;
  }
}
function peakResidentKiB(pid) {
  return Number(/^VmHWM:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
}

/** Resident memory of the app's process and of all its processes, sampled until stopped. */
function sampleMemory(root) {
  const tree = processTree(root);
  const now = () => ({ app: residentKiB(root), all: tree.reduce((sum, pid) => sum + residentKiB(pid), 0) });
  // Resets the process's peak resident size, so that its peak is this download's.
  writeFileSync(`/proc/${root}/clear_refs`, '5');
  const before = now();
  const peak = { ...before };
  const timer = setInterval(() => {
    const sample = now();
    peak.app = Math.max(peak.app, sample.app);
    peak.all = Math.max(peak.all, sample.all);
  }, SAMPLE_MS);
  return async () => {
    clearInterval(timer);
    peak.app = Math.max(peak.app, peakResidentKiB(root));
    await sleep(SETTLE_MS);
    return { before, peak, after: now() };
  };
}

const app = await startApp({ env: { TMPDIR: appTemporary } });
const rows = { curl: [], app: [] };
try {
  const page = await app.page();
  await page.waitFor('the page and its bridge',
    () => page.evaluate('document.readyState === "complete" && typeof window.__VELMORIN__ === "object"'));
  // The page follows the progress as the update gate does: a bar's width and a status line.
  await page.evaluate(`(() => {
    const seen = window.__benchProgress = { events: 0, last: null, at: 0 };
    const status = document.body.appendChild(document.createElement('div'));
    const bar = document.body.appendChild(document.createElement('div'));
    return window.__VELMORIN__.event.listen('update-download-progress', ({ payload }) => {
      seen.events += 1;
      seen.last = payload;
      seen.at = performance.now();
      bar.style.width = payload.percent < 0 ? '' : payload.percent + '%';
      status.textContent = 'Downloading the update… ' + payload.percent + '%';
    }).then(() => true);
  })()`);
  await sleep(SETTLE_MS);

  const size = mib * 2 ** 20;
  for (let run = 0; run < runs; run += 1) {
    const curlFile = path.join(work, 'curl.dmg');
    rows.curl.push(timed('/usr/bin/curl', '--silent', '--fail', '--output', curlFile, url));
    rmSync(curlFile);

    const memory = sampleMemory(app.child.pid);
    // Timed in the page, from the call to the last progress event (the install that follows, of
    // a file that is no image, fails at once).
    const result = await page.evaluate(`(async () => {
      const seen = window.__benchProgress;
      seen.events = 0;
      seen.last = null;
      const start = performance.now();
      const answer = await window.__VELMORIN__.invoke('download_and_install_update', { url: ${JSON.stringify(url)} })
        .then(() => 'installed', (error) => String(error));
      return { answer, start };
    })()`);
    await waitFor('the last progress event', () => page.evaluate(`window.__benchProgress.last?.downloaded === ${size}`));
    const seen = await page.evaluate(`(({ events, at }) => ({ events, at }))(window.__benchProgress)`);
    rows.app.push({ seconds: (seen.at - result.start) / 1000, events: seen.events, memory: await memory() });
    if (result.answer === 'installed') throw new Error('the download was installed');
  }
} finally {
  await app.stop();
  server.stdin.end();
  await new Promise((resolve) => server.on('close', resolve));
  rmSync(work, { recursive: true, force: true });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const fixed = (value, digits, width) => value.toFixed(digits).padStart(width);
const mibOf = (kib) => kib / 1024;

const curlSeconds = median(rows.curl.map((r) => r.seconds));
console.log(`update download of ${mib} MiB from 127.0.0.1 into ${tmpdir()}, median of ${runs} runs each`);
console.log(`${''.padEnd(28)}${'time'.padStart(9)}${'throughput'.padStart(14)}${'/ curl'.padStart(8)}`);
const timeRow = (name, seconds) => console.log(`${name.padEnd(28)}${fixed(seconds, 2, 7)} s${fixed(mib / seconds, 0, 9)} MiB/s${fixed(curlSeconds / seconds, 2, 8)}`);
timeRow('curl', curlSeconds);
timeRow('app, to its page', median(rows.app.map((r) => r.seconds)));

const events = median(rows.app.map((r) => r.events));
console.log(`progress events at the page: ${events} (${fixed(events * 1024 / mib, 0, 1)} per GiB)`);
// The first download also pages in the HTTP stack's code; later ones show what each download costs.
const memoryRow = (name, pick) => {
  const growth = (r) => mibOf(pick(r.memory.peak) - pick(r.memory.before));
  const later = rows.app.length > 1 ? fixed(Math.max(...rows.app.slice(1).map(growth)), 1, 14) : '-'.padStart(14);
  const after = mibOf(pick(rows.app.at(-1).memory.after) - pick(rows.app[0].memory.before));
  console.log(`${name.padEnd(26)}${fixed(mibOf(pick(rows.app[0].memory.before)), 1, 8)}${fixed(growth(rows.app[0]), 1, 14)}${later}${fixed(after, 1, 14)}`);
};
console.log(`${'resident memory, MiB'.padEnd(26)}${'before'.padStart(8)}${'1st: peak +'.padStart(14)}${'later: peak +'.padStart(14)}${'at the end +'.padStart(14)}`);
memoryRow("app's process", (m) => m.app);
memoryRow("all the app's processes", (m) => m.all);
console.log(`curl's peak resident memory ${fixed(median(rows.curl.map((r) => r.peakMiB)), 1, 1)} MiB`);
