// The relay probe: a peer connection with the given ICE servers gathers candidates until a relay
// candidate, the end of gathering, a failure or 12 s; it ends exactly once.
import type { Clock } from '../util/clock';
import { errorText } from '../util/error-text';
import type { ProbeResult } from './updates-rules';

export const PROBE_TIMEOUT_MS = 12_000;

type PeerConstructor = new (config: RTCConfiguration) => RTCPeerConnection;

function candidateOf(candidate: RTCIceCandidate): ProbeResult['candidates'][number] {
  const line = candidate.candidate ?? '';
  const type = candidate.type ?? /\styp\s(\w+)/.exec(line)?.[1] ?? '';
  const protocol = (candidate.protocol ?? /\b(udp|tcp)\b/i.exec(line)?.[1] ?? '').toLowerCase();
  const port = Number(candidate.port);
  return { type, protocol, address: candidate.address ?? '', port: Number.isFinite(port) && candidate.port !== null ? port : null };
}

function iceErrorText(event: RTCPeerConnectionIceErrorEvent): string {
  let line = `ICE error ${event.errorCode}`;
  if (event.errorText) line += ` (${event.errorText})`;
  if (event.url) line += ` @ ${event.url}`;
  return line;
}

export function probeIceServers(iceServers: RTCIceServer[], clock: Clock, Peer: PeerConstructor | undefined = globalThis.RTCPeerConnection): Promise<ProbeResult> {
  const result: ProbeResult = { relay: false, srflx: false, candidates: [], errors: [] };
  let pc: RTCPeerConnection;
  try {
    if (!Peer) throw new Error('not available');
    pc = new Peer({ iceServers });
  } catch (err) {
    return Promise.resolve({ ...result, errors: [`RTCPeerConnection unavailable: ${errorText(err)}`] });
  }
  return new Promise((resolve) => {
    let done = false;
    const timer = clock.setTimeout(() => finish(), PROBE_TIMEOUT_MS);
    function finish(): void {
      if (done) return;
      done = true;
      clock.clearTimeout(timer);
      pc.onicecandidate = null;
      pc.onicecandidateerror = null;
      pc.onicegatheringstatechange = null;
      pc.close();
      resolve(result);
    }
    pc.onicecandidate = (event) => {
      if (!event.candidate) return finish();
      const found = candidateOf(event.candidate);
      result.candidates.push(found);
      if (found.type === 'srflx') result.srflx = true;
      if (found.type === 'relay') {
        result.relay = true;
        finish();
      }
    };
    pc.onicecandidateerror = (event) => {
      if (event.errorCode) result.errors.push(iceErrorText(event));
    };
    pc.onicegatheringstatechange = () => {
      if (pc.iceGatheringState === 'complete') finish();
    };
    try {
      pc.createDataChannel('probe');
    } catch (err) {
      result.errors.push(errorText(err));
      return finish();
    }
    pc.createOffer().then((offer) => pc.setLocalDescription(offer)).catch((err: unknown) => {
      result.errors.push(errorText(err));
      finish();
    });
  });
}
