// A socket client of the test server, connected as one user, that keeps every event it receives.
import { io as connect } from 'socket.io-client';

/** Connects as `who` (id or user name); the socket's `got` holds [event, payload] pairs. */
export async function recordingClient(server, who) {
  const socket = connect(server.url, { transports: ['websocket'], auth: { token: server.issueToken(who) }, forceNew: true });
  socket.got = [];
  socket.onAny((event, payload) => socket.got.push([event, payload]));
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('connect_error', reject); });
  return socket;
}

/** The payloads of one event a client received, in order. */
export const events = (socket, name) => socket.got.filter(([event]) => event === name).map(([, payload]) => payload);

/** Waits until `probe` gives a truthy value. */
export async function until(probe, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  while (!probe()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${probe}`);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}
