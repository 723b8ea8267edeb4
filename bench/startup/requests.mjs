// Lists what a client asked the test chat server between two wall-clock times, from the log that
// logged-server.mjs writes, one line each with its time since FROM:
//   node bench/startup/requests.mjs LOG_FILE FROM_EPOCH_MS TO_EPOCH_MS
import { readFileSync } from 'node:fs';

const [logFile, from, to] = process.argv.slice(2);
if (!logFile || !Number.isFinite(Number(from)) || !Number.isFinite(Number(to))) {
  console.error('usage: node bench/startup/requests.mjs LOG_FILE FROM_EPOCH_MS TO_EPOCH_MS');
  process.exit(2);
}

const describe = (entry) => {
  switch (entry.kind) {
    case 'http': {
      const query = Object.keys(entry.query ?? {});
      return `${entry.method} ${entry.path}${query.length ? `?${query.join('&')}` : ''}`;
    }
    case 'socket-event': return `socket event "${entry.event}"`;
    default: return entry.kind;
  }
};

const entries = readFileSync(logFile, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line))
  .filter((entry) => entry.at >= Number(from) && entry.at <= Number(to));
for (const entry of entries) {
  console.log(`${`+${Math.round(entry.at - Number(from))} ms`.padStart(10)}  ${describe(entry)}`);
}
