import assert from 'node:assert/strict';
import { test } from 'node:test';
import { apiRequest, failureText, type RestContext } from '../../../web/src/net/rest.ts';
import { popoutBlankDeadline } from '../../../web/src/boot/blank-deadline.ts';
import { afterFirstFrame } from '../../../web/src/boot/first-frame.ts';
import { FakeClock, settle } from './support/fake-clock.ts';

function restWith(respond: (url: string, init: RequestInit) => Promise<Response>, token: string | null = 'tok') {
  const requests: Array<{ url: string; init: RequestInit }> = [];
  const ctx: RestContext = {
    serverUrl: () => 'http://127.0.0.1:1',
    token: () => token,
    fetch: (async (url: string, init: RequestInit) => {
      requests.push({ url, init });
      return respond(url, init);
    }) as typeof fetch,
  };
  return { ctx, requests };
}

const json = (status: number, body: unknown) => async () => new Response(JSON.stringify(body), { status });

test('REST calls carry the bearer token and JSON, and only when they should', async () => {
  const { ctx, requests } = restWith(json(200, { ok: true }));
  await apiRequest(ctx, 'POST', '/api/things', { body: { a: 1 } });
  await apiRequest(ctx, 'GET', '/api/things', { body: { ignored: true } });
  await apiRequest(ctx, 'POST', '/api/auth/login', { body: { username: 'u' }, auth: false });
  assert.deepEqual(requests.map(({ url, init }) => [url, init.method, init.headers, init.body]), [
    ['http://127.0.0.1:1/api/things', 'POST', { Authorization: 'Bearer tok', 'Content-Type': 'application/json' }, '{"a":1}'],
    ['http://127.0.0.1:1/api/things', 'GET', { Authorization: 'Bearer tok' }, undefined],
    ['http://127.0.0.1:1/api/auth/login', 'POST', { 'Content-Type': 'application/json' }, '{"username":"u"}'],
  ]);
  const form = new FormData();
  await apiRequest(ctx, 'POST', '/api/upload', { form });
  assert.deepEqual(requests.at(-1)!.init.headers, { Authorization: 'Bearer tok' });
  assert.equal(requests.at(-1)!.init.body, form);
  const signedOut = restWith(json(200, {}), null);
  await apiRequest(signedOut.ctx, 'GET', '/api/channels');
  assert.deepEqual(signedOut.requests[0]!.init.headers, {});
});

test('REST answers: success, refusal with the server\'s text or the caller\'s, network failure', async (t) => {
  const cases: Array<[string, () => Promise<Response>, Partial<Awaited<ReturnType<typeof apiRequest>>>, string]> = [
    ['success', json(200, { id: 1 }), { ok: true, status: 200, data: { id: 1 }, error: null }, 'fallback'],
    ['refusal with a text', json(400, { error: 'Name taken', field: 'username' }), { ok: false, status: 400, error: 'Name taken', field: 'username' }, 'Name taken'],
    ['refusal with a code', json(403, { error: 'Closed', code: 'GATEKEEPER' }), { ok: false, code: 'GATEKEEPER' }, 'Closed'],
    ['refusal without a text', json(500, {}), { ok: false, status: 500, error: null }, 'fallback'],
    ['refusal that is not JSON', async () => new Response('<html>', { status: 502 }), { ok: false, status: 502, data: null }, 'fallback'],
    ['network failure', async () => { throw new TypeError('Failed to fetch'); }, { ok: false, status: 0 }, 'fallback'],
  ];
  for (const [name, respond, expected, shown] of cases) {
    await t.test(name, async () => {
      const result = await apiRequest(restWith(respond).ctx, 'GET', '/api/x');
      for (const [key, value] of Object.entries(expected)) assert.deepEqual(result[key as keyof typeof result], value, key);
      assert.equal(failureText(result, 'fallback'), shown);
    });
  }
});

test('a blank pop-out closes itself 20 s after load, unless it rendered, is hidden or holds a session', async (t) => {
  const cases: Array<[string, { renderedAt?: number; signedIn?: boolean; visible: () => Promise<boolean> }, boolean]> = [
    ['blank and visible', { visible: async () => true }, true],
    ['the visibility query fails', { visible: async () => { throw new Error('x'); } }, true],
    ['created hidden', { visible: async () => false }, false],
    ['rendered in time', { renderedAt: 19_000, visible: async () => true }, false],
    // Signed in but still waiting on the server's room list: the window stays for the user.
    ['signed in, view not drawn yet', { signedIn: true, visible: async () => true }, false],
  ];
  for (const [name, { renderedAt, signedIn = false, visible }, closes] of cases) {
    await t.test(name, async () => {
      const clock = new FakeClock();
      let rendered = false;
      let closed = false;
      if (renderedAt !== undefined) clock.setTimeout(() => { rendered = true; }, renderedAt);
      popoutBlankDeadline({ clock, rendered: () => rendered, signedIn: () => signedIn, isVisible: visible, close: () => { closed = true; } });
      await clock.advance(19_999);
      assert.equal(closed, false);
      await clock.advance(1);
      assert.equal(closed, closes);
    });
  }
});

test('work kept for after the first frame waits for two frames, or for the cap when none is drawn', async (t) => {
  const cases: Array<[string, number, number]> = [
    // frames drawn, clock advanced (ms), settles
    ['two frames', 2, 0],
    ['one frame only', 1, 300],
    ['a hidden window draws none', 0, 300],
  ];
  for (const [name, frames, waits] of cases) {
    await t.test(name, async () => {
      const clock = new FakeClock();
      const queued: Array<() => void> = [];
      let settled = false;
      void afterFirstFrame({ requestAnimationFrame: (cb) => queued.push(cb) }, clock).then(() => { settled = true; });
      for (let i = 0; i < frames; i++) queued.shift()?.();
      await settle();
      assert.equal(settled, waits === 0);
      await clock.advance(299);
      await settle();
      assert.equal(settled, waits === 0);
      await clock.advance(1);
      await settle();
      assert.equal(settled, true);
    });
  }
});
