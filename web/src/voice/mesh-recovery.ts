// Keeping the mesh's connections alive: a failed connection, or one disconnected for 8 s, restarts
// ICE (relay-only from the second restart when a TURN server is listed); a connection that
// cannot restart is dropped. Also the path a connection took and its inbound audio statistics.
import { connectionPath, DISCONNECT_WAIT_MS, PATH_LOG_DELAY_MS, transportPolicy } from './voice-rules';
import { peerKey, type MeshDeps, type PeerRecord } from './mesh-peer';

export interface RecoveryHost {
  peer(userId: unknown): PeerRecord | undefined;
  offer(peer: PeerRecord, restart: boolean): Promise<void>;
  removePeer(userId: unknown): void;
}

export class MeshRecovery {
  constructor(private readonly deps: MeshDeps, private readonly host: RecoveryHost) {}

  private peer(userId: unknown): PeerRecord | undefined {
    return this.host.peer(userId);
  }

  /** `_restartIce`: relay-only from the second restart when a TURN server is listed. */
  async restartIce(userId: unknown): Promise<void> {
    const peer = this.peer(userId);
    if (!peer) return;
    peer.restarts++;
    try {
      const policy = transportPolicy(peer.restarts, this.deps.iceServers());
      if (policy === 'relay') peer.connection.setConfiguration({ ...peer.connection.getConfiguration(), iceTransportPolicy: 'relay' });
      await this.host.offer(peer, true);
    } catch (err) {
      console.warn('[RoomVoice] ICE restart failed:', err);
      this.host.removePeer(userId);
    }
  }

  onState(peer: PeerRecord): void {
    const { connection } = peer;
    const { clock } = this.deps;
    switch (connection.connectionState) {
      case 'failed':
        void this.restartIce(peer.userId);
        break;
      case 'disconnected':
        if (peer.disconnectTimer !== null) clock.clearTimeout(peer.disconnectTimer);
        peer.disconnectTimer = clock.setTimeout(() => {
          peer.disconnectTimer = null;
          const state = connection.connectionState;
          if (this.peer(peer.userId) === peer && (state === 'disconnected' || state === 'failed')) void this.restartIce(peer.userId);
        }, DISCONNECT_WAIT_MS);
        break;
      case 'connected':
        if (peer.disconnectTimer !== null) clock.clearTimeout(peer.disconnectTimer);
        peer.disconnectTimer = null;
        peer.restarts = 0;
        if (!peer.logged) {
          peer.logged = true;
          // Reading the stats costs several milliseconds a connection on the page's thread: not while
          // the rest of the mesh is still connecting.
          clock.setTimeout(() => {
            if (this.peer(peer.userId) !== peer) return;
            if (connection.connectionState === 'connected') void this.logConnection(peer);
            else peer.logged = false;
          }, PATH_LOG_DELAY_MS);
        }
        break;
    }
  }

  /** `_logConnectionStats`: one line naming the path the connection took. */
  private async logConnection(peer: PeerRecord): Promise<void> {
    const line = await this.pathOf(peer.userId);
    if (line) console.info(`[RoomVoice] peer ${String(peer.userId)}: ${line.local}/${line.remote} via ${line.protocol} — ${line.path} (rtt=${line.rtt}ms)`);
  }

  /** The succeeded candidate pair of a connection, described. */
  async pathOf(userId: unknown): Promise<{ local: string; remote: string; protocol: string; path: string; rtt: string } | null> {
    const peer = this.peer(userId);
    if (!peer) return null;
    try {
      const stats = await peer.connection.getStats();
      const all = new Map<string, Record<string, unknown>>();
      stats.forEach((report: Record<string, unknown>) => all.set(String(report.id), report));
      let pair: Record<string, unknown> | undefined;
      for (const report of all.values()) {
        if (report.type === 'transport' && report.selectedCandidatePairId) pair = all.get(String(report.selectedCandidatePairId));
      }
      pair ??= [...all.values()].find((r) => r.type === 'candidate-pair' && r.state === 'succeeded');
      if (!pair) return null;
      const local = all.get(String(pair.localCandidateId));
      const remote = all.get(String(pair.remoteCandidateId));
      const type = typeof local?.candidateType === 'string' ? local.candidateType : undefined;
      const rtt = typeof pair.currentRoundTripTime === 'number' ? String(Math.round(pair.currentRoundTripTime * 1000)) : '?';
      return {
        local: type ?? '?',
        remote: typeof remote?.candidateType === 'string' ? remote.candidateType : '?',
        protocol: typeof local?.protocol === 'string' ? local.protocol : '?',
        path: connectionPath(type, typeof local?.url === 'string' ? local.url : undefined, this.deps.iceServers()),
        rtt,
      };
    } catch {
      // getStats() fails once the connection closes: no figures this round.
      return null;
    }
  }

  /** Jitter and loss from one connection's inbound audio. */
  async networkStats(userId: unknown, previous: Map<string, { lost: number; received: number }>): Promise<{ jitter: number; packetLoss: number } | null> {
    const peer = this.peer(userId);
    if (!peer) return null;
    let jitter = 0;
    let packetLoss = 0;
    try {
      const stats = await peer.connection.getStats();
      stats.forEach((report: Record<string, unknown>) => {
        if (report.type === 'inbound-rtp' && report.kind === 'audio') {
          if (typeof report.jitter === 'number') jitter = Math.round(report.jitter * 1000);
          const lost = Number(report.packetsLost) || 0;
          const received = Number(report.packetsReceived) || 0;
          const before = previous.get(peerKey(userId)) ?? { lost: 0, received: 0 };
          const dl = lost - before.lost;
          const dr = received - before.received;
          packetLoss = dl + dr > 0 ? Math.round((dl / (dl + dr)) * 100) : 0;
          previous.set(peerKey(userId), { lost, received });
        }
      });
      stats.forEach((report: Record<string, unknown>) => {
        if (report.type === 'remote-inbound-rtp' && report.kind === 'audio') {
          if (typeof report.jitter === 'number') jitter = Math.round(report.jitter * 1000);
          if (typeof report.fractionLost === 'number') packetLoss = Math.round(report.fractionLost * 100);
        }
      });
    } catch {
      // getStats() fails once the connection closes: no figures this round.
      return null;
    }
    return { jitter, packetLoss };
  }
}
