// Times command round trips from the app's main page; started by bench/bridge/run.
import { startApp } from '../../tests/web/app/harness.mjs';

const calls = Number(process.argv[2] ?? 1000);
const warmUp = 50;

// One series, timed in the page so that only the bridge is measured, not the DevTools link.
function series(argsExpression) {
  return `(async () => {
    const bridge = window.__VELMORIN__;
    const args = ${argsExpression};
    for (let i = 0; i < ${warmUp}; i++) await bridge.invoke('os_perf_tier', args);
    const times = new Array(${calls});
    for (let i = 0; i < ${calls}; i++) {
      const start = performance.now();
      await bridge.invoke('os_perf_tier', args);
      times[i] = performance.now() - start;
    }
    return times;
  })()`;
}

// Nearest-rank percentile of sorted values.
const percentile = (sorted, p) => sorted[Math.max(0, Math.ceil((p / 100) * sorted.length) - 1)];

function report(label, times) {
  const sorted = [...times].sort((a, b) => a - b);
  const ms = (v) => `${v.toFixed(3)} ms`;
  console.log(`${label.padEnd(34)} median ${ms(percentile(sorted, 50))}   p99 ${ms(percentile(sorted, 99))}`);
}

const app = await startApp();
try {
  const page = await app.page();
  await page.waitFor('the bridge', () => page.evaluate('typeof window.__VELMORIN__ === "object"'));
  console.log(`${calls} calls of os_perf_tier each, after ${warmUp} unmeasured`);
  report('no arguments', await page.evaluate(series('{}')));
  report('a 10 KB argument', await page.evaluate(series(`{ payload: 'x'.repeat(10 * 1024) }`)));
} finally {
  await app.stop();
}
