// The test chat server for the start-up benchmark, writing every request and socket event a client
// makes as one JSON line (with its wall-clock time, `at`) to a file as it arrives, so the benchmark
// can list what the app asked before its card settled:
//   node bench/startup/logged-server.mjs LOG_FILE
import { appendFileSync, writeFileSync } from 'node:fs';
import { startTestServer } from '../../tests/server/server.mjs';

const [logFile] = process.argv.slice(2);
if (!logFile) {
  console.error('usage: node bench/startup/logged-server.mjs LOG_FILE');
  process.exit(2);
}
writeFileSync(logFile, '');

const server = await startTestServer({ port: 0, host: '127.0.0.1' });
// The server keeps its record in memory; each entry is also written out the moment it is added.
const { log } = server;
log.push = (...entries) => {
  for (const entry of entries) appendFileSync(logFile, `${JSON.stringify(entry)}\n`);
  return Array.prototype.push.apply(log, entries);
};
console.log(`test-server listening on ${server.url}`);

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => server.close().then(() => process.exit(0)));
}
