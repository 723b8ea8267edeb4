// Every feature of a window, wired in the order their start-up depends on.
import { requestOnConnect } from '../../session/connect-requests';
import { wireComposer } from './composer';
import { wireEmoji } from './emoji';
import { wireNotifications } from './notifications';
import type { FeatureContext } from './context';
import { wireDms } from './dms';
import { wireHome } from './home';
import { wireRooms } from './rooms';
import { wireSettings } from './settings';
import { wireWallet } from './wallet';

export type { FeatureContext } from './context';

export function wireFeatures(ctx: FeatureContext): void {
  wireHome(ctx);
  const composers = wireComposer(ctx);
  const emoji = wireEmoji(ctx, composers);
  wireRooms(ctx, composers, emoji);
  wireDms(ctx, composers, emoji);
  const notifications = wireNotifications(ctx);
  ctx.teardown.add(requestOnConnect(ctx.realtime, ctx.state, (answer) => void notifications.load(answer)));
  wireWallet(ctx);
  wireSettings(ctx);
}
