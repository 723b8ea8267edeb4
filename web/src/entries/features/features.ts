// Every feature of a window, wired in the order their start-up depends on.
import { requestOnConnect } from '../../session/connect-requests';
import type { FeatureContext } from './context';
import { wireDmCall } from './dmcall';
import { wireDms } from './dms';
import { wireE2E } from './e2e';
import { wireGames } from './games';
import { wireHome } from './home';
import { wireRooms } from './rooms';
import { wireSettings } from './settings';
import { wireStaffWindows } from './staff';
import { wireWallet } from './wallet';

export type { FeatureContext } from './context';

export function wireFeatures(ctx: FeatureContext): void {
  wireHome(ctx);
  wireRooms(ctx);
  wireE2E(ctx);
  wireGames(ctx);
  wireDms(ctx);
  wireDmCall(ctx);
  ctx.teardown.add(requestOnConnect(ctx.realtime, ctx.state));
  wireWallet(ctx);
  wireSettings(ctx);
  wireStaffWindows(ctx);
}
