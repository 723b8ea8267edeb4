// The window's notification centre: the bell and its panel, the server's notifications and their
// sounds. The connect request's answer fills the list.
import { NotificationCentre } from '../../notifications/centre';
import { SoundEngine } from '../../notifications/sounds';
import type { FeatureContext } from './context';

export function wireNotifications(ctx: FeatureContext): NotificationCentre {
  const { doc, realtime, clock } = ctx;
  const centre = new NotificationCentre({
    doc,
    now: () => clock.now(),
    settings: ctx.local,
    sounds: new SoundEngine(() => {
      const Audio = doc.defaultView?.AudioContext;
      return Audio ? new Audio() : null;
    }),
    addSocketHandler: (event, handler) => realtime.addSocketHandler(event, handler),
    send: (outgoing) => {
      if (outgoing.event === 'mark-notification-read' || outgoing.event === 'delete-notification') realtime.emit(outgoing.event, { id: outgoing.id });
      else realtime.emit(outgoing.event);
    },
    fetch: () => realtime.emitAck('get-notifications', { limit: 50, includeRead: true }).catch(() => null),
    // Entries open nothing yet beyond being read.
    open: () => undefined,
  });
  ctx.teardown.add(centre.listen());
  ctx.teardown.add(ctx.events.on('signedOut', () => centre.list.reset()));
  return centre;
}
