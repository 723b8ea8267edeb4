// The server's room events as the room windows of this page take them: members, switches, staff,
// restrictions, header changes, favourites, typing, deleted rooms and the room parts of a history
// answer. A room pop-out also opens its room once the room list holds it, and leaves it on close.
import { routeMessageHistory } from '../messages/routing';
import { sameId } from '../net/records';
import type { ServerEvent, ServerHandler } from '../net/socket-events';
import { DisposableStore, type Disposer } from '../util/disposable';
import { membersOf } from './room-data';
import { renderTopicBar } from './room-header';
import type { RoomHeaderView } from './room-header-view';
import type { RoomRights } from './room-rights';
import type { RoomWindowContext } from './room-window-context';
import type { TypingLines } from './typing-line';
import { markOnce } from '../util/marks';

interface RoomEventParts {
  header: RoomHeaderView;
  rights: RoomRights;
  typing: TypingLines;
  /** Redraws the room's member list soon. */
  scheduleMembers(code: string): void;
  openRoom(code: string): void;
  leaveRoom(code: string): void;
}

export class RoomEvents {
  private popoutStarted = false;

  constructor(private readonly ctx: RoomWindowContext, private readonly parts: RoomEventParts) {}

  /** Every socket handler of the room windows, and a pop-out's close; the disposer removes them. */
  listen(): Disposer {
    const { ctx, parts } = this;
    const { socket, clock, state, doc, bridge, events } = ctx.deps;
    const { header, rights } = parts;
    const listeners = new DisposableStore();
    const on = <E extends ServerEvent>(event: E, handler: ServerHandler<E>): void => {
      listeners.add(socket.on(event, handler));
    };
    const shown = (code: string): boolean => state.account.rooms.has(code);
    const showMembers = (code: string, users: unknown): void => {
      if (!shown(code)) return;
      ctx.data.of(code).members = membersOf(users);
      parts.scheduleMembers(code);
    };
    on('room-modal-online-users', ({ channelCode, users }) => showMembers(channelCode, users));
    on('online-users', ({ channelCode, users }) => showMembers(channelCode, users));
    on('room:settings_updated', ({ channelCode: code, settings }) => {
      ctx.data.of(code).settings = { ...settings };
      rights.applyControls(code);
      const channel = ctx.channelOf(code);
      if (channel && settings.room_category !== undefined) {
        channel.room_category = settings.room_category;
        header.refresh(channel, code);
      }
    });
    on('room:sub_updated', (p) => {
      const channel = ctx.channelOf(p.channelCode);
      if (!channel) return;
      for (const field of ['owner_sub_color', 'owner_sub_tier', 'owner_crown_color', 'owner_crown_tier'] as const) {
        if (p[field] !== undefined) channel[field] = p[field];
      }
      header.refresh(channel, p.channelCode);
      events.emit('roomsChanged', state.account.channels);
    });
    on('channel-topic-changed', ({ code, topic }) => {
      if (code === undefined) return;
      const channel = ctx.channelOf(code);
      if (channel) channel.topic = topic;
      renderTopicBar(doc, code, topic);
    });
    on('channel-renamed', ({ code, name }) => {
      if (code === undefined || name === undefined) return;
      const channel = ctx.channelOf(code);
      if (channel) channel.name = name;
      const shown = ctx.el(code, 'room-float-name');
      if (shown && state.account.rooms.get(code)?.visible) shown.textContent = name || 'Room';
    });
    on('channel-avatar-changed', ({ code, avatar }) => header.setAvatar(code, typeof avatar === 'string' ? avatar : null));
    on('channel-deleted', (payload) => {
      const code = typeof payload === 'string' ? payload : (payload as { code?: unknown } | null)?.code;
      if (typeof code !== 'string' || code === '') return;
      if (state.account.rooms.get(code)?.visible || (ctx.isRoomPopout && state.windowCode === code)) parts.leaveRoom(code);
      state.account.channels = state.account.channels.filter((channel) => channel.code !== code);
      events.emit('friendsChanged');
    });
    for (const [event, on_] of [['room-favorited', true], ['room-unfavorited', false]] as const) {
      on(event, ({ channelId: id }) => {
        // After the channel list has taken the change.
        clock.setTimeout(() => {
          const channel = state.account.channels.find((entry) => sameId(entry.id, id));
          if (channel) header.showFavorite(channel.code, channel.isFavorite === true || (channel.isFavorite === undefined && on_), false);
        }, 0);
      });
    }
    on('room:enforcer-updated', (p) => {
      const data = ctx.data.of(p.channelCode);
      if (Array.isArray(p.enforcers)) data.enforcers = p.enforcers;
      if (Array.isArray(p.seniorEnforcers)) data.seniorEnforcers = p.seniorEnforcers;
      parts.scheduleMembers(p.channelCode);
      rights.updateStaffControls(p.channelCode);
    });
    for (const [event, disabled] of [['room:user_disabled', true], ['room:user_enabled', false]] as const) {
      on(event, ({ channelCode: code, userId }) => {
        const set = ctx.data.of(code).disabledUsers;
        for (const id of [...set]) if (sameId(id, userId)) set.delete(id);
        if (disabled && userId !== undefined) set.add(String(userId));
        if (sameId(userId, state.account.currentUser?.id)) rights.setDisabledOverlayFor(code);
      });
    }
    on('room:user-restriction-updated', (p) => {
      const code = p.channelCode;
      if (p.userId === undefined || p.userId === null) return;
      ctx.data.setRestriction(code, p.userId, String(p.type), p.disabled === true);
      parts.scheduleMembers(code);
      events.emit('voicePanelChanged', code);
      if (sameId(p.userId, state.account.currentUser?.id)) rights.applyControls(code);
    });
    on('user-typing', ({ channelCode, username }) => parts.typing.show(channelCode, username));
    on('message-history', (payload) => this.applyHistoryExtras(payload));
    if (ctx.isRoomPopout && state.windowCode) {
      const code = state.windowCode;
      on('channels-list', () => clock.setTimeout(() => this.startPopout(code), 0));
      listeners.add(bridge.onCloseRequested((event) => {
        event.preventDefault();
        parts.leaveRoom(code);
      }));
    }
    return () => listeners.dispose();
  }

  /** The room parts of a history answer: staff lists, switches and restrictions. */
  private applyHistoryExtras(payload: unknown): void {
    const { ctx, parts } = this;
    const { state } = ctx.deps;
    // The rooms without their awaited requests: the chat's handler takes the messages and the request they answer.
    const steps = routeMessageHistory(payload, {
      channels: state.account.channels,
      knownDmCodes: state.account.knownDmCodes,
      currentUserId: state.account.currentUser?.id,
      room: (code) => (state.account.rooms.has(code) ? {} : undefined),
      dm: () => undefined,
    });
    const touched = new Set<string>();
    for (const step of steps) {
      if (state.account.knownDmCodes.has(step.code)) continue;
      const data = ctx.data.of(step.code);
      if (step.kind === 'room-staff') {
        if (step.enforcers) data.enforcers = step.enforcers;
        if (step.seniorEnforcers) data.seniorEnforcers = step.seniorEnforcers;
      } else if (step.kind === 'room-settings') {
        data.settings = { ...(data.settings ?? {}), ...step.settings };
      } else if (step.kind === 'room-restrictions') {
        data.restrictions = new Map([...step.restrictions].map(([id, restriction]) => [String(id), restriction]));
      } else {
        continue;
      }
      touched.add(step.code);
    }
    for (const code of touched) {
      parts.rights.updateStaffControls(code);
      parts.rights.applyControls(code);
      parts.scheduleMembers(code);
    }
  }

  /** A room pop-out opens its room once the room list holds it. */
  private startPopout(code: string): void {
    if (this.popoutStarted) return;
    const channel = this.ctx.channelOf(code);
    if (!channel) return;
    this.popoutStarted = true;
    const { doc, bridge, state } = this.ctx.deps;
    const title = typeof channel.name === 'string' && channel.name !== '' ? channel.name : 'Room';
    doc.title = title;
    void bridge.windowQuery((win) => win.setTitle(title), undefined);
    state.popoutRendered = true;
    markOnce('frame');
    this.parts.openRoom(code);
  }
}
