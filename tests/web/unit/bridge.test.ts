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

const tick = () => new Promise((resolve) => setImmediate(resolve));

test('without a shell every helper falls back to browser behaviour', async () => {
  const opened: string[] = [];
  const bridge = createBridge(null, { browserOpen: (url) => opened.push(url) });
  bridge.openUrl('https://chat.example/app');
  bridge.openUrl('');
  assert.deepEqual(opened, ['https://chat.example/app']);
  bridge.emit('velmorin-session-sync', null);
  bridge.fire('show_main_window');
  bridge.windowAction('hide');
  const stop = bridge.listen('x', () => {});
  stop();
  assert.equal(await bridge.windowQuery((win) => win.isVisible(), true), true);
  assert.equal(await bridge.setWindowSize({ width: 1, height: 1 }), false);
  assert.equal(bridge.createWindow('dm-a', { url: 'index.html' }), null);
  assert.deepEqual(await bridge.allWindows(), []);
  assert.equal(await bridge.windowByLabel('main'), null);
  assert.equal(await bridge.currentMonitor(), null);
  assert.equal(bridge.criticalAttention(), 1);
  assert.deepEqual([bridge.hasBus(), bridge.hasCurrentWindow(), bridge.hasWebviews()], [false, false, false]);
});

test('a listener removed before the shell confirmed it is removed once it is', async () => {
  let confirm: (stop: () => void) => void = () => {};
  const removed: string[] = [];
  const bridge = createBridge(fakeShell({
    event: { emit: async () => {}, listen: () => new Promise((resolve) => { confirm = resolve; }) },
  }));
  const stop = bridge.listen('quit-requested', () => {});
  stop();
  confirm(() => removed.push('quit-requested'));
  await tick();
  assert.deepEqual(removed, ['quit-requested']);
});

test('bus handlers get the payload, and failures of the shell never reach the caller', async () => {
  let handler: (message: unknown) => void = () => {};
  const bridge = createBridge(fakeShell({
    event: {
      emit: () => Promise.reject(new Error('bus down')),
      listen: async (_event: string, h: (message: unknown) => void) => { handler = h; return () => {}; },
    },
    invoke: () => { throw new Error('gone'); },
    opener: { openUrl: () => Promise.reject(new Error('refused')) },
  }));
  const seen: unknown[] = [];
  bridge.listen('velmorin-session-sync', (payload) => seen.push(payload));
  await tick();
  handler({ event: 'velmorin-session-sync', payload: { token: 't' } });
  handler({ event: 'velmorin-session-sync' });
  assert.deepEqual(seen, [{ token: 't' }, null]);
  bridge.emit('x', {});
  bridge.fire('release_login_lock');
  bridge.openUrl('https://chat.example');
  await tick();
});

test('focus changes arrive as booleans whichever form the shell sends; close requests can be prevented', async () => {
  const handlers: Record<string, (event: unknown) => void> = {};
  const win = {
    label: 'main',
    onFocusChanged: async (h: (event: unknown) => void) => { handlers.focus = h; return () => {}; },
    onCloseRequested: async (h: (event: unknown) => void) => { handlers.close = h; return () => {}; },
    isVisible: () => Promise.reject(new Error('x')),
    setSize: async () => {},
  };
  const bridge = createBridge(fakeShell({ window: { getCurrent: () => win } }));
  const focus: boolean[] = [];
  bridge.onFocusChanged((focused) => focus.push(focused));
  let prevented = 0;
  bridge.onCloseRequested((event) => event.preventDefault());
  await tick();
  handlers.focus!(true);
  handlers.focus!({ payload: false });
  handlers.focus!({ payload: true });
  handlers.close!({ preventDefault: () => { prevented++; } });
  handlers.close!({});
  assert.deepEqual(focus, [true, false, true]);
  assert.equal(prevented, 1);
  assert.equal(await bridge.windowQuery((w) => w.isVisible(), true), true);
  assert.equal(await bridge.setWindowSize({ width: 400, height: 300 }), true);
});

test('windows are created with background throttling off unless the caller asks', () => {
  const created: unknown[] = [];
  const bridge = createBridge(fakeShell({ webview: { create: (label: string, options: unknown) => { created.push([label, options]); return {}; } } }));
  bridge.createWindow('dm-a', { url: 'index.html?popout=dm&code=a' });
  bridge.createWindow('gift-self', { url: 'index.html?popout=gift', backgroundThrottling: 'throttle' });
  assert.deepEqual(created, [
    ['dm-a', { backgroundThrottling: 'disabled', url: 'index.html?popout=dm&code=a' }],
    ['gift-self', { backgroundThrottling: 'throttle', url: 'index.html?popout=gift' }],
  ]);
});
