// The service catalogue, the user's subscriptions, the rankings and the leaderboard window.
import { setUpTiers, type Tiers } from '../../tiers/tiers';
import { listenDom } from '../../util/disposable';
import type { FeatureContext } from './context';

export function wireTiers(ctx: FeatureContext): Tiers {
  const { realtime } = ctx;
  const tiers = setUpTiers({
    doc: ctx.doc,
    clock: ctx.clock,
    state: ctx.state,
    events: ctx.events,
    addSocketHandler: (event, handler) => realtime.addSocketHandler(event, handler),
    api: ctx.api,
    setWindowTitle: ctx.setWindowTitle,
    windowAction: ctx.windowAction,
    random: () => Math.random(),
  });
  ctx.teardown.add(tiers.dispose);
  const button = ctx.doc.getElementById('home-leaderboard-btn');
  if (button) ctx.teardown.add(listenDom(button, 'click', () => void ctx.popouts.openLeaderboard()));
  return tiers;
}
