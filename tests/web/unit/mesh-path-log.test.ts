// The path a connection took is logged once, a little after it connects: never during the burst of
// a join, never for a peer that has left, and again for a connection that dropped before it could.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { MeshRecovery } from '../../../web/src/voice/mesh-recovery.ts';
import type { MeshDeps, PeerRecord } from '../../../web/src/voice/mesh-peer.ts';
import { PATH_LOG_DELAY_MS } from '../../../web/src/voice/voice-rules.ts';
import { FakeClock } from './support/fake-clock.ts';

/** A connection whose statistics name one host-to-host UDP pair; counts how often they are read. */
class StatsConnection {
  connectionState = 'new';
  reads = 0;
  async getStats(): Promise<Map<string, Record<string, unknown>>> {
    this.reads++;
    const reports: Array<Record<string, unknown>> = [
      { id: 't', type: 'transport', selectedCandidatePairId: 'p' },
      { id: 'p', type: 'candidate-pair', state: 'succeeded', localCandidateId: 'l', remoteCandidateId: 'r', currentRoundTripTime: 0.004 },
      { id: 'l', type: 'local-candidate', candidateType: 'host', protocol: 'udp' },
      { id: 'r', type: 'remote-candidate', candidateType: 'host' },
    ];
    return new Map(reports.map((r) => [String(r.id), r]));
  }
}

function mesh() {
  const clock = new FakeClock();
  const peers = new Map<string, PeerRecord>();
  const deps = { clock, iceServers: () => [] } as unknown as MeshDeps;
  const recovery = new MeshRecovery(deps, {
    peer: (id) => peers.get(String(id)),
    offer: async () => {},
    removePeer: (id) => void peers.delete(String(id)),
  });
  const add = (userId: number) => {
    const connection = new StatsConnection();
    const peer = { userId, connection, restarts: 0, disconnectTimer: null, logged: false } as unknown as PeerRecord;
    peers.set(String(userId), peer);
    const to = (state: string) => {
      connection.connectionState = state;
      recovery.onState(peer);
    };
    return { peer, connection, to };
  };
  return { clock, peers, add };
}

async function logged(run: (m: ReturnType<typeof mesh>) => Promise<StatsConnection>): Promise<{ reads: number; lines: string[] }> {
  const m = mesh();
  const info = console.info;
  const lines: string[] = [];
  console.info = (line: string) => void lines.push(line);
  try {
    const connection = await run(m);
    await m.clock.advance(60_000);
    return { reads: connection.reads, lines };
  } finally {
    console.info = info;
  }
}

test('connected: no statistics are read at once; one line names the path after the delay', async () => {
  const m = mesh();
  const { connection, to } = m.add(3);
  const info = console.info;
  const lines: string[] = [];
  console.info = (line: string) => void lines.push(line);
  try {
    to('connected');
    await m.clock.advance(PATH_LOG_DELAY_MS - 1);
    assert.equal(connection.reads, 0);
    await m.clock.advance(1);
    assert.deepEqual(lines, ['[RoomVoice] peer 3: host/host via udp — direct (rtt=4ms)']);
  } finally {
    console.info = info;
  }
});

test('the path log across the connection\'s life', async (t) => {
  const cases: Array<[string, (m: ReturnType<typeof mesh>) => Promise<StatsConnection>, number]> = [
    ['connected again after a restart: still one line', async (m) => {
      const { connection, to } = m.add(3);
      to('connected');
      await m.clock.advance(PATH_LOG_DELAY_MS);
      to('disconnected');
      to('connected');
      return connection;
    }, 1],
    ['the peer left before the delay: nothing read', async (m) => {
      const { connection, to } = m.add(3);
      to('connected');
      m.peers.delete('3');
      return connection;
    }, 0],
    ['replaced by a new connection for the same member before the delay: the old one is not read', async (m) => {
      const first = m.add(3);
      first.to('connected');
      m.add(3);
      return first.connection;
    }, 0],
    ['dropped before the delay and connected again: logged once, after the second delay', async (m) => {
      const { connection, to } = m.add(3);
      to('connected');
      to('disconnected');
      await m.clock.advance(PATH_LOG_DELAY_MS);
      assert.equal(connection.reads, 0);
      to('connected');
      return connection;
    }, 1],
  ];
  for (const [name, run, reads] of cases) {
    await t.test(name, async () => {
      const result = await logged(run);
      assert.equal(result.reads, reads);
      assert.equal(result.lines.length, reads);
    });
  }
});
