// The demo data of `--demo` (and of tests that start the server with `demo: true`): what a
// newcomer needs to try every feature at once, with no administrator's set-up first. The README's
// "Signing in to the demo server" describes it; keep the two together.
import { demoCatalog } from './features/shop.mjs';

const DAY_MS = 24 * 60 * 60 * 1000;

/** Users, rooms and server settings: the state the server starts from. */
export function demoData() {
  return {
    users: [
      // Both send encrypted DMs (`differentCountryLogin`), so the lock and the key exchange show.
      { id: 1, username: 'demo', displayName: 'Demo User', password: 'demo1234', email: 'demo@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [], createdAt: '2024-03-05T10:00:00Z', differentCountryLogin: true },
      { id: 2, username: 'admin', displayName: 'Admin', password: 'admin1234', email: 'admin@example.com', avatar: null, status: 'online', isAdmin: true, roles: [], permissions: [], createdAt: '2023-11-16T09:00:00Z', differentCountryLogin: true },
      // Signs in with the authenticator code 123456, or once with each backup code. Joined two
      // days ago, so the All Members window shows a new member.
      { id: 3, username: 'secure', displayName: 'Secure User', password: 'secure1234', email: 'secure@example.com', avatar: null, status: 'online', isAdmin: false, roles: [], permissions: [], totp: '123456', backupCodes: ['ABCD-1234'], createdAt: new Date(Date.now() - 2 * DAY_MS).toISOString() },
    ],
    settings: { dark_theme_enabled: 'true', services_enabled: 'true', remote_control_enabled: 'true' },
    rooms: [
      { id: 1, code: 'lobby', name: 'Lobby', topic: 'Say hello', is_dm: false, is_private: false },
      { id: 2, code: 'music', name: 'Music', topic: 'Share what you are listening to', is_dm: false, is_private: false },
    ],
  };
}

/** QN Coins each demo user starts with, in the wallet's hundredths. */
export const DEMO_WALLETS = { demo: 50_000, admin: 100_000, secure: 10_000 };

/** A short tone as a WAV file (8 kHz, 8-bit mono), so the demo's sound list has one that plays. */
export function chimeWav() {
  const rate = 8000;
  const samples = Math.round(rate * 0.35);
  const wav = Buffer.alloc(44 + samples);
  wav.write('RIFF', 0, 'ascii');
  wav.writeUInt32LE(36 + samples, 4);
  wav.write('WAVEfmt ', 8, 'ascii');
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate, 28);
  wav.writeUInt16LE(1, 32);
  wav.writeUInt16LE(8, 34);
  wav.write('data', 36, 'ascii');
  wav.writeUInt32LE(samples, 40);
  for (let i = 0; i < samples; i++) {
    const fade = 1 - i / samples;
    const tone = Math.sin((2 * Math.PI * 880 * i) / rate) + 0.5 * Math.sin((2 * Math.PI * 1320 * i) / rate);
    wav[44 + i] = Math.round(128 + 80 * fade * tone);
  }
  return wav;
}

/**
 * What the features keep in their own state, set once every feature has made its defaults: the
 * service tiers (sold in the shop and given as colour, badge and crown gifts), the wallets, and a
 * sound that plays.
 */
export function seedDemo(state) {
  state.services = demoCatalog();
  for (const [username, balance] of Object.entries(DEMO_WALLETS)) {
    const user = state.users.find((u) => u.username === username);
    if (user) state.wallets.set(user.id, { balance, coins: 0 });
  }
  state.uploads.set('/sounds/chime.wav', { type: 'audio/wav', bytes: chimeWav() });
  state.sounds = [{ name: 'chime', url: '/sounds/chime.wav' }];
}
