// A stand-in for the chat server's key events on one socket: the stored backup and public keys,
// with each answer scriptable (a delay, silence, a conflict). It records what the client sent.
import type { KeySocket } from '../../../../web/src/e2e/key-requests.ts';
import { decodeServerEvent, DROPPED } from '../../../../web/src/net/server-event-decode.ts';
import type { ServerEvent } from '../../../../web/src/net/socket-events.ts';

type Handler = (payload: unknown) => void;
/** How one request is answered: at once, after a delay, or never; `payload` answers with that instead of the stored record. */
export type Script = 'now' | 'silent' | { delayMs?: number; payload?: unknown };

export class KeyServer {
  backup: { encryptedKey: string; salt: string } | null = null;
  publicKeys = new Map<number, JsonWebKey>();
  /** The answers of the next backup requests, in order; then at once. */
  backupScripts: Script[] = [];
  sent: Array<[string, unknown]> = [];
  private readonly handlers = new Map<string, Set<Handler>>();

  constructor(readonly userId = 1) {}

  push(event: string, payload: unknown): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler(payload);
  }

  private answer(script: Script, event: string, payload: unknown): void {
    if (script === 'silent') return;
    const snapshot = structuredClone(script !== 'now' && 'payload' in script ? script.payload : payload);
    setTimeout(() => this.push(event, snapshot), script === 'now' ? 0 : script.delayMs ?? 0);
  }

  readonly socket: KeySocket = {
    on: ((event: string, handler: Handler) => {
      // As the socket port: each payload decoded, or dropped with its log line.
      const decoded: Handler = (payload) => {
        const value = decodeServerEvent(event as ServerEvent, payload);
        if (value !== DROPPED) handler(value);
      };
      if (!this.handlers.has(event)) this.handlers.set(event, new Set());
      this.handlers.get(event)!.add(decoded);
      return () => void this.handlers.get(event)?.delete(decoded);
    }) as KeySocket['on'],
    emit: ((event: string, payload?: unknown) => {
      this.sent.push([event, payload]);
      const body = payload as Record<string, unknown> | undefined;
      if (event === 'get-encrypted-key') this.answer(this.backupScripts.shift() ?? 'now', 'encrypted-key-result', this.backup ?? {});
      if (event === 'store-encrypted-key') {
        this.backup = { encryptedKey: String(body!.encryptedKey), salt: String(body!.salt) };
        this.answer('now', 'encrypted-key-stored', { ok: true });
      }
      if (event === 'publish-public-key') {
        const existing = this.publicKeys.get(this.userId);
        const jwk = body!.jwk as JsonWebKey;
        if (existing && existing.x !== jwk.x && body!.force !== true) this.answer('now', 'public-key-conflict', { existing });
        else {
          this.publicKeys.set(this.userId, jwk);
          this.answer('now', 'public-key-published', { ok: true });
        }
      }
      if (event === 'get-public-key') {
        const userId = Number(body!.userId);
        this.answer('now', 'public-key-result', { userId, jwk: this.publicKeys.get(userId) ?? null });
      }
    }) as KeySocket['emit'],
  };

  events(name: string): unknown[] {
    return this.sent.filter(([event]) => event === name).map(([, payload]) => payload);
  }
}
