// The bitrate cap and codec order of the senders that carry the own camera or screen, on a room
// connection or a stream window's.
import { cheapCodecOrder, withMaxBitrate } from './media-rules';

/**
 * `maxBitrate` of the first encoding of every sender that carries `track`. A sender without
 * encodings (some engines give none before the connection's next local description) is left
 * for the call made after it.
 */
export async function applyVideoBitrate(connection: RTCPeerConnection, track: MediaStreamTrack | null | undefined, bitrate: number): Promise<void> {
  if (!track) return;
  for (const sender of connection.getSenders()) {
    if (sender.track !== track) continue;
    const current = sender.getParameters();
    if (!current.encodings?.length || current.encodings[0]!.maxBitrate === bitrate) continue;
    try {
      await sender.setParameters(withMaxBitrate(current, bitrate));
    } catch (err) {
      console.warn('[RoomVoice] video bitrate not applied:', err);
    }
  }
}

/** `_preferCheapVideoCodec`: H264, then VP8, where the platform lets codecs be ordered. */
export function preferCheapVideoCodec(connection: RTCPeerConnection, track: MediaStreamTrack | null | undefined): void {
  if (!track || track.kind !== 'video') return;
  const caps = typeof RTCRtpSender !== 'undefined' ? RTCRtpSender.getCapabilities?.('video') : null;
  if (!caps) return;
  for (const transceiver of connection.getTransceivers()) {
    if (transceiver.sender.track !== track || typeof transceiver.setCodecPreferences !== 'function') continue;
    try {
      transceiver.setCodecPreferences(cheapCodecOrder(caps.codecs));
    } catch (err) {
      console.warn('[RoomVoice] codec order not applied:', err);
    }
  }
}
