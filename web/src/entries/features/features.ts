// Every feature of a window, wired in the order their start-up depends on.
import { requestOnConnect } from '../../session/connect-requests';
import type { FeatureContext } from './context';
import { wireDms } from './dms';
import { wireHome } from './home';
import { wireRooms } from './rooms';
import { wireSettings } from './settings';
import { wireStreams } from './streams';
import { wireWallet } from './wallet';

export type { FeatureContext } from './context';

export function wireFeatures(ctx: FeatureContext): void {
  wireHome(ctx);
  wireRooms(ctx);
  wireDms(ctx);
  ctx.teardown.add(requestOnConnect(ctx.realtime, ctx.state));
  wireWallet(ctx);
  wireSettings(ctx);
  wireStreams(ctx);
}
