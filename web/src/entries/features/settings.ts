// The Settings window: the user's own sections and the administrators' server settings.
import type { NotificationCentre } from '../../notifications/centre';
import type { Gifts } from '../../gifts/gifts';
import type { Roles } from '../../roles/roles';
import { setUpSettings, type BadgeEntry } from '../../settings/settings';
import { BUS } from '../../shell/bus';
import { tierBadge } from '../../tiers/catalog';
import type { Tiers } from '../../tiers/tiers';
import { fetchVersionInfo } from '../../update/version-info';
import type { FeatureContext } from './context';
import { staffWindowOpener } from './staff';
import { appearanceParts } from './theme';

export function wireSettings(ctx: FeatureContext, roles: Roles, tiers: Tiers, notifications: NotificationCentre, gifts: Gifts): void {
  const { realtime, state } = ctx;
  ctx.teardown.add(setUpSettings({
    doc: ctx.doc,
    clock: ctx.clock,
    state,
    events: ctx.events,
    windowAction: ctx.windowAction,
    setWindowTitle: ctx.setWindowTitle,
    openSettingsWindow: () => void ctx.popouts.openSettings(),
    appearance: appearanceParts(ctx),
    user: {
      local: ctx.local,
      api: ctx.api,
      socket: ctx.socket,
      notice: ctx.notice,
      copyText: ctx.copyText,
      updateUser: ctx.currentUser.update,
      takeToken(token) {
        ctx.store.setToken(token);
        realtime.setToken(token);
        if (state.account.currentUser) ctx.bus.emit(BUS.sessionSync, { token, user: state.account.currentUser });
      },
      rewrapKeyBackup: (oldPassword, newPassword) => ctx.e2e.rewrapBackup(oldPassword, newPassword),
      appVersion: ctx.appVersion,
      fetchLatest: () => fetchVersionInfo((input, init) => fetch(input, init), state.serverUrl, state.clientPlatform),
      showUpdateAvailable: ctx.showUpdateAvailable,
      async clearCachesAndReload() {
        const caches = ctx.doc.defaultView?.caches;
        if (caches) for (const key of await caches.keys()) await caches.delete(key);
        ctx.doc.defaultView?.location.reload();
      },
      perfTier: ctx.perfTier,
      playSound: (event, volumeKey) => notifications.playNotificationSound(event, volumeKey),
      openEditProfile: () => void ctx.popouts.openEditProfile(),
      deleteAccount: ctx.deleteAccount,
      badges() {
        const catalog = tiers.catalog();
        if (!catalog.badge.length) return null;
        const scale = (catalog as { badgeScale?: unknown }).badgeScale;
        return new Map(catalog.badge.flatMap((entry): Array<[string, BadgeEntry]> => {
          if (entry.id === null || entry.id === undefined || entry.id === '') return [];
          const id = String(entry.id);
          const name = typeof entry.name === 'string' && entry.name ? entry.name : id;
          return [[id, { id, name, mark: tierBadge(ctx.doc, state.serverUrl, entry.badge, entry.badgeScale ?? scale) }]];
        }));
      },
      loadCatalog: () => tiers.loadCatalog(),
    },
    admin: {
      api: ctx.api,
      socket: ctx.socket,
      notice: ctx.notice,
      dialog: ctx.dialog,
      copyText: ctx.copyText,
      openServerPage: ctx.openServerPage,
      openStaffWindow: staffWindowOpener(ctx),
      openMembersWindow: () => void ctx.popouts.openMembers(),
      rolesSection: () => roles.section(),
      confirm: async (text) => (await ctx.dialog({ title: 'Confirm', text, okLabel: 'OK' })) !== null,
      previewMicGift: (payload, host, localIcon) => gifts.previewMicGift(payload, host, localIcon),
    },
  }));
}
