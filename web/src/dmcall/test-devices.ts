// Simulated camera and microphone for an administrator testing calls between two apps on one
// computer, where both cannot open the same webcam. Their tracks are marked simulated.

export const SIMULATED = Symbol('simulated');
type Marked = MediaStreamTrack & { [SIMULATED]?: true };

export const isSimulated = (track: MediaStreamTrack | null): boolean => (track as Marked | null)?.[SIMULATED] === true;

function mark(track: MediaStreamTrack): MediaStreamTrack {
  (track as Marked)[SIMULATED] = true;
  return track;
}

function deviceError(name: string, message: string): Error {
  const err = new Error(message);
  err.name = name;
  return err;
}

/** A 640 x 360 picture at 15 frames per second: moving colours, the user's initial and name. */
export function testPattern(doc: Document, name: string, color: string | null): MediaStreamTrack {
  const canvas = doc.createElement('canvas');
  canvas.width = 640;
  canvas.height = 360;
  const ctx = canvas.getContext('2d');
  const track = canvas.captureStream(15).getVideoTracks()[0];
  if (!ctx || !track) throw deviceError('NotSupportedError', 'Canvas capture unavailable');
  const start = performance.now();
  const draw = (): void => {
    const t = (performance.now() - start) / 1000;
    const h = (t * 18) % 360;
    const w = canvas.width;
    const ht = canvas.height;
    const grad = ctx.createLinearGradient(0, 0, w, ht);
    grad.addColorStop(0, `hsl(${h}, 45%, 22%)`);
    grad.addColorStop(1, `hsl(${h + 120}, 45%, 12%)`);
    ctx.fillStyle = grad;
    ctx.fillRect(0, 0, w, ht);
    const dots: [number, number, number, number, number, number][] = [[0.12, 10, 150, 95, 1.2, 0], [0.17, 14, 180, 107, 1.6, 2.1], [0.22, 18, 210, 119, 2.0, 4.2]];
    for (const [alpha, r, rx, ry, speed, phase] of dots) {
      ctx.fillStyle = `rgba(255,255,255,${alpha})`;
      ctx.beginPath();
      ctx.arc(w / 2 + rx * Math.cos(t * speed + phase), ht / 2 + ry * Math.sin(t * speed + phase), r, 0, Math.PI * 2);
      ctx.fill();
    }
    ctx.fillStyle = color || '#6d5dfc';
    ctx.beginPath();
    ctx.arc(w / 2, ht / 2 - 22, 58 + 4 * Math.sin(t * 3), 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = '#fff';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.font = 'bold 56px sans-serif';
    ctx.fillText((name.trim()[0] ?? '?').toUpperCase(), w / 2, ht / 2 - 20);
    ctx.font = '600 22px sans-serif';
    ctx.fillText(name, w / 2, ht / 2 + 62);
    ctx.font = '15px sans-serif';
    ctx.fillStyle = 'rgba(255,255,255,.7)';
    ctx.fillText(`Simulated camera · ${new Date().toLocaleTimeString()}`, w / 2, ht / 2 + 92);
  };
  draw();
  const timer = setInterval(() => {
    if (track.readyState === 'ended') clearInterval(timer);
    else draw();
  }, 66);
  return mark(track);
}

/** Speech-like syllables from two oscillators, through a low-pass filter. */
export function testMic(ctx: AudioContext | null): MediaStreamTrack {
  if (!ctx?.createMediaStreamDestination) throw deviceError('NotSupportedError', 'Web Audio unavailable');
  const dest = ctx.createMediaStreamDestination();
  const saw = ctx.createOscillator();
  saw.type = 'sawtooth';
  const sine = ctx.createOscillator();
  const filter = ctx.createBiquadFilter();
  filter.type = 'lowpass';
  filter.frequency.value = 1400;
  const gain = ctx.createGain();
  gain.gain.value = 0;
  saw.connect(filter);
  sine.connect(filter);
  filter.connect(gain).connect(dest);
  saw.start();
  sine.start();
  const track = dest.stream.getAudioTracks()[0];
  if (!track) throw deviceError('NotSupportedError', 'Audio capture unavailable');
  const rand = (a: number, b: number): number => a + Math.random() * (b - a);
  let next = ctx.currentTime + 0.05;
  const timer = setInterval(() => {
    if (track.readyState === 'ended') {
      clearInterval(timer);
      saw.stop();
      sine.stop();
      gain.disconnect();
      return;
    }
    if (next < ctx.currentTime) next = ctx.currentTime + 0.05;
    while (next < ctx.currentTime + 0.6) {
      const len = rand(0.12, 0.34);
      const pitch = rand(120, 230);
      saw.frequency.setValueAtTime(pitch, next);
      saw.frequency.linearRampToValueAtTime(pitch * rand(0.85, 1.15), next + len);
      sine.frequency.setValueAtTime(pitch * 2, next);
      gain.gain.setValueAtTime(0, next);
      gain.gain.linearRampToValueAtTime(0.22, next + 0.03);
      gain.gain.setValueAtTime(0.22, next + len - 0.03);
      gain.gain.linearRampToValueAtTime(0, next + len);
      next += len + (Math.random() < 0.18 ? rand(0.6, 1.5) : rand(0.05, 0.17));
    }
  }, 200);
  return mark(track);
}
