// Every feature of a window, wired in the order their start-up depends on.
import { requestOnConnect } from '../../session/connect-requests';
import type { FeatureContext } from './context';
import { wireDms } from './dms';
import { wireFriends } from './friends';
import { wireProfile } from './profile';
import { wireTiers } from './tiers';
import { wireHome } from './home';
import { wireRooms } from './rooms';
import { wireSettings } from './settings';
import { wireTheme } from './theme';
import { wireWallet } from './wallet';

export type { FeatureContext } from './context';

export function wireFeatures(ctx: FeatureContext): void {
  wireTheme(ctx);
  const tiers = wireTiers(ctx);
  wireHome(ctx, tiers);
  wireFriends(ctx);
  wireProfile(ctx, tiers);
  wireRooms(ctx, tiers);
  wireDms(ctx);
  ctx.teardown.add(requestOnConnect(ctx.realtime, ctx.state));
  wireWallet(ctx);
  wireSettings(ctx);
}
