import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createBridge, FALLBACK_VERSION } from '../../../web/src/shell/bridge.ts';
import type { VelmorinBridge } from '../../../web/src/shell/bridge-types.ts';

/** A stand-in for the injected object with only the facilities a case needs. */
function fakeShell(parts: Partial<Record<keyof VelmorinBridge, unknown>>): VelmorinBridge {
  return parts as unknown as VelmorinBridge;
}

test('without a shell every handle is null and invoke rejects with an Error', async () => {
  for (const injected of [undefined, null]) {
    const bridge = createBridge(injected);
    assert.equal(bridge.hasShell(), false);
    assert.ok(Object.values(bridge.handles).every((handle) => handle === null));
    await assert.rejects(bridge.invoke('default_server_url'), (err: unknown) => err instanceof Error && /default_server_url/.test(err.message));
    assert.equal(await bridge.appVersion(), FALLBACK_VERSION);
  }
});

test('invoke passes the command and its arguments through and keeps the shell as `this`', async () => {
  const calls: unknown[] = [];
  const shell = fakeShell({
    invoke(this: unknown, command: string, args?: unknown) {
      calls.push([this === shell, command, args]);
      return Promise.resolve(command === 'os_perf_tier' ? 'modern' : null);
    },
  });
  const bridge = createBridge(shell);
  assert.equal(bridge.hasShell(), true);
  assert.equal(await bridge.invoke('os_perf_tier'), 'modern');
  await bridge.invoke('set_window_pinned', { pinned: true });
  assert.deepEqual(calls, [[true, 'os_perf_tier', undefined], [true, 'set_window_pinned', { pinned: true }]]);
});

test('a shell rejection or throw reaches the caller as a rejection', async () => {
  const rejecting = createBridge(fakeShell({ invoke: (command: string) => Promise.reject(`Command ${command} not found`) }));
  await assert.rejects(rejecting.invoke('Quit_App'), (err) => err === 'Command Quit_App not found');
  const throwing = createBridge(fakeShell({ invoke: () => { throw new Error('bridge gone'); } }));
  await assert.rejects(throwing.invoke('quit_app'), /bridge gone/);
});

test('appVersion falls back to the built-in version when the shell cannot tell', async (t) => {
  const cases: Array<[string, unknown, string]> = [
    ['answers its version', { getVersion: async () => '4.4.0' }, '4.4.0'],
    ['answers empty', { getVersion: async () => '' }, FALLBACK_VERSION],
    ['fails', { getVersion: async () => { throw new Error('denied'); } }, FALLBACK_VERSION],
    ['has no version query', {}, FALLBACK_VERSION],
  ];
  for (const [name, app, expected] of cases) {
    await t.test(name, async () => assert.equal(await createBridge(fakeShell({ app })).appVersion(), expected));
  }
});

test('only the facilities present become handles', () => {
  const { handles } = createBridge(fakeShell({ event: { emit() {} }, opener: { openUrl() {} } }));
  assert.equal(handles.commandCall, null);
  assert.notEqual(handles.eventBus, null);
  assert.notEqual(handles.urlOpener, null);
  assert.equal(handles.webviews, null);
  assert.equal(handles.windows, null);
});
