// The window's notification centre: the bell and its panel, the server's notifications and their
// sounds. The connect request's answer fills the list.
import { storeConnectionsTab } from '../../home/connections-rules';
import { serverTime } from '../../net/server-clock';
import { NotificationCentre } from '../../notifications/centre';
import { notificationTarget, type NotificationItem } from '../../notifications/list';
import { claimNotificationSound } from '../../notifications/sound-owner';
import { SoundEngine } from '../../notifications/sounds';
import type { FeatureContext } from './context';

export function wireNotifications(ctx: FeatureContext): NotificationCentre {
  const { doc, clock } = ctx;
  const soundOwner = claimNotificationSound(doc.defaultView?.navigator.locks, !ctx.state.isPopout);
  ctx.teardown.add(soundOwner.dispose);
  const centre = new NotificationCentre({
    doc,
    // Entries carry the server's dates: "5m ago" is counted on its clock.
    now: () => serverTime(ctx.state.connection.serverTime, clock),
    settings: ctx.local,
    sounds: new SoundEngine(() => {
      const Audio = doc.defaultView?.AudioContext;
      return Audio ? new Audio() : null;
    }),
    soundsHere: soundOwner.owns,
    socket: ctx.socket,
    open: (item) => openTarget(ctx, item),
  });
  // The page's own notices join the list; only a window without a bell on screen (the sign-in
  // card, the pop-outs) also shows them briefly in its notice stack.
  let seen = Math.max(0, ...ctx.notices.list.map((n) => n.id));
  ctx.teardown.add(ctx.notices.onChange((entries) => {
    const fresh = entries.filter((n) => n.id > seen).reverse();
    for (const notice of fresh) centre.postNotice(notice.message, notice.kind);
    if (fresh.length) seen = fresh[fresh.length - 1]!.id;
  }));
  ctx.teardown.add(centre.listen());
  ctx.teardown.add(ctx.events.on('signedOut', () => centre.reset()));
  return centre;
}

function openTarget(ctx: FeatureContext, item: NotificationItem): void {
  const target = notificationTarget(item);
  if (target?.kind === 'reports') ctx.openServerPage('/Reports');
  else if (target?.kind === 'my-reports') {
    storeConnectionsTab(ctx.local, 'reports');
    void ctx.popouts.openConnections();
  } else if (target?.kind === 'room') {
    // Only a room this user has in the list; another id only marks the entry read. The main
    // window shows the room itself, as a panel floating over the home screen.
    const channel = ctx.state.account.channels.find((c) => String(c.id) === target.channelId);
    if (channel) ctx.events.emit('openRoomInPage', channel.code);
  }
}
