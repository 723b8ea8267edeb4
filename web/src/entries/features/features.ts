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
import { wireGifts } from './gifts';
import { wireHome } from './home';
import { wireKaraoke } from './karaoke';
import { wireMembers } from './members';
import { wireMusic } from './music';
import { wireProfile } from './profile';
import { wireRemote } from './remote';
import { wireRoles } from './roles';
import { wireRooms } from './rooms';
import { wireSettings } from './settings';
import { wireShop } from './shop';
import { wireStaffWindows } from './staff';
import { wireStreams } from './streams';
import { wireTheme } from './theme';
import { wireTiers } from './tiers';
import { wireUserMenu } from './usermenu';
import type { UserMenuFeature } from '../../usermenu/usermenu';
import { wireWallet } from './wallet';

export type { FeatureContext } from './context';

export function wireFeatures(ctx: FeatureContext): void {
  wireTheme(ctx);
  const tiers = wireTiers(ctx);
  wireHome(ctx, tiers);
  wireFriends(ctx);
  // The user menu is wired after the rooms it reads; the profile card asks it later, on a click.
  let userMenu: UserMenuFeature | null = null;
  wireProfile(ctx, tiers, (userId, name) => userMenu?.setLocalNickname(userId, name) ?? Promise.resolve());
  const composers = wireComposer(ctx);
  const emoji = wireEmoji(ctx, composers);
  const music = wireMusic(ctx, tiers);
  const rooms = wireRooms(ctx, tiers, composers, emoji, music);
  userMenu = wireUserMenu(ctx, rooms, wireRemote(ctx));
  wireE2E(ctx);
  wireGames(ctx, music, rooms.port);
  wireKaraoke(ctx);
  wireDms(ctx, composers, emoji.view);
  wireDmCall(ctx);
  const notifications = wireNotifications(ctx);
  ctx.teardown.add(requestOnConnect(ctx.realtime, ctx.state, (answer) => void notifications.load(answer)));
  const wallet = wireWallet(ctx);
  wireShop(ctx, tiers, wallet);
  const gifts = wireGifts(ctx, tiers);
  const roles = wireRoles(ctx);
  wireSettings(ctx, roles, tiers, notifications, gifts);
  wireMembers(ctx, roles, userMenu);
  wireForceUpdates(ctx);
  wireStaffWindows(ctx);
  wireStreams(ctx);
}
