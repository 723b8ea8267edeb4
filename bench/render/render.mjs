// See bench/render/run. The page is a real DM pop-out of the client, with the window's style
// sheets and fonts; the list is drawn by the DM window's own list renderer, injected as a bundle.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundleEntry } from '../../tests/web/browser/page-bundle.mjs';
import { MIXED_TEXTS, median, openDmPopout, workMeter } from './dm-window.mjs';

const runs = Number(process.argv[2] ?? 30);
const WARM_UP = 5;
const COUNT = 1000;
const here = path.dirname(fileURLToPath(import.meta.url));

function messages() {
  const start = Date.parse('2024-05-01T08:00:00Z');
  return Array.from({ length: COUNT }, (_, i) => ({
    id: i + 1,
    user_id: i % 3 === 0 ? 1 : 10,
    username: i % 3 === 0 ? 'demo' : 'nina',
    created_at: new Date(start + i * 97_000).toISOString(),
    content: MIXED_TEXTS[i % MIXED_TEXTS.length],
    reactions: i % 7 === 0 ? [{ emoji: '👍', user_id: 10, username: 'nina' }, { emoji: '=))', user_id: 1 }] : [],
    replyContext: i % 11 === 0 ? { id: i, user_id: 10, username: 'nina', content: MIXED_TEXTS[(i + 3) % MIXED_TEXTS.length] } : null,
  }));
}

/** Runs in the page once: the render context of the list, kept on the window. */
function setUp({ listId, serverUrl }) {
  const options = {
    doc: document,
    serverUrl,
    currentUsername: 'demo',
    currentUserId: 1,
    customEmojis: [{ name: 'laugh', url: '/emoji/laugh.gif', code: '=))' }, { name: 'wave', url: '/emoji/wave.gif' }],
    emojiShortcodes: new Map([['joy', '😂'], ['thinking', '🤔']]),
    chatFontStacks: new Map([['vibes', "'Great Vibes', cursive"]]),
  };
  window.benchRun = {
    list: document.getElementById(listId),
    options,
    ctx: { view: options, currentUser: { id: 1, username: 'demo' }, partner: { id: 10, username: 'nina' }, isHiddenUser: () => false },
    frames: () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
  };
}

/** Runs in the page: an empty list, settled. */
async function clearList() {
  const { list, frames } = window.benchRun;
  list.replaceChildren();
  await frames();
}

/**
 * Runs in the page: the messages rendered as a DM window shows its history, in a task of the
 * page's own (what the debugger runs is not counted as the page's script).
 */
function renderList(messages) {
  const { list, ctx } = window.benchRun;
  return new Promise((resolve) => setTimeout(() => {
    window.velmorinBench.renderDmHistory(list, messages ?? window.benchMessages, ctx, { oldestMsgId: null, noMoreHistory: false }, null);
    resolve();
  }));
}

/**
 * Runs in the page: as the window does, the list goes to its end in the next frame; then frames
 * are drawn until it has settled. Gives how far the view ends from the bottom (0 when it holds).
 */
async function scrollToBottom() {
  const { list } = window.benchRun;
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  await frame();
  window.velmorinBench.scrollToEnd(list);
  for (let i = 0; i < 16; i++) await frame();
  return Math.round(list.scrollHeight - list.clientHeight - list.scrollTop);
}

/** Runs in the page: the markup alone of every message, in ms. */
function markupOnly() {
  const { options } = window.benchRun;
  const t0 = performance.now();
  for (const m of window.benchMessages) window.velmorinBench.renderContent(m.content, options);
  return performance.now() - t0;
}

/** Runs in the page: `renderContent` of a text, repeated until a sample lasts 20 ms; ms per render. */
function markupTime({ text, uncapped }) {
  const options = uncapped ? { ...window.benchRun.options, markupLimit: Infinity } : window.benchRun.options;
  for (let reps = 1; ; reps *= 4) {
    const t0 = performance.now();
    for (let i = 0; i < reps; i++) window.velmorinBench.renderContent(text, options);
    const ms = performance.now() - t0;
    if (ms >= 20) return ms / reps;
  }
}

const fmt = (ms) => `${ms.toFixed(1)} ms`.padStart(9);

/** Renders the list `times` times; each run's DOM building, style, layout (ms) and end gap (px). */
async function measureList(dm, meter, list, times) {
  const results = [];
  for (let run = 0; run < times; run++) {
    await dm.evaluate(clearList);
    await meter.take();
    await dm.evaluate(renderList, list);
    const built = await meter.take();
    const gap = await dm.evaluate(scrollToBottom);
    const drawn = await meter.take();
    const dom = built.script;
    const style = built.style + drawn.style;
    const layout = built.layout + drawn.layout;
    results.push({ dom, style, layout, total: dom + style + layout, gap });
  }
  return results;
}

function printSplit(label, results) {
  const m = (key) => median(results.map((r) => r[key]));
  console.log(`${label}DOM ${fmt(m('dom'))}  style ${fmt(m('style'))}  layout ${fmt(m('layout'))}  total ${fmt(m('total'))}`
    + `  (ends ${Math.max(...results.map((r) => Math.abs(r.gap)))} px from the bottom at most)`);
}

// Ordinary formatting at growing lengths: lines of plain, bold, italic and code text.
const FORMATTED_LINE = 'plain words, then **bold words** and *italic words*, a `code span` and more plain text to end it\n';
const FORMATTED_SIZES = [10_000, 30_000, 100_000, 300_000];

async function measureFormatting(dm, meter) {
  console.log(`\none message of formatted text (lines of plain, bold, italic and code text), µs per KB (median of 5):`);
  console.log('the markup with its cap lifted, the markup as rendered, then the DOM, style and layout of the message in the list');
  console.log(`${'size'.padEnd(8)}${['uncapped', 'markup', 'DOM', 'style', 'layout', 'total'].map((s) => s.padStart(10)).join('')}`);
  for (const size of FORMATTED_SIZES) {
    const text = FORMATTED_LINE.repeat(Math.ceil(size / FORMATTED_LINE.length)).slice(0, size);
    const message = [{ id: 1, user_id: 10, username: 'nina', created_at: '2024-05-01T08:00:00Z', content: text, reactions: [] }];
    const markupRuns = async (uncapped) => {
      // The garbage of the runs before is collected first, so that no size pays for another's.
      await meter.cdp.send('HeapProfiler.collectGarbage');
      await dm.evaluate(markupTime, { text, uncapped });
      const samples = [];
      for (let i = 0; i < 5; i++) samples.push(await dm.evaluate(markupTime, { text, uncapped }));
      return median(samples);
    };
    const markup = await markupRuns(false);
    const uncapped = await markupRuns(true);
    const results = await measureList(dm, meter, message, 5);
    const kb = size / 1000;
    const per = (ms) => `${((ms * 1000) / kb).toFixed(0)}`.padStart(10);
    const m = (key) => median(results.map((r) => r[key]));
    console.log(`${`${kb} KB`.padEnd(8)}${per(uncapped)}${per(markup)}${per(m('dom'))}${per(m('style'))}${per(m('layout'))}${per(m('total'))}`);
  }
}

// Inputs that once took quadratic time or worse: [name, prefix, repeated unit, suffix].
const ADVERSARIAL = [
  ['"[" repeated', '', '[', ''],
  ['"![" repeated', '', '![', ''],
  ['URL, dots, a letter', 'https://a.test/', '.', 'x'],
  ['"[/b" repeated', '', '[/b', ''],
  ['"[b]" unclosed, repeated', '', '[b]', ''],
  ['"[color=red]" unclosed, repeated', '', '[color=red]', ''],
  ['"[b=" repeated', '', '[b=', ''],
  ['code fence, long body', '```', 'a', ''],
];
const SIZES = [10_000, 100_000, 1_000_000];
// A size that takes longer than this is timed once, and the larger sizes are skipped.
const BUDGET_MS = 2_000;

/**
 * Runs in the page: renders each pattern at each size, with the markup cap lifted (the passes
 * alone) and as the app renders it. Gives the median of 3 samples per size, null for a skipped size.
 */
function measureAdversarial({ patterns, sizes, serverUrl, budget }) {
  const M = window.velmorinBench;
  const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
  // Short renders repeat until a sample lasts 20 ms, below which the page's clock is too coarse.
  const time = (text, options) => {
    for (let reps = 1; ; reps *= 10) {
      const samples = [];
      for (let run = 0; run < 3; run++) {
        const t0 = performance.now();
        for (let i = 0; i < reps; i++) M.renderContent(text, options);
        samples.push((performance.now() - t0) / reps);
        if (samples.at(-1) > budget) break;
      }
      const ms = median(samples);
      if (ms * reps >= 20 || ms > budget || reps >= 10_000) return ms;
    }
  };
  const modes = { uncapped: { serverUrl, markupLimit: Infinity }, capped: { serverUrl } };
  const results = {};
  for (const [mode, options] of Object.entries(modes)) {
    results[mode] = patterns.map(([name, prefix, unit, suffix]) => {
      let skip = false;
      const row = sizes.map((size) => {
        if (skip) return null;
        const body = size - prefix.length - suffix.length;
        const text = prefix + unit.repeat(Math.ceil(body / unit.length)).slice(0, body) + suffix;
        const ms = time(text, options);
        skip = ms > budget;
        return ms;
      });
      return [name, row];
    });
  }
  return results;
}

function printAdversarial(title, rows) {
  const cell = (ms) => (ms === null ? 'skipped' : `${ms < 10 ? ms.toFixed(3) : ms.toFixed(1)} ms`).padStart(12);
  const ratio = (a, b) => (a === null || b === null ? '—' : `${(b / a).toFixed(1)}x`).padStart(8);
  const sizeName = (size) => (size >= 1_000_000 ? `${size / 1_000_000} MB` : `${size / 1000} KB`);
  console.log(`\n${title}`);
  console.log(`${'input'.padEnd(34)}${SIZES.map((s) => sizeName(s).padStart(12)).join('')}${SIZES.slice(1).map((s, i) => `${sizeName(SIZES[i])}→${sizeName(s)}`.padStart(16)).join('')}`);
  for (const [name, row] of rows) {
    console.log(`${name.padEnd(34)}${row.map(cell).join('')}${row.slice(1).map((ms, i) => ratio(row[i], ms).padStart(16)).join('')}`);
  }
}

const script = await bundleEntry(path.join(here, 'entry.ts'));
const window_ = await openDmPopout();
try {
  const { dm, listId, server } = window_;
  // Evaluated rather than added as a tag: the page's policy admits only the app's own scripts.
  await dm.evaluate(script);
  await dm.evaluate(setUp, { listId, serverUrl: server.url });
  await dm.evaluate((list) => { window.benchMessages = list; }, messages());
  const meter = await workMeter(dm);
  const results = (await measureList(dm, meter, undefined, WARM_UP + runs)).slice(WARM_UP);
  console.log(`${COUNT} mixed messages into a DM pop-out (380×560, the window's style sheets and fonts), ${runs} runs after ${WARM_UP} warm-up runs, headless Chromium; medians:`);
  printSplit('', results);
  const markup = [];
  for (let i = 0; i < 5; i++) markup.push(await dm.evaluate(markupOnly));
  console.log(`(the markup alone, in the DOM building: ${fmt(median(markup)).trim()})`);
  await measureFormatting(dm, meter);
  const adversarial = await dm.evaluate(measureAdversarial, { patterns: ADVERSARIAL, sizes: SIZES, serverUrl: server.url, budget: BUDGET_MS });
  printAdversarial('adversarial inputs, markup cap lifted (the passes alone), ms per render', adversarial.uncapped);
  printAdversarial('adversarial inputs as rendered (default markup cap), ms per render', adversarial.capped);
} finally {
  await window_.close();
}
