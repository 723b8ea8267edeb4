// The steps of a listener's join, from "voice-join" to the owner's first audible level, read from
// the pages' own peer connections: every page records when each of its connections reached each
// state, and the listener also when the owner's level first rose and crossed the threshold.

/**
 * Runs in a page before its scripts. Every RTCPeerConnection is recorded with the wall-clock time
 * of its first arrival at each state; a listener (`owner` set) polls the owner's level every 5 ms
 * and keeps its first audible time (from its "voice-join") in `window.__firstAudibleMs`.
 */
export function watchJoin({ code, owner, audible }) {
  const Native = window.RTCPeerConnection;
  const records = [];
  window.__voiceRecords = records;
  window.__voiceCode = code;
  window.RTCPeerConnection = class extends Native {
    constructor(...args) {
      super(...args);
      const rec = { pc: this, marks: { created: Date.now() }, localOffers: 0, remoteOffers: 0, localCandidates: 0, remoteCandidates: 0 };
      records.push(rec);
      const mark = (name) => {
        rec.marks[name] ??= Date.now();
      };
      this.addEventListener('signalingstatechange', () => {
        if (this.signalingState === 'have-local-offer') rec.localOffers++;
        if (this.signalingState === 'have-remote-offer') rec.remoteOffers++;
        mark(this.signalingState);
      });
      this.addEventListener('icecandidate', (event) => {
        if (event.candidate) {
          rec.localCandidates++;
          mark('firstCandidate');
        } else {
          mark('gathered');
        }
      });
      this.addEventListener('iceconnectionstatechange', () => mark(`ice-${this.iceConnectionState}`));
      this.addEventListener('connectionstatechange', () => mark(`pc-${this.connectionState}`));
      this.addEventListener('track', (event) => {
        if (event.track.kind !== 'audio') return;
        mark('track');
        if (!event.track.muted) mark('unmute');
        event.track.addEventListener('unmute', () => mark('unmute'), { once: true });
      });
      this.__record = rec;
    }

    addIceCandidate(...args) {
      this.__record.remoteCandidates++;
      this.__record.marks.firstRemoteCandidate ??= Date.now();
      return super.addIceCandidate(...args);
    }
  };
  if (owner === null) return;
  window.__watchAudible = () => {
    window.__firstAudibleMs = undefined;
    const timer = setInterval(() => {
      const voice = window.__velmorinVoice?.activeVoice(code);
      if (!voice || !voice.joinSentAt) return;
      const level = voice.getUserAudioLevel(owner);
      const rec = records.find((r) => r.pc === voice.mesh.peer(owner)?.connection);
      if (rec && level > 0) rec.marks.level ??= Date.now();
      if (level > audible) {
        if (rec) rec.marks.audible = Date.now();
        window.__joinSentAt = voice.joinSentAt;
        window.__firstAudibleMs = Date.now() - voice.joinSentAt;
        // The first time only: from the page's start, its load included.
        window.__openToAudibleMs ??= Date.now() - performance.timeOrigin;
        clearInterval(timer);
      }
    }, 5);
  };
  window.__watchAudible();
}

/** In a listener's page: leaves the room's voice; the poll for the owner's level starts again. */
export async function leaveVoice(code) {
  window.__velmorinVoice.leaveVoice(code);
  window.__watchAudible();
}

/** In a listener's page: joins the room's voice again. */
export async function joinVoice(code) {
  return window.__velmorinVoice.joinVoice(code);
}

/** In a page: the audio packets its voice connections have sent so far, all members together. */
export async function audioPacketsSent() {
  const voice = window.__velmorinVoice?.activeVoice(window.__voiceCode);
  let sent = 0;
  for (const peer of voice?.mesh.peers.values() ?? []) {
    const stats = await peer.connection.getStats();
    stats.forEach((report) => {
      if (report.type === 'outbound-rtp' && report.kind === 'audio') sent += report.packetsSent ?? 0;
    });
  }
  return sent;
}

/** In a page: the marks of its connection to `peerId`, and how many connections it made in all. */
export function connectionMarks(peerId) {
  const voice = window.__velmorinVoice?.activeVoice(window.__voiceCode);
  const records = window.__voiceRecords ?? [];
  const rec = records.find((r) => r.pc === voice?.mesh.peer(peerId)?.connection);
  const { pc: _pc, ...plain } = rec ?? {};
  return { rec: rec ? plain : null, connections: records.length, joinSentAt: window.__joinSentAt ?? null };
}

/**
 * The steps, in ms, between the listener's marks (`mine`) and the owner's marks for that listener
 * (`theirs`), all wall-clock: null where a mark is missing.
 */
export function stepsOf(joinSentAt, mine, theirs) {
  const m = mine.marks;
  const t = theirs?.marks ?? {};
  const gap = (a, b) => (typeof a === 'number' && typeof b === 'number' ? b - a : null);
  return {
    roster: gap(joinSentAt, m.created),
    offer: gap(m.created, m['have-local-offer']),
    'to owner': gap(m['have-local-offer'], t.created),
    queue: gap(t.created, t['have-remote-offer']),
    answer: gap(t['have-remote-offer'], t.stable),
    back: gap(t.stable, m.stable),
    'ICE checks': gap(m.stable, m['ice-connected']),
    DTLS: gap(m['ice-connected'], m['pc-connected']),
    'first packet': gap(m['pc-connected'], m.unmute),
    'level>0': gap(m.unmute, m.level),
    threshold: gap(m.level, m.audible),
    total: gap(joinSentAt, m.audible),
    gathering: gap(m.created, m.gathered),
    negotiations: mine.localOffers + mine.remoteOffers,
    candidates: mine.localCandidates,
  };
}

/** The step names in the order they are printed. */
export const STEP_NAMES = ['roster', 'offer', 'to owner', 'queue', 'answer', 'back', 'ICE checks', 'DTLS', 'first packet', 'level>0', 'threshold', 'total', 'gathering', 'negotiations', 'candidates'];
