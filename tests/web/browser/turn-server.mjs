// Debian's coturn as the tests' TURN relay: started on a free loopback port with one test user,
// relaying between loopback peers, and stopped with its temporary folder.
import { spawn } from 'node:child_process';
import dgram from 'node:dgram';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const TURN_BINARY = '/usr/bin/turnserver';

/** A UDP port free on loopback now. */
function freeUdpPort() {
  return new Promise((resolve, reject) => {
    const socket = dgram.createSocket('udp4');
    socket.once('error', reject);
    socket.bind(0, '127.0.0.1', () => {
      const { port } = socket.address();
      socket.close(() => resolve(port));
    });
  });
}

/**
 * Starts coturn; resolves once it listens, to { url, username, credential, iceServer, stop() }.
 * With `secret`, time-limited credentials made from that shared secret are taken too. Its log is
 * kept in `log` for a failing test to show.
 */
export async function startTurnServer({ username = 'velmorin', credential = 'relay-test', secret = null } = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), 'velmorin-turn-'));
  const port = await freeUdpPort();
  const minPort = 40000 + Math.floor(Math.random() * 20000);
  const args = [
    '-n', '--listening-ip', '127.0.0.1', '--relay-ip', '127.0.0.1', '--listening-port', String(port),
    '--min-port', String(minPort), '--max-port', String(minPort + 200),
    '--lt-cred-mech', '--user', `${username}:${credential}`, '--realm', 'velmorin.test',
    '--allow-loopback-peers', '--no-tls', '--no-dtls', '--no-cli', '--no-software-attribute',
    '--userdb', path.join(dir, 'turndb'), '--pidfile', path.join(dir, 'turnserver.pid'),
    '--log-file', 'stdout', '--simple-log', '--verbose',
    ...(secret ? ['--use-auth-secret', '--static-auth-secret', secret] : []),
  ];
  const child = spawn(TURN_BINARY, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  const ready = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`coturn did not start:\n${log}`)), 15000);
    const onData = (chunk) => {
      log += chunk;
      if (/listener opened on|Total General servers/i.test(log)) {
        clearTimeout(timer);
        resolve();
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`coturn exited with ${code}:\n${log}`));
    });
  });
  await ready;
  const url = `turn:127.0.0.1:${port}?transport=udp`;
  return {
    port,
    url,
    username,
    credential,
    iceServer: { urls: url, username, credential },
    get log() {
      return log;
    },
    /** Allocations made so far, as coturn logged them. */
    allocations: () => (log.match(/ALLOCATE processed, success/g) ?? []).length,
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await new Promise((resolve) => child.once('exit', resolve));
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
