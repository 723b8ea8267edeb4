// Every feature of a window, wired in the order their start-up depends on.
import { requestOnConnect } from '../../session/connect-requests';
import { wireComposer } from './composer';
import { wireEmoji } from './emoji';
import { wireNotifications } from './notifications';
import type { FeatureContext } from './context';
import { wireDmCall } from './dmcall';
import { wireDms } from './dms';
import { wireE2E } from './e2e';
import { wireForceUpdates } from './force-update';
import { wireFriends } from './friends';
import { wireGames } from './games';
import { wireHome } from './home';
import { wireMembers } from './members';
import { wireProfile } from './profile';
import { wireRoles } from './roles';
import { wireRooms } from './rooms';
import { wireSettings } from './settings';
import { wireStaffWindows } from './staff';
import { wireStreams } from './streams';
import { wireTheme } from './theme';
import { wireTiers } from './tiers';
import { wireWallet } from './wallet';

export type { FeatureContext } from './context';

export function wireFeatures(ctx: FeatureContext): void {
  wireTheme(ctx);
  const tiers = wireTiers(ctx);
  wireHome(ctx, tiers);
  wireFriends(ctx);
  wireProfile(ctx, tiers);
  const composers = wireComposer(ctx);
  const emoji = wireEmoji(ctx, composers);
  wireRooms(ctx, tiers, composers, emoji);
  wireE2E(ctx);
  wireGames(ctx);
  wireDms(ctx, composers, emoji);
  wireDmCall(ctx);
  const notifications = wireNotifications(ctx);
  ctx.teardown.add(requestOnConnect(ctx.realtime, ctx.state, (answer) => void notifications.load(answer)));
  wireWallet(ctx);
  const roles = wireRoles(ctx);
  wireSettings(ctx, roles, tiers, notifications);
  wireMembers(ctx, roles);
  wireForceUpdates(ctx);
  wireStaffWindows(ctx);
  wireStreams(ctx);
}
