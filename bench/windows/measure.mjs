// Total PSS of the app's processes with the main window alone and with six pop-outs open.
// Run through ./run, which provides the X display.
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { startApp, sleep, waitFor } from '../../tests/web/app/harness.mjs';

// The DevTools client lives with the test tooling.
const CDP = createRequire(new URL('../../tests/package.json', import.meta.url))('chrome-remote-interface');

const POPOUTS = 6;
const SETTLE_MS = 3000;

function children() {
  const byParent = new Map();
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!byParent.has(ppid)) byParent.set(ppid, []);
      byParent.get(ppid).push(Number(pid));
    } catch {
      // gone meanwhile
    }
  }
  return byParent;
}

function treePssKiB(root) {
  const byParent = children();
  let total = 0;
  let count = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
      count += 1;
    } catch {
      // gone meanwhile
    }
    stack.push(...(byParent.get(pid) ?? []));
  }
  return { kib: total, processes: count };
}

const mib = (kib) => (kib / 1024).toFixed(1);

const app = await startApp();
try {
  const main = await app.page();
  await main.waitFor('the bridge', () => main.evaluate('typeof window.__VELMORIN__ === "object"'));
  await sleep(SETTLE_MS);
  const alone = treePssKiB(app.child.pid);

  for (let i = 1; i <= POPOUTS; i += 1) {
    await main.evaluate(`(window.__VELMORIN__.webview.create('dm-bench${i}', {
      url: 'index.html?popout=dm&code=bench${i}', title: 'DM ${i}', width: 420, height: 560 }), true)`);
  }
  await waitFor('the pop-outs to load', async () => {
    const pages = (await CDP.List({ host: '127.0.0.1', port: app.port })).filter((t) => t.type === 'page');
    return pages.length === POPOUTS + 1;
  }, { timeout: 60_000 });
  await sleep(SETTLE_MS);
  const withPopouts = treePssKiB(app.child.pid);

  console.log(`main window alone      ${mib(alone.kib).padStart(8)} MiB  (${alone.processes} processes)`);
  console.log(`with ${POPOUTS} pop-outs         ${mib(withPopouts.kib).padStart(8)} MiB  (${withPopouts.processes} processes)`);
  console.log(`ratio                  ${(withPopouts.kib / alone.kib).toFixed(2).padStart(8)}`);
  console.log(`per pop-out            ${mib((withPopouts.kib - alone.kib) / POPOUTS).padStart(8)} MiB`);
} finally {
  await app.stop();
}
