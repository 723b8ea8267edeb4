// See bench/render/run. The page is the browser tests' message page; the list is rendered by the
// DM window's own list renderer.
import { isLoopbackUrl, launchBrowser } from '../../tests/web/browser/browser.mjs';
import { startMessagesPage } from '../../tests/web/browser/messages-page/harness.mjs';

const runs = Number(process.argv[2] ?? 30);
const WARM_UP = 5;
const COUNT = 1000;

const SAMPLES = [
  'hey, are you around later? thinking of starting the stream at nine',
  '**big news**: the *new* map is out, ~~no more~~ waiting',
  'check [the patch notes](https://example.test/notes/4.3) and https://example.test/changelog.',
  '@nina did you see this? :joy: =)) :thinking:',
  '[color=#e67e22]orange[/color] [b]bold[/b] [size=l]big[/size] [font=vibes]fancy[/font] [u]under[/u]',
  '```js\nconst answer = await fetch("/api").then((r) => r.json());\nconsole.log(answer);\n```',
  '# Plan\n- warm up\n- ranked games\n- 1. coffee\n> don\'t forget the snacks',
  '||the ending is a twist|| no more spoilers from me',
  '/uploads/2024/05/screenshot.png',
  '[file:clip-final.mp4](/uploads/2024/05/clip-final.mp4|14.2 MB)',
  '[file:notes.pdf](/uploads/2024/05/notes.pdf|220.4 KB)',
  '😀😀👍',
  '_waves at everyone_',
  'a longer message that wraps over a few lines in the bubble, with a `code span`, some **strong text** and an email-ish a@b that is no mention, ending with a link https://example.test/a/b?c=d',
  '![cat](https://example.test/cat.jpg) look at this one',
];

function messages() {
  const start = Date.parse('2024-05-01T08:00:00Z');
  return Array.from({ length: COUNT }, (_, i) => ({
    id: i + 1,
    user_id: i % 3 === 0 ? 7 : 9,
    username: i % 3 === 0 ? 'me' : 'nina',
    created_at: new Date(start + i * 97_000).toISOString(),
    content: SAMPLES[i % SAMPLES.length],
    reactions: i % 7 === 0 ? [{ emoji: '👍', user_id: 9, username: 'nina' }, { emoji: '=))', user_id: 7 }] : [],
    replyContext: i % 11 === 0 ? { id: i, user_id: 9, username: 'nina', content: SAMPLES[(i + 3) % SAMPLES.length] } : null,
  }));
}

/** Runs in the page: renders the list `times` times, giving each run's time and the markup's share. */
function measure({ list, times, serverUrl }) {
  const M = window.velmorinMessages;
  const view = document.getElementById('view');
  view.style.cssText = 'width: 420px; height: 640px; overflow-y: auto';
  const options = {
    doc: document,
    serverUrl,
    currentUsername: 'me',
    currentUserId: 7,
    customEmojis: [{ name: 'laugh', url: '/emoji/laugh.gif', code: '=))' }, { name: 'wave', url: '/emoji/wave.gif' }],
    emojiShortcodes: new Map([['joy', '😂'], ['thinking', '🤔']]),
    chatFontStacks: new Map([['vibes', "'Great Vibes', cursive"]]),
  };
  const ctx = {
    view: options,
    currentUser: { id: 7, username: 'me' },
    partner: { id: 9, username: 'nina' },
    isHiddenUser: () => false,
  };
  const results = [];
  for (let run = 0; run < times; run++) {
    view.replaceChildren();
    const t0 = performance.now();
    M.renderDmHistory(view, list, ctx, { oldestMsgId: null, noMoreHistory: false }, null);
    view.scrollTop = view.scrollHeight;
    void view.offsetHeight;
    const total = performance.now() - t0;
    const t1 = performance.now();
    for (const m of list) M.renderContent(m.content, options);
    results.push([total, performance.now() - t1]);
  }
  return results;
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
  const M = window.velmorinMessages;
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

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const site = await startMessagesPage();
const browser = await launchBrowser();
try {
  const context = await browser.newContext();
  // The sample links and images point nowhere; nothing leaves this machine.
  await context.route((url) => !isLoopbackUrl(url.href), (route) => route.abort('addressunreachable'));
  const page = await context.newPage();
  await page.goto(site.pageUrl);
  const results = await page.evaluate(measure, { list: messages(), times: WARM_UP + runs, serverUrl: site.url });
  const measured = results.slice(WARM_UP);
  const fmt = (ms) => `${ms.toFixed(1)} ms`;
  console.log(`${COUNT} messages into a DM list, ${runs} runs (after ${WARM_UP} warm-up runs), headless Chromium`);
  console.log(`median: ${fmt(median(measured.map(([total]) => total)))} (markup alone: ${fmt(median(measured.map(([, markup]) => markup)))})`);
  const adversarial = await page.evaluate(measureAdversarial, { patterns: ADVERSARIAL, sizes: SIZES, serverUrl: site.url, budget: BUDGET_MS });
  printAdversarial('adversarial inputs, markup cap lifted (the passes alone), ms per render', adversarial.uncapped);
  printAdversarial('adversarial inputs as rendered (default markup cap), ms per render', adversarial.capped);
} finally {
  await browser.close();
  await site.close();
}
