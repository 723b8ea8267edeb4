// The page's side of the segmentation worker, against a scripted worker: loading, a model that does
// not load or takes too long, masks routed to the frame that asked, errors, and a worker that dies.
import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { SegmentWorker } from '../../../web/src/dmcall/blur-worker.ts';

/** A worker that records what it is sent and answers only when the test says so. */
class ScriptedWorker {
  static last: ScriptedWorker | null = null;
  readonly sent: Array<{ message: any; transfer: Transferable[] }> = [];
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onerror: ((e: { message: string }) => void) | null = null;
  terminated = false;
  constructor(readonly url: string) {
    ScriptedWorker.last = this;
  }
  postMessage(message: unknown, transfer: Transferable[] = []): void {
    this.sent.push({ message, transfer });
  }
  terminate(): void {
    this.terminated = true;
  }
  reply(data: unknown): void {
    this.onmessage?.({ data });
  }
}

const realWorker = (globalThis as { Worker?: unknown }).Worker;
(globalThis as { Worker?: unknown }).Worker = ScriptedWorker;
afterEach(() => {
  ScriptedWorker.last = null;
});
process.on('exit', () => {
  (globalThis as { Worker?: unknown }).Worker = realWorker;
});

const PARTS = { module: 'app://x/vision/vision_bundle.mjs', fileset: { wasmLoaderPath: 'app://x/vision/wasm/glue.js', wasmBinaryPath: 'app://x/vision/wasm/glue.wasm' }, wasmBinary: new ArrayBuffer(8), model: new ArrayBuffer(4) };

async function started(): Promise<{ handle: SegmentWorker; worker: ScriptedWorker }> {
  const starting = SegmentWorker.start(PARTS, ['CPU'], 60_000);
  const worker = ScriptedWorker.last!;
  worker.reply({ type: 'ready', labels: ['background', 'person'] });
  return { handle: await starting, worker };
}

test('start: the worker is asked to load the model and is ready with its labels', async () => {
  const starting = SegmentWorker.start(PARTS, ['CPU'], 60_000);
  const worker = ScriptedWorker.last!;
  assert.match(worker.url, /^blob:/);
  assert.deepEqual(worker.sent.map((s) => s.message), [{ type: 'load', parts: PARTS, delegates: ['CPU'] }]);
  worker.reply({ type: 'ready', labels: ['background', 'person'] });
  assert.deepEqual((await starting).labels, ['background', 'person']);
  assert.equal(worker.terminated, false);
});

test('start fails, and the worker is ended, when the model does not load, the worker breaks or it is too slow', async () => {
  const cases: Array<[string, (w: ScriptedWorker) => void, RegExp]> = [
    ['load error', (w) => w.reply({ type: 'error', id: null, message: 'model 404' }), /model 404/],
    ['worker error', (w) => w.onerror?.({ message: 'importScripts failed' }), /importScripts failed/],
    ['no answer', () => undefined, /did not load the model in time/],
  ];
  for (const [name, act, error] of cases) {
    const starting = SegmentWorker.start(PARTS, ['CPU'], 20);
    const worker = ScriptedWorker.last!;
    act(worker);
    await assert.rejects(starting, error, name);
    assert.equal(worker.terminated, true, name);
  }
});

test('segment: each frame gets a later timestamp, its pixels are handed over, and its own mask comes back', async () => {
  const { handle, worker } = await started();
  const first = handle.segment(handle.pixelBuffer(16), 2, 2, 1);
  const second = handle.segment(handle.pixelBuffer(16), 2, 2, 1);
  const [a, b] = worker.sent.slice(1).map((s) => s.message);
  assert.ok(b.timestamp > a.timestamp, 'timestamps rise');
  assert.deepEqual([a.type, a.width, a.height, a.person, a.pixels.byteLength], ['segment', 2, 2, 1, 16]);
  assert.deepEqual(worker.sent[1]!.transfer, [a.pixels], 'the pixels are transferred, not copied');
  // Answered out of order: each mask goes to the frame that asked for it.
  worker.reply({ type: 'mask', id: b.id, confidence: new Float32Array([0.2]), width: 1, height: 1, pixels: b.pixels, ms: 7 });
  worker.reply({ type: 'mask', id: a.id, confidence: null, width: 0, height: 0, pixels: a.pixels, ms: 5 });
  assert.deepEqual(await second, { confidence: new Float32Array([0.2]), width: 1, height: 1, ms: 7 });
  assert.equal(await first, null, 'no mask from the model');
  assert.equal(handle.pixelBuffer(16).buffer, a.pixels, 'the returned buffer is used again');
  assert.notEqual(handle.pixelBuffer(16).buffer, a.pixels, 'but only once');
});

test('segment: an error fails that frame only; a worker that dies fails every waiting and later frame', async () => {
  const { handle, worker } = await started();
  const failing = handle.segment(handle.pixelBuffer(16), 2, 2, 0);
  const waiting = handle.segment(handle.pixelBuffer(16), 2, 2, 0);
  const [a] = worker.sent.slice(1).map((s) => s.message);
  worker.reply({ type: 'error', id: a.id, message: 'graph failed' });
  await assert.rejects(failing, /graph failed/);
  worker.onerror?.({ message: '' });
  await assert.rejects(waiting, /the segmentation worker stopped/);
  await assert.rejects(handle.segment(handle.pixelBuffer(16), 2, 2, 0), /the segmentation worker stopped/);
});
