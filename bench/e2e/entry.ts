// The end-to-end client, the window's decryption of incoming DMs and the DM list renderer,
// injected into a real DM pop-out by the e2e benchmark.
import { ZarnChatE2E } from '../../web/src/e2e/client';
import { PageE2E, type PageE2EDeps } from '../../web/src/e2e/page-e2e';
import { renderDmHistory } from '../../web/src/dms/dm-list';
import type { KeySocket } from '../../web/src/e2e/key-requests';

/** A socket that says at once that no backup exists and takes every upload. */
function quietSocket(): KeySocket {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const answer = (event: string, payload: unknown) => setTimeout(() => handlers.get(event)?.forEach((h) => h(payload)));
  return {
    on: ((event: string, handler: (payload: unknown) => void) => {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
    }) as KeySocket['on'],
    off: ((event: string, handler: (payload: unknown) => void) => void handlers.get(event)?.delete(handler)) as KeySocket['off'],
    emit: ((event: string) => {
      if (event === 'get-encrypted-key') answer('encrypted-key-result', {});
      if (event === 'store-encrypted-key') answer('encrypted-key-stored', { ok: true });
    }) as KeySocket['emit'],
  };
}

/** Two users' clients, and the window of the first with the second's key known. */
async function setUp(): Promise<{ page: PageE2E; bob: ZarnChatE2E; annKey: JsonWebKey }> {
  const socket = quietSocket();
  const ann = new ZarnChatE2E(`bench-ann-${Date.now()}`);
  const bob = new ZarnChatE2E(`bench-bob-${Date.now()}`);
  await ann.init(socket, 'ab'.repeat(32));
  await bob.init(socket, 'cd'.repeat(32));
  const deps = {
    state: { connection: { liveSocket: socket }, account: { currentUser: { id: 1, username: 'ann' } }, isToolWindow: false },
  } as unknown as PageE2EDeps;
  const page = new PageE2E(deps);
  page.client = ann;
  page.partnerKeys.set(10, bob.publicKeyJwk!);
  return { page, bob, annKey: ann.publicKeyJwk! };
}

Object.assign(window, { velmorinE2EBench: { setUp, renderDmHistory } });
