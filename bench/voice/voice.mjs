// See bench/voice/run.
import { readFileSync } from 'node:fs';
import { startTestServer } from '../../tests/server/server.mjs';
import { distDir, launchBrowser, mediaArgs } from '../../tests/web/browser/browser.mjs';
import { FakeShell } from '../../tests/web/browser/fake-shell.mjs';
import { openInVoice, toneWav } from '../../tests/web/browser/voice-support.mjs';

const [rounds, ...counts] = process.argv.slice(2).map(Number);
const AUDIBLE = 5;
const STEADY_MS = 5000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/** Runs in every listener before the page's scripts: the time from "voice-join" to the owner's first audible level. */
function watchFirstAudible({ code, owner, audible }) {
  const timer = setInterval(() => {
    const voice = window.__velmorinVoice?.activeVoice(code);
    if (!voice || !voice.joinSentAt) return;
    if (voice.getUserAudioLevel(owner) > audible) {
      window.__firstAudibleMs = Date.now() - voice.joinSentAt;
      clearInterval(timer);
    }
  }, 5);
}

/** The process's proportional set size: its own pages plus its share of the shared ones. */
function residentKb(pid) {
  try {
    return Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

async function round(browser, server, n, index) {
  const code = `bench-${n}-${index}`;
  server.state.rooms.push({ id: 10_000 + n * 100 + index, code, name: code, is_dm: false, is_private: false });
  const ids = Array.from({ length: n }, (_, i) => 900 + i);
  const pages = [];
  try {
    const owner = await openInVoice(browser, server, FakeShell, ids[0], code, { timeoutMs: 180_000 });
    pages.push(owner);
    await owner.click(`#room-float-sb-lock-${code}`);
    await owner.waitForFunction((c) => window.__velmorinVoice.activeVoice(c).isMicOwner(), code);
    const init = { fn: watchFirstAudible, arg: { code, owner: ids[0], audible: AUDIBLE } };
    const listeners = await Promise.all(ids.slice(1).map((id) => openInVoice(browser, server, FakeShell, id, code, { init, timeoutMs: 180_000 })));
    pages.push(...listeners);
    const times = await Promise.all(listeners.map((page) => page.waitForFunction(() => window.__firstAudibleMs, null, { timeout: 180_000, polling: 50 }).then((h) => h.jsonValue())));
    // Steady state: every peer connected to every other, the owner talking.
    const cdp = await browser.newBrowserCDPSession();
    const sample = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo;
    const before = await sample();
    await new Promise((resolve) => setTimeout(resolve, STEADY_MS));
    const after = await sample();
    await cdp.detach();
    const cpuOf = (info) => new Map(info.map((p) => [p.id, p]));
    const start = cpuOf(before);
    const rows = after.map((p) => ({ type: p.type, pid: p.id, cpu: (p.cpuTime - (start.get(p.id)?.cpuTime ?? p.cpuTime)) / (STEADY_MS / 1000), rssKb: residentKb(p.id) }));
    return { times, rows };
  } finally {
    for (const page of pages) await page.shell.close();
  }
}

const server = await startTestServer({ distDir, demo: true });
for (let i = 0; i < 8; i++) {
  server.state.users.push({ id: 900 + i, username: `peer${i}`, displayName: `Peer ${i}`, password: 'x', status: 'online', isAdmin: false, roles: [], permissions: [] });
}
const browser = await launchBrowser(mediaArgs(toneWav()));
try {
  console.log(`room voice on loopback, headless Chromium with a fake microphone, ${rounds} round(s) per N`);
  console.log(`${'peers'.padEnd(6)}${'join→audible median'.padStart(22)}${'min'.padStart(9)}${'max'.padStart(9)}${'CPU/peer'.padStart(11)}${'PSS/peer'.padStart(11)}${'shared CPU'.padStart(12)}${'shared PSS'.padStart(12)}`);
  for (const n of counts) {
    const times = [];
    const perPeerCpu = [];
    const perPeerRss = [];
    const sharedCpu = [];
    const sharedRss = [];
    for (let r = 0; r < rounds; r++) {
      const result = await round(browser, server, n, r);
      times.push(...result.times);
      const renderers = result.rows.filter((p) => p.type === 'renderer');
      const shared = result.rows.filter((p) => p.type !== 'renderer');
      perPeerCpu.push(renderers.reduce((s, p) => s + p.cpu, 0) / n);
      perPeerRss.push(renderers.reduce((s, p) => s + p.rssKb, 0) / n);
      sharedCpu.push(shared.reduce((s, p) => s + p.cpu, 0));
      sharedRss.push(shared.reduce((s, p) => s + p.rssKb, 0));
    }
    const pct = (v) => `${(v * 100).toFixed(1)} %`;
    const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;
    console.log(`${String(n).padEnd(6)}${`${median(times).toFixed(0)} ms`.padStart(22)}${`${Math.min(...times)} ms`.padStart(9)}${`${Math.max(...times)} ms`.padStart(9)}${pct(median(perPeerCpu)).padStart(11)}${mb(median(perPeerRss)).padStart(11)}${pct(median(sharedCpu)).padStart(12)}${mb(median(sharedRss)).padStart(12)}`);
  }
} finally {
  await browser.close();
  await server.close();
}
