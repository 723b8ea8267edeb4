// A table of server-event payloads run through the event decoder, as the socket hands them over.
import { test, type TestContext } from 'node:test';
import assert from 'node:assert/strict';
import { decodeServerEvent, DROPPED } from '../../../../web/src/net/server-event-decode.ts';
import type { ServerEvent } from '../../../../web/src/net/socket-events.ts';

/** A payload the decoder drops, with the reason its log line gives. */
export class Dropped {
  constructor(readonly reason: string) {}
}

export const dropped = (reason: string): Dropped => new Dropped(reason);

export type DecodeCase = [name: string, event: ServerEvent, payload: unknown, expected: unknown];

/** Runs a table of cases; `expected` is the decoded payload, or `dropped(reason)`. */
export function decodeTable(cases: DecodeCase[]): void {
  for (const [name, event, payload, expected] of cases) {
    test(`"${event}": ${name}`, (t: TestContext) => {
      const logged: string[] = [];
      t.mock.method(console, 'warn', (...args: unknown[]) => void logged.push(args.map(String).join(' ')));
      const decoded = decodeServerEvent(event, payload);
      if (expected instanceof Dropped) {
        assert.equal(decoded, DROPPED);
        assert.deepEqual(logged, [`[socket] dropped "${event}": ${expected.reason}`]);
      } else {
        assert.deepEqual(decoded, expected);
        assert.deepEqual(logged, []);
      }
    });
  }
}
