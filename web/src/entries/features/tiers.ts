// The service catalogue, the user's subscriptions, the rankings and the leaderboard window.
import { learnServerTime, SERVER_TIME_CHANNEL } from '../../net/server-clock';
import { setUpTiers, type Tiers } from '../../tiers/tiers';
import { listenDom } from '../../util/disposable';
import type { FeatureContext } from './context';

export function wireTiers(ctx: FeatureContext): Tiers {
  const { socket } = ctx;
  const tiers = setUpTiers({
    doc: ctx.doc,
    clock: ctx.clock,
    state: ctx.state,
    events: ctx.events,
    socket,
    updateUser: ctx.currentUser.update,
    api: ctx.api,
    setWindowTitle: ctx.setWindowTitle,
    windowAction: ctx.windowAction,
    random: () => Math.random(),
  });
  ctx.teardown.add(tiers.dispose);
  ctx.teardown.add(learnServerTime(socket.on, ctx.state.connection.serverTime, ctx.clock,
    ctx.doc.defaultView?.BroadcastChannel ? new ctx.doc.defaultView.BroadcastChannel(SERVER_TIME_CHANNEL) : null));
  const button = ctx.doc.getElementById('home-leaderboard-btn');
  if (button) ctx.teardown.add(listenDom(button, 'click', () => void ctx.popouts.openLeaderboard()));
  return tiers;
}
