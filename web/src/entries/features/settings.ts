// The Settings window, with the administrators' server settings.
import type { OutgoingEvent } from '../../net/socket-events';
import { setUpSettings } from '../../settings/settings';
import type { Roles } from '../../roles/roles';
import type { FeatureContext } from './context';
import { staffWindowOpener } from './staff';
import { appearanceSection } from './theme';

export function wireSettings(ctx: FeatureContext, roles: Roles): void {
  const { realtime } = ctx;
  ctx.teardown.add(setUpSettings({
    doc: ctx.doc,
    clock: ctx.clock,
    state: ctx.state,
    events: ctx.events,
    windowAction: ctx.windowAction,
    setWindowTitle: ctx.setWindowTitle,
    openSettingsWindow: () => void ctx.popouts.openSettings(),
    sections: [appearanceSection(ctx)],
    admin: {
      api: ctx.api,
      addSocketHandler: (event, handler) => realtime.addSocketHandler(event, handler),
      emit: (...event: OutgoingEvent) => realtime.emit(...event),
      emitAck: (event, payload, timeoutMs) => realtime.emitAck(event, payload, timeoutMs),
      notice: ctx.notice,
      dialog: ctx.dialog,
      copyText: ctx.copyText,
      openServerPage: ctx.openServerPage,
      openStaffWindow: staffWindowOpener(ctx),
      rolesSection: () => roles.section(),
      confirm: async (text) => (await ctx.dialog({ title: 'Confirm', text, okLabel: 'OK' })) !== null,
    },
  }));
}
