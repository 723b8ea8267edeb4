// Voice in headless Chromium: a tone the fake microphone plays, and what a listener's page really
// receives from each member, measured on the stream its audio element plays.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

/** A 16-bit mono WAV of a sine tone; Chromium loops it as the fake microphone. */
export function toneWav({ hz = 440, seconds = 2, rate = 48000, amplitude = 0.5 } = {}) {
  const samples = Math.round(seconds * rate);
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i++) data.writeInt16LE(Math.round(Math.sin((2 * Math.PI * hz * i) / rate) * amplitude * 32767), i * 2);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVE', 8);
  header.write('fmt ', 12);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  const dir = mkdtempSync(path.join(tmpdir(), 'velmorin-tone-'));
  // The browser reads it for as long as the run lasts; gone with the run.
  process.once('exit', () => rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'tone.wav');
  writeFileSync(file, Buffer.concat([header, data]));
  return file;
}

/** Above this RMS a member is heard; the tone arrives near 0.3. */
export const HEARD = 0.05;
/** Below this RMS a member is silent. */
export const SILENT = 0.005;

/**
 * Runs in the listener's page: the loudest RMS, over `span` ms, of what it plays for member `id`
 * in room `code`; -1 when it has no element for that member.
 */
export async function levelInPage([code, id, span]) {
  const el = document.getElementById(`voice-audio-${code}-${id}`);
  if (!el?.srcObject) return -1;
  const ctx = (window.__levelCtx ??= new AudioContext());
  await ctx.resume();
  const source = ctx.createMediaStreamSource(el.srcObject);
  const analyser = ctx.createAnalyser();
  analyser.fftSize = 2048;
  source.connect(analyser);
  const buf = new Float32Array(analyser.fftSize);
  let peak = 0;
  const end = performance.now() + span;
  while (performance.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    analyser.getFloatTimeDomainData(buf);
    let sum = 0;
    for (const v of buf) sum += v * v;
    peak = Math.max(peak, Math.sqrt(sum / buf.length));
  }
  source.disconnect();
  return el.paused || el.muted ? 0 : peak * el.volume;
}

/** `levelInPage` in a Playwright page. */
export function receivedLevel(page, code, fromId, ms = 700) {
  return page.evaluate(levelInPage, [code, fromId, ms]);
}

/** Waits until the member's sound reaches the listener (or fails after `timeoutMs`). */
export async function waitHeard(page, code, fromId, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  let level = -1;
  while (Date.now() < end) {
    level = await receivedLevel(page, code, fromId, 400);
    if (level > HEARD) return level;
  }
  throw new Error(`member ${fromId} not heard in ${code} (level ${level})`);
}

/**
 * Waits until the member falls silent at the listener (sound already on its way may still play),
 * then answers the loudest level of a further `holdMs`: a closed gate keeps it below SILENT.
 */
export async function levelOnceSilent(page, code, fromId, { timeoutMs = 10000, holdMs = 1500 } = {}) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end && (await receivedLevel(page, code, fromId, 300)) >= SILENT);
  return receivedLevel(page, code, fromId, holdMs);
}

/** The audio packets the page's voice connections in the room have sent so far, all members together. */
export function audioPacketsSent(page, code) {
  return page.evaluate(async (c) => {
    let sent = 0;
    for (const peer of window.__velmorinVoice.activeVoice(c).mesh.peers.values()) {
      (await peer.connection.getStats()).forEach((report) => {
        if (report.type === 'outbound-rtp' && report.kind === 'audio') sent += report.packetsSent ?? 0;
      });
    }
    return sent;
  }, code);
}

/** Waits until the page's voice in the room holds a connected peer to each of `ids`. */
export function waitConnected(page, code, ids, timeoutMs = 20000) {
  return page.waitForFunction(([c, wanted]) => {
    const voice = window.__velmorinVoice?.activeVoice(c);
    if (!voice) return false;
    return wanted.every((id) => voice.mesh.peer(id)?.connection.connectionState === 'connected');
  }, [code, ids], { timeout: timeoutMs, polling: 100 });
}

/**
 * A user's room pop-out of `code` with a fake shell of its own, waited for until its voice has
 * joined; `init` is an init script ({ fn, arg }) run before the page's own.
 */
export async function openInVoice(browser, server, FakeShell, userId, code, { init, timeoutMs = 30000 } = {}) {
  const shell = await new FakeShell(browser, { baseUrl: server.url }).start();
  shell.context.setDefaultTimeout(timeoutMs);
  const who = server.state.users.find((u) => u.id === userId);
  const page = await shell.open(`room-${code}`, `/index.html?popout=room&code=${encodeURIComponent(code)}`, {
    session: { token: server.issueToken(who.id), user: server.publicUser(who) },
    init,
  });
  page.shell = shell;
  await page.waitForFunction((c) => window.__velmorinVoice?.activeVoice(c)?.inVoice === true, code, { timeout: timeoutMs });
  return page;
}

/**
 * Runs in a page: the strongest pitch (Hz) of what the media element `selector` plays, over
 * `span` ms, with its RMS; { hz: 0, rms: 0 } when the element plays nothing or is muted.
 */
export async function pitchInPage([selector, span]) {
  const el = document.querySelector(selector);
  const stream = el?.srcObject;
  if (!stream?.getAudioTracks?.().length || el.paused || el.muted) return { hz: 0, rms: 0 };
  const ctx = (window.__levelCtx ??= new AudioContext());
  await ctx.resume();
  const source = ctx.createMediaStreamSource(stream);
  const analyser = ctx.createAnalyser();
  analyser.fftSize = 4096;
  source.connect(analyser);
  const bins = new Float32Array(analyser.frequencyBinCount);
  const wave = new Float32Array(analyser.fftSize);
  let best = { hz: 0, rms: 0 };
  const end = performance.now() + span;
  while (performance.now() < end) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    analyser.getFloatTimeDomainData(wave);
    let sum = 0;
    for (const v of wave) sum += v * v;
    const rms = Math.sqrt(sum / wave.length) * el.volume;
    if (rms <= best.rms) continue;
    analyser.getFloatFrequencyData(bins);
    let peak = 0;
    for (let i = 1; i < bins.length; i++) if (bins[i] > bins[peak]) peak = i;
    best = { hz: (peak * ctx.sampleRate) / analyser.fftSize, rms };
  }
  source.disconnect();
  return best;
}

/** Waits until `selector` in the page plays a pitch within 5 % of `hz`, and answers what it heard. */
export async function waitPitch(page, selector, hz, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let heard = { hz: 0, rms: 0 };
  while (Date.now() < end) {
    heard = await page.evaluate(pitchInPage, [selector, 400]);
    if (heard.rms > HEARD && Math.abs(heard.hz - hz) < hz * 0.05) return heard;
  }
  throw new Error(`${selector} never played ${hz} Hz (last ${Math.round(heard.hz)} Hz at ${heard.rms.toFixed(3)})`);
}
