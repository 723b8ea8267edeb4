// The room staff's tools in a page: Room Options, the topic dialog, the greeter editor, the
// shortcuts window, the invite popup, and the invitations received. Each tool checks the user's
// rights again before it opens; the menus ask the same rules.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { SocketPort } from '../net/socket-port';
import { sameId, type Channel } from '../net/records';
import type { ApiResult, RequestOptions } from '../net/rest';
import { channelList } from '../session/session';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import type { RenameAllowance, Upload } from './options/options-deps';
import { RoomOptionsWindow } from './options/options-window';
import { openGreeterEditor } from './owner/greeter-editor';
import type { GreeterConfig } from './owner/greeter-rules';
import { saveGreeterSettings } from './owner/greeter-save';
import { readInvitation, responseNotice } from './owner/invitation-rules';
import { renderRoomInvitation } from './owner/invitation-view';
import { openInvitePopup } from './owner/invite-popup';
import { ownerToolRights } from './owner/owner-rights';
import { openShortcuts } from './owner/shortcuts';
import { openSetTopic } from './owner/topic-dialog';
import type { RoomWindows } from './room-windows';

export interface OwnerToolsSetup {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  /** The window's socket. */
  socket: SocketPort;
  windows: RoomWindows;
  api<T = unknown>(method: string, path: string, options?: RequestOptions): Promise<ApiResult<T>>;
  notice(message: string, kind: NoticeKind): void;
  openRoomInvite(invitation: Record<string, unknown>): void;
  /** Opens the room's window; resolves once the shell has it, so the invitation may close then. */
  openRoomWindow(channel: Channel): Promise<void>;
  setWindowTitle(title: string): void;
  closeWindow(): void;
  /** The user's room subscription as it allows renaming; none until the tiers tell. */
  renameAllowance?(code: string): RenameAllowance | null;
  /** Shows or hides the room emoji picker in the given element. */
  toggleEmoji?(picker: HTMLElement, insert: (text: string) => void, anchor?: HTMLElement): void;
}

export interface OwnerTools {
  openRoomOptions(code: string): void;
  openInvite(code: string): void;
  openTopicDialog(code: string): void;
  openGreeter(code: string): void;
  openShortcuts(): void;
  dispose: Disposer;
}

const uploaded = (result: ApiResult<{ url?: unknown }>, fallback: string): Upload => {
  const url = result.data?.url;
  return result.ok && typeof url === 'string' && url !== '' ? { url } : { error: result.error ?? fallback };
};

export function setUpOwnerTools(setup: OwnerToolsSetup): OwnerTools {
  const { doc, clock, state, socket, windows } = setup;
  const channelOf = (code: string): Channel | null => state.account.channels.find((channel) => channel.code === code) ?? null;
  const { connected } = socket;
  const emit = (event: string, payload: Record<string, unknown>): void => {
    (socket.emit as (event: string, payload: unknown) => void)(event, payload);
  };
  const imageUrl = (url: unknown): string | null => absoluteUrl(state.serverUrl, url);
  const rights = (code: string) => {
    const roles = windows.rolesOf(code);
    return { ...ownerToolRights(roles, state.account.currentUser), creator: roles.creator };
  };

  const options = new RoomOptionsWindow({
    doc,
    clock,
    channel: channelOf,
    settings: (code) => windows.data.of(code).settings,
    rights,
    renameAllowance: (code) => setup.renameAllowance?.(code) ?? null,
    emit,
    imageUrl,
    uploadAvatar: async (code, file, name) => {
      const form = new FormData();
      form.append('avatar', file, name);
      return uploaded(await setup.api<{ url?: unknown }>('POST', `/api/upload-room-avatar?channelCode=${encodeURIComponent(code)}`, { form }), 'Upload failed');
    },
    removeAvatar: async (code) => {
      const result = await setup.api('POST', '/api/remove-room-avatar', { body: { channelCode: code } });
      return result.ok ? null : { error: result.error ?? 'Failed to remove avatar' };
    },
    setRoomAvatar: (code, url) => windows.setRoomAvatar(code, url),
    applyDisabled: (code, ids) => windows.applyDisabledUsers(code, ids),
    applySettings: (code, settings) => windows.applyRoomSettings(code, settings),
  });

  const saveGreeter = (channelId: unknown, enabled: boolean, config: GreeterConfig): Promise<string | null> => saveGreeterSettings({
    clock,
    connected,
    emit,
    onUpdate: (handler) => socket.on('channel-greeter-settings-updated', handler),
  }, channelId, enabled, config);

  const store = new DisposableStore();
  store.add(socket.on('room-options-data', (payload) => options.applyData(payload)));
  store.add(socket.on('room-logs-data', (payload) => options.applyLogs(payload)));
  // Another manager's save redraws an open Settings tab; what this user changed and has not saved stays.
  store.add(socket.on('room:settings_updated', ({ channelCode, settings }) => options.applyData({ channelCode, settings })));
  // A disable or re-enable that carries the room's new list redraws an open Disabled tab.
  for (const event of ['room:user_disabled', 'room:user_enabled'] as const) {
    store.add(socket.on(event, ({ channelCode, disabledList }) => {
      if (disabledList) options.applyData({ channelCode, disabled: disabledList });
    }));
  }
  store.add(socket.on('channel-greeter-settings-updated', (update) => {
    const channel = state.account.channels.find((entry) => sameId(entry.id, update.channelId));
    if (!channel) return;
    channel.greeter_enabled = update.greeter_enabled === true;
    channel.greeter_config = update.greeter_config ? JSON.stringify(update.greeter_config) : null;
  }));
  store.add(socket.on('room-invitation-response', (payload) => {
    const shown = responseNotice(payload);
    setup.notice(shown.text, shown.kind);
  }));
  if (!state.isPopout) {
    store.add(socket.on('room-invitation', ({ id, channelId, channelName, inviterUsername }) => {
      setup.openRoomInvite({ mode: 'invite', id, channelId, channelName, inviterUsername });
    }));
    store.add(socket.on('room-invite-received', ({ channelCode, channelName, inviterUsername }) => {
      setup.openRoomInvite({ mode: 'ping', code: channelCode, channelName, inviterUsername });
    }));
  }
  if (state.isToolWindow && state.windowKind === 'roominvite') {
    store.add(setup.events.on('toolWindowShown', (kind) => {
      if (kind !== 'roominvite') return;
      const invitation = readInvitation(new URLSearchParams(doc.defaultView?.location.search ?? ''));
      if (!invitation) return;
      // The room list comes first: "Join Room" on a ping opens a room the user is in already.
      void setup.api('GET', '/api/channels').then((result) => {
        if (result.ok) state.account.channels = channelList(result.data);
        renderRoomInvitation({
          doc,
          clock,
          connected,
          respond: (invitationId, accept) => emit('respond-room-invitation', { invitationId, accept }),
          join: (code) => emit('join-channel', { code }),
          nextRoomList: (then) => {
            const stop = socket.on('channels-list', () => {
              stop();
              // After the room list has taken the new list.
              clock.setTimeout(then, 0);
            });
          },
          channels: () => state.account.channels,
          isMember: (code) => channelOf(code)?.is_member !== false,
          openRoom: (channel) => setup.openRoomWindow(channel).catch(() => undefined), // pop-outs warn of a failed open
          setTitle: (title) => setup.setWindowTitle(title),
          closeWindow: () => setup.closeWindow(),
        }, invitation);
      });
    }));
  }

  return {
    openRoomOptions(code) {
      if (rights(code).roomOptions) options.open(code);
    },
    openInvite(code) {
      const anchor = windows.anchorOf(code, 'room-float-tb-invite');
      if (anchor) openInvitePopup({ doc, friends: () => state.account.friends, onlineIds: () => state.account.onlineIds, imageUrl, invite: (targetUserId, channelCode) => emit('room-invite-friend', { targetUserId, channelCode }) }, code, anchor);
    },
    openTopicDialog(code) {
      if (!rights(code).setTopic) return;
      openSetTopic({ doc, topic: (c) => String(channelOf(c)?.topic ?? ''), connected, send: (c, topic) => emit('set-channel-topic', { code: c, topic }) }, code);
    },
    openGreeter(code) {
      if (!rights(code).greeter) return;
      openGreeterEditor({
        doc,
        channel: channelOf,
        user: () => state.account.currentUser,
        save: saveGreeter,
        imageUrl,
        toggleEmoji: setup.toggleEmoji,
        uploadImage: async (file) => {
          const form = new FormData();
          form.append('image', file, file.name);
          return uploaded(await setup.api<{ url?: unknown }>('POST', '/api/upload', { form }), 'Upload failed');
        },
      }, code);
    },
    openShortcuts: () => openShortcuts(doc),
    dispose: () => store.dispose(),
  };
}
