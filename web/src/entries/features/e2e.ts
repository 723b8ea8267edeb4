// End-to-end encryption: a client on every connect of this window, the key-sync handler, and the
// fix offered from a message that could not be decrypted.
import type { FeatureContext } from './context';

export function wireE2E(ctx: FeatureContext): void {
  const { e2e } = ctx;
  ctx.teardown.add(ctx.socket.onConnect(() => void e2e.connected()));
  ctx.teardown.add(e2e.listen());
  ctx.teardown.add(e2e.bindDom(ctx.doc));
}
