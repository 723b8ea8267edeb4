#!/usr/bin/env node
// Runs the test chat server until killed:
//   node tests/server/main.mjs [--port N] [--host 127.0.0.1] [--demo] [--dist DIR]
import { parseArgs } from 'node:util';
import { startTestServer } from './server.mjs';

let options;
try {
  ({ values: options } = parseArgs({
    options: {
      port: { type: 'string', default: '0' },
      host: { type: 'string', default: '127.0.0.1' },
      demo: { type: 'boolean', default: false },
      dist: { type: 'string' },
    },
  }));
} catch (err) {
  console.error(`test-server: ${err.message}\nusage: node tests/server/main.mjs [--port N] [--host 127.0.0.1] [--demo] [--dist DIR]`);
  process.exit(2);
}

const port = Number(options.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`test-server: --port must be a port number, not ${options.port}`);
  process.exit(2);
}

let server;
try {
  server = await startTestServer({ port, host: options.host, demo: options.demo, distDir: options.dist });
} catch (err) {
  console.error(`test-server: ${err.message}`);
  process.exit(1);
}
console.log(`test-server listening on ${server.url}`);

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => server.close().then(() => process.exit(0)));
}
