// A table of server-event payloads run through the event decoder, as the socket hands them over.
import { test, type TestContext } from 'node:test';
import assert from 'node:assert/strict';
import { decodeServerEvent, DROPPED } from '../../../../web/src/net/server-event-decode.ts';
import type { ServerEvent } from '../../../../web/src/net/socket-events.ts';

export type DecodeCase = [name: string, event: ServerEvent, payload: unknown, expected: unknown];

/** Runs a table of cases; `expected` is the decoded payload, or the log line's reason for a dropped one. */
export function decodeTable(cases: DecodeCase[]): void {
  for (const [name, event, payload, expected] of cases) {
    test(`"${event}": ${name}`, (t: TestContext) => {
      const logged: string[] = [];
      t.mock.method(console, 'warn', (...args: unknown[]) => void logged.push(args.map(String).join(' ')));
      const decoded = decodeServerEvent(event, payload);
      if (typeof expected === 'string') {
        assert.equal(decoded, DROPPED);
        assert.deepEqual(logged, [`[socket] dropped "${event}": ${expected}`]);
      } else {
        assert.deepEqual(decoded, expected);
        assert.deepEqual(logged, []);
      }
    });
  }
}
