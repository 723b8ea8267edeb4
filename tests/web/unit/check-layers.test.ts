// The import checker on small source trees: cycles between sub-folders of one feature are caught as
// well as upward imports and cycles between top folders.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { checkLayers, checkSocketAccess } from '../../../web/check-layers.mjs';

function tree(files: Record<string, string>): string {
  const dir = mkdtempSync(path.join(tmpdir(), 'layers-'));
  for (const [file, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
    writeFileSync(path.join(dir, file), text);
  }
  return dir;
}

const CASES: [string, Record<string, string>, RegExp | null][] = [
  ['sub-folders importing each other', {
    'rooms/setup.ts': '',
    'rooms/owner/modal.ts': "import type { Upload } from '../options/deps';\nexport const x = 1;",
    'rooms/options/deps.ts': 'export type Upload = string;',
    'rooms/options/tab.ts': "import { x } from '../owner/modal';",
  }, /import cycle between folders: rooms\/options → rooms\/owner/],
  ['a feature and its own sub-folder', {
    'rooms/setup.ts': "import './chat/row';",
    'rooms/rules.ts': 'export const p = 1;',
    'rooms/chat/row.ts': "import { p } from '../rules';",
  }, /import cycle between folders: rooms → rooms\/chat/],
  ['one direction only', {
    'rooms/setup.ts': "import './chat/row';",
    'rooms/chat/row.ts': "import { p } from './placeholder';",
    'rooms/chat/placeholder.ts': 'export const p = 1;',
  }, null],
  ['an upward import', {
    'util/a.ts': "import '../rooms/setup';",
    'rooms/setup.ts': '',
  }, /util\/a\.ts \(base\) imports rooms\/setup\.ts \(features\)/],
];

for (const [name, files, problem] of CASES) {
  test(`layers: ${name}`, () => {
    const dir = tree(files);
    try {
      const { problems } = checkLayers(dir);
      if (problem) assert.ok(problems.some((p: string) => problem.test(p)), problems.join('\n'));
      else assert.deepEqual(problems, []);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

const SOCKET_CASES: [string, Record<string, string>, Record<string, string>, string[]][] = [
  ['the live socket read by a feature', { 'home/list.ts': 'const s = state.connection.liveSocket;' }, {},
    ["home/list.ts:1 reads the connection's live socket: use the socket port (net/socket-port.ts)"]],
  ['the realtime client\'s socket', { 'rooms/a.ts': "type R = Pick<RealtimeClient, 'emit' | 'socket'>;\nrealtime.socket?.emit('x');" }, {},
    ["rooms/a.ts:1 reads the realtime client's socket: use the socket port (net/socket-port.ts)",
      "rooms/a.ts:2 reads the realtime client's socket: use the socket port (net/socket-port.ts)"]],
  ['every new socket taken', { 'entries/features/x.ts': 'realtime.onSocket((s) => bind(s));' }, {},
    ['entries/features/x.ts:1 takes each new socket: use the socket port (net/socket-port.ts)']],
  ['the transport\'s socket type and acknowledgement helper', {
    'voice/a.ts': "import type { RealtimeSocket } from '../net/socket-types';",
    'voice/b.ts': "import { emitAck } from '../net/emit-ack';",
    'dms/c.ts': "import { NOT_CONNECTED } from '../net/emit-ack';",
  }, {}, [
    'voice/a.ts:1 uses the socket type or the acknowledgement helper of the transport: use the socket port (net/socket-port.ts)',
    'voice/b.ts:1 uses the socket type or the acknowledgement helper of the transport: use the socket port (net/socket-port.ts)',
  ]],
  ['the transport itself and the port are fine', {
    'net/realtime.ts': 'this.conn.liveSocket = socket;',
    'home/list.ts': "port.emit('get-channels'); port.connected();",
  }, {}, []],
  ['an allowed module, and an allowance no longer needed', {
    'shop/a.ts': 'state.connection.liveSocket?.connected',
    'home/b.ts': 'port.connected()',
  }, { 'shop/a.ts': 'not yet moved', 'home/b.ts': 'not yet moved' },
  ['home/b.ts no longer reaches the socket itself: take it off the allow-list in web/check-layers.mjs']],
];

for (const [name, files, allowed, expected] of SOCKET_CASES) {
  test(`socket access: ${name}`, () => {
    const dir = tree(files);
    try {
      assert.deepEqual(checkSocketAccess(dir, allowed), expected);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}
