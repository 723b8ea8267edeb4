// See bench/e2e/run. The page is a real DM pop-out; the client, the window's decryption and the
// list renderer are injected as a bundle.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundleEntry } from '../../tests/web/browser/page-bundle.mjs';
import { median, MIXED_TEXTS, openDmPopout } from '../render/dm-window.mjs';

const runs = Number(process.argv[2] ?? 20);
const WARM_UP = 3;
const COUNT = 1000;
const here = path.dirname(fileURLToPath(import.meta.url));

/** Runs in the page: 1,000 messages, and the same as envelopes from the partner's client. */
async function prepare({ listId, count, texts }) {
  const B = window.velmorinE2EBench;
  const { page, bob, annKey } = await B.setUp();
  const start = Date.parse('2024-05-01T08:00:00Z');
  const clear = Array.from({ length: count }, (_, i) => ({
    id: i + 1, user_id: i % 3 === 0 ? 1 : 10, username: i % 3 === 0 ? 'ann' : 'nina',
    created_at: new Date(start + i * 97_000).toISOString(), content: texts[i % texts.length], reactions: [],
  }));
  const sealed = [];
  for (const m of clear) sealed.push({ ...m, content: await bob.encrypt(m.content, 1, annKey) });
  const view = { doc: document, serverUrl: location.origin, currentUsername: 'ann', currentUserId: 1 };
  window.benchRun = {
    page, clear, sealed,
    list: document.getElementById(listId),
    ctx: { view, currentUser: { id: 1, username: 'ann' }, partner: { id: 10, username: 'nina' }, isHiddenUser: () => false },
    channel: { id: 5, code: 'bench', is_dm: true, dm_target: { id: 10, username: 'nina' } },
  };
}

/** Runs in the page: ms from the history's arrival to its list drawn, decrypting first when `sealed`. */
async function showHistory(sealed) {
  const run = window.benchRun;
  run.list.replaceChildren();
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  const messages = (sealed ? run.sealed : run.clear).map((m) => ({ ...m }));
  const t0 = performance.now();
  if (sealed) await run.page.decryptIncoming(messages, run.channel);
  window.velmorinE2EBench.renderDmHistory(run.list, messages, run.ctx, { oldestMsgId: null, noMoreHistory: false }, null);
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  const ms = performance.now() - t0;
  if (sealed && !run.list.textContent.includes(run.clear[0].content.slice(0, 10))) throw new Error('the history was not decrypted');
  return ms;
}

const script = await bundleEntry(path.join(here, 'entry.ts'));
const popout = await openDmPopout();
try {
  const { dm, listId } = popout;
  // Evaluated rather than added as a tag: the page's policy admits only the app's own scripts.
  await dm.evaluate(script);
  await dm.evaluate(prepare, { listId, count: COUNT, texts: MIXED_TEXTS });
  const times = { clear: [], sealed: [] };
  for (let i = 0; i < WARM_UP + runs; i++) {
    for (const kind of ['clear', 'sealed']) {
      const ms = await dm.evaluate(showHistory, kind === 'sealed');
      if (i >= WARM_UP) times[kind].push(ms);
    }
  }
  const clear = median(times.clear);
  const sealed = median(times.sealed);
  console.log(`${COUNT} DM messages from arrival to the list drawn in a DM pop-out, ${runs} runs after ${WARM_UP} warm-up runs, headless Chromium; medians:`);
  console.log(`  in the clear:   ${clear.toFixed(1)} ms`);
  console.log(`  encrypted:      ${sealed.toFixed(1)} ms (decrypted first, conversation key cached)`);
  console.log(`  ratio:          ${(sealed / clear).toFixed(2)}x`);
} finally {
  await popout.close();
}
