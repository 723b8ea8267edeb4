// Room voice in a window: each shown room's voice session (`voiceByRoom`), joining and leaving
// it, the rosters the server keeps current for every room, and the room window's voice panel.
// A reconnect always replaces a room's session with a new one on the new socket, so one room
// never has two.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import { sameId, switchOn } from '../net/records';
import type { SocketCatchUp, SocketPort } from '../net/socket-port';
import { apiRequest, type RestContext } from '../net/rest';
import { RoomSocket } from '../net/room-socket';
import type { Clock } from '../util/clock';
import { delay } from '../util/clock';
import { DisposableStore, type Disposer } from '../util/disposable';
import { IceServerCache } from './ice-servers';
import type { VoiceSessions } from './reconnect';
import { RoomVoice } from './room-voice';
import { DeviceSettings } from './device-settings';
import { VoicePanel, type OwnerBadgeSource } from './voice-panel';
import { StreamControls, type StreamControlsDeps } from './stream-controls';
import { nextLastOwner, queueStampTaken, type HandEntry, type VoiceRoster, VOICE_ICE_POLICY } from './voice-rules';

export { FALLBACK_ICE_SERVERS, IceServerCache } from './ice-servers';
export { displayCapture } from './display-capture';
export { deviceOptions } from './device-settings';
export { keepVoiceAcrossReconnects, noVoiceSessions, type VoiceSessions } from './reconnect';

const REFRESH_REJOIN_MS = 300;


/** The room's voice as the member list reads it. */
export interface VoiceListView {
  queue: HandEntry[];
  micOwnerId: unknown;
  lastMicOwner: unknown;
  handLoweredAt: Map<string, number>;
  camUsers: Set<string>;
}

export interface VoiceSetup {
  doc: Document;
  clock: Clock;
  state: WindowState;
  /** The window's socket; each voice session takes its room's view of it. A reconnect drops stale sessions. */
  socket: SocketPort & Pick<SocketCatchUp, 'onConnect'>;
  events: WindowEvents;
  local: Storage | null;
  rest: RestContext;
  media?: () => MediaDevices | null;
  createAudioContext?: () => AudioContext | null;
  createConnection?: (config: RTCConfiguration) => RTCPeerConnection;
  /** The windows, bus and rules the room's cameras and screens use; none: they stay local. */
  streams?: StreamLinks;
  /** Draws the mic owner's crown and badge in the voice panel. */
  badges?: OwnerBadgeSource;
}

export type StreamLinks = Pick<StreamControlsDeps, 'bus' | 'openStreamWindow' | 'openViewersWindow' | 'closeWindow' | 'notice'
  | 'focusRoomWindow' | 'aroundPicker' | 'mayShareScreen'>;

const NO_BUS = { emit: () => undefined, listen: () => () => undefined };

function localStreamLinks(): StreamLinks {
  const nothing = (): void => undefined;
  return {
    bus: NO_BUS, openStreamWindow: nothing, openViewersWindow: nothing, closeWindow: nothing, notice: nothing,
    focusRoomWindow: nothing, aroundPicker: (run) => run(), mayShareScreen: () => false,
  };
}

export class RoomVoices {
  readonly voiceByRoom = new Map<string, RoomVoice>();
  private readonly joining = new Map<string, Promise<boolean>>();
  /** Bumped by every leave, so a join that was under way when its room left drops itself. */
  private readonly leaves = new Map<string, number>();
  readonly rosters = new Map<string, VoiceRoster>();
  private readonly lastMicOwner = new Map<string, unknown>();
  private readonly queueStamp = new Map<string, number>();
  private readonly handLoweredAt = new Map<string, Map<string, number>>();
  /** Why a room's last join failed (the capture's error), kept until a join succeeds. */
  private readonly joinFailures = new Map<string, unknown>();
  private readonly ice: IceServerCache;
  readonly panel: VoicePanel;
  readonly settings: DeviceSettings;
  readonly streams: StreamControls;

  constructor(private readonly setup: VoiceSetup) {
    this.ice = new IceServerCache({
      clock: setup.clock,
      hasToken: () => Boolean(setup.rest.token()),
      // The relay credential must not be left in the profile's web cache.
      get: () => apiRequest(setup.rest, 'GET', '/api/ice-servers', { cache: 'no-store' }),
    }, VOICE_ICE_POLICY);
    this.settings = new DeviceSettings({
      doc: setup.doc,
      local: setup.local,
      media: () => this.media(),
      voice: (code) => this.activeVoice(code),
    });
    this.streams = new StreamControls({
      ...(setup.streams ?? localStreamLinks()),
      doc: setup.doc,
      currentUser: () => setup.state.account.currentUser,
      voice: (code) => this.activeVoice(code),
      voices: () => this.voiceByRoom,
      roster: (code) => this.rosters.get(code) ?? null,
      addSocketHandler: setup.socket.on,
      rosterChanged: (code) => setup.events.emit('voiceRosterChanged', code),
    });
    this.panel = new VoicePanel({
      doc: setup.doc,
      clock: setup.clock,
      local: setup.local,
      roster: (code) => this.rosters.get(code) ?? null,
      voice: (code) => this.activeVoice(code),
      voices: () => this.voiceByRoom,
      channel: (code) => setup.state.account.channels.find((c) => c.code === code) ?? null,
      currentUser: () => setup.state.account.currentUser,
      lowerHandOnMain: (code) => setup.socket.emit('lower-hand', { code }),
      refreshVoice: (code) => void this.refreshVoice(code),
      openMicGift: (code, userId, name) => setup.events.emit('openMicGift', { code, userId, name }),
      joinFailure: (code) => this.joinFailures.get(code) ?? null,
      settings: this.settings,
      badges: setup.badges,
    });
  }

  private media(): MediaDevices | null {
    return this.setup.media?.() ?? (typeof navigator !== 'undefined' ? navigator.mediaDevices ?? null : null);
  }

  /** `activeVoice`: the room's session while it is in voice. */
  activeVoice(code: string): RoomVoice | null {
    const voice = this.voiceByRoom.get(code);
    return voice?.inVoice ? voice : null;
  }

  /** `joinVoice`: a second call while a join is in flight shares it. */
  joinVoice(code: string): Promise<boolean> {
    if (this.voiceByRoom.get(code)?.inVoice) return Promise.resolve(true);
    const inFlight = this.joining.get(code);
    if (inFlight) return inFlight;
    const { socket } = this.setup;
    if (!socket.connected()) return Promise.resolve(false);
    const started = this.startJoin(code, new RoomSocket(socket, code)).finally(() => this.joining.delete(code));
    this.joining.set(code, started);
    return started;
  }

  private async startJoin(code: string, socket: RoomSocket): Promise<boolean> {
    const { setup } = this;
    const leaves = this.leaves.get(code) ?? 0;
    this.voiceByRoom.get(code)?.dispose();
    this.voiceByRoom.delete(code);
    const voice = new RoomVoice({
      socket,
      clock: setup.clock,
      doc: setup.doc,
      storage: setup.local,
      ice: this.ice,
      media: () => this.media(),
      createAudioContext: setup.createAudioContext ?? (() => (typeof AudioContext === 'function' ? new AudioContext() : null)),
      createConnection: setup.createConnection ?? ((config) => new RTCPeerConnection(config)),
    });
    voice.localUserId = setup.state.account.currentUser?.id ?? null;
    voice.onMicOwnerChanged = () => {
      this.panel.render(code);
      this.panel.ownerChanged(code);
    };
    voice.onRequestsChanged = () => this.panel.render(code);
    voice.onTalkingChange = (userId, talking) => this.panel.talking(code, userId === 'self' ? setup.state.account.currentUser?.id : userId, talking);
    this.streams.attach(code, voice);
    const joined = await voice.join(code);
    const room = setup.state.account.rooms.get(code);
    if (!joined || !room || (this.leaves.get(code) ?? 0) !== leaves) {
      // Its room left meanwhile: the server heard "voice-join", so it hears "voice-leave".
      if (joined) voice.leave({});
      else this.joinFailures.set(code, voice.joinError);
      voice.dispose();
      this.panel.render(code);
      return false;
    }
    this.joinFailures.delete(code);
    this.voiceByRoom.set(code, voice);
    room.inVoice = true;
    room.voiceWaitingReconnect = false;
    this.panel.startMeters();
    this.panel.render(code);
    setup.socket.emit('request-voice-users', { code });
    setup.socket.emit('request-online-users', { code });
    return true;
  }

  /**
   * `leaveVoice`. A silent leave of a session in voice (the connection was lost) marks the room
   * to rejoin on the next connect; the session itself always goes, with its room socket.
   */
  leaveVoice(code: string, { silent = false, keepHand = false }: { silent?: boolean; keepHand?: boolean } = {}): void {
    const voice = this.voiceByRoom.get(code);
    const room = this.setup.state.account.rooms.get(code);
    this.leaves.set(code, (this.leaves.get(code) ?? 0) + 1);
    if (voice) {
      const wasIn = voice.inVoice;
      if (wasIn) voice.leave({ silent, keepHand });
      voice.dispose();
      this.voiceByRoom.delete(code);
      if (room && silent && wasIn) room.voiceWaitingReconnect = true;
    }
    if (room) room.inVoice = false;
    this.streams.left(code);
    this.streams.updateStreamButtons(code);
    this.panel.closeSettingsOf(code);
    this.panel.render(code);
    if (!this.voiceByRoom.size) this.panel.stopMeters();
  }

  /** `refreshVoice`: leave keeping a raised hand, rejoin, and raise it again. */
  async refreshVoice(code: string): Promise<void> {
    const raised = this.voiceByRoom.get(code)?.isHandRaised === true;
    this.leaveVoice(code, { keepHand: raised });
    const channel = this.setup.state.account.channels.find((c) => c.code === code);
    if (channel && !switchOn(channel.voice_enabled)) return;
    await delay(this.setup.clock, REFRESH_REJOIN_MS);
    await this.joinVoice(code);
    const voice = this.activeVoice(code);
    if (raised && voice && !voice.isHandRaised) voice.raiseHand();
  }

  /** The room's voice for the member list. */
  listView(code: string): VoiceListView {
    const roster = this.rosters.get(code);
    return {
      queue: roster?.queue ?? [],
      micOwnerId: roster?.micOwnerId ?? null,
      lastMicOwner: this.lastMicOwner.get(code) ?? null,
      handLoweredAt: this.handLoweredAt.get(code) ?? new Map(),
      camUsers: roster?.camUsers ?? new Set(),
    };
  }

  holdsMic(code: string): boolean {
    return this.activeVoice(code)?.isMicOwner() === true;
  }

  /** The sessions that the reconnect logic drives. */
  sessions(): VoiceSessions {
    return {
      rejoin: (code) => this.joinVoice(code),
      rejoined: (code) => this.panel.render(code),
      joinSilently: (code) => void this.joinVoice(code),
    };
  }

  private ownerChange(code: string, newOwner: number | null): void {
    const old = this.rosters.get(code)?.micOwnerId ?? null;
    this.lastMicOwner.set(code, nextLastOwner(old, newOwner, this.lastMicOwner.get(code) ?? null));
    const me = this.setup.state.account.currentUser?.id;
    const voice = this.voiceByRoom.get(code);
    voice?.requests.serverOwner(newOwner);
    if (voice && old !== null && sameId(old, me) && !sameId(newOwner, me)) {
      voice.isHandRaised = false;
      voice.jumpUsers.delete(Number(me));
    }
  }

  private redraw(code: string): void {
    if (!this.setup.state.account.rooms.get(code)) return;
    this.panel.render(code);
    this.setup.events.emit('voiceRosterChanged', code);
  }

  /** The page-wide roster events and the window events voice takes part in. */
  listen(): Disposer {
    const { socket, events } = this.setup;
    const store = new DisposableStore();
    store.add(socket.on('voice-users-update', ({ channelCode: code, micOwnerId: owner, raisedHandQueue, timestamp, users }) => {
      this.ownerChange(code, owner);
      const old = this.rosters.get(code);
      let queue: HandEntry[] = old?.queue ?? [];
      if (raisedHandQueue && queueStampTaken(timestamp, this.queueStamp.get(code) ?? null, true)) {
        queue = raisedHandQueue;
        if (timestamp !== undefined) this.queueStamp.set(code, timestamp);
      }
      const camUsers = new Set([...(old?.camUsers ?? [])].filter((id) => users.some((u) => sameId(u.id, id))));
      this.rosters.set(code, { users, micOwnerId: owner, queue, camUsers });
      this.redraw(code);
    }));
    store.add(socket.on('mic-owner-update', ({ channelCode: code, micOwnerId: owner }) => {
      const roster = this.rosters.get(code);
      if (!roster) return;
      this.ownerChange(code, owner);
      roster.micOwnerId = owner;
      this.redraw(code);
    }));
    for (const event of ['mic-locked', 'mic-unlocked'] as const) {
      store.add(socket.on(event, () => {
        for (const code of this.voiceByRoom.keys()) this.panel.render(code);
      }));
    }
    store.add(socket.on('raised-hands-update', ({ channelCode: code, timestamp: stamp, queue }) => {
      if (!code || !this.setup.state.account.rooms.get(code)?.visible) return;
      if (stamp === undefined || !queueStampTaken(stamp, this.queueStamp.get(code) ?? null, false)) return;
      this.queueStamp.set(code, stamp);
      const roster = this.rosters.get(code) ?? { users: [], micOwnerId: null, queue: [], camUsers: new Set<string>() };
      const lowered = this.handLoweredAt.get(code) ?? new Map<string, number>();
      for (const entry of roster.queue) {
        if (!queue.some((e) => sameId(e.userId, entry.userId))) lowered.set(String(entry.userId), this.setup.clock.now());
      }
      this.handLoweredAt.set(code, lowered);
      roster.queue = queue;
      this.rosters.set(code, roster);
      this.redraw(code);
    }));
    // The server forgets a socket's voice when it disconnects, even for a moment: a session that
    // is still in voice after a reconnect is stale. It goes, and the room waits to rejoin once.
    store.add(socket.onConnect((first) => {
      if (first) return;
      for (const [code, voice] of [...this.voiceByRoom]) if (voice.inVoice) this.leaveVoice(code, { silent: true });
    }));
    store.add(events.on('leaveVoice', ({ code, silent }) => this.leaveVoice(code, { silent })));
    // The owner's crown and badge are drawn from the catalogue.
    store.add(events.on('catalogChanged', () => {
      for (const code of this.rosters.keys()) this.panel.render(code);
    }));
    store.add(events.on('voicePanelChanged', (code) => {
      this.panel.render(code);
      this.streams.enforceSharingRule(code);
    }));
    store.add(events.on('signedOut', () => {
      for (const code of [...this.voiceByRoom.keys()]) this.leaveVoice(code, { silent: true });
      this.rosters.clear();
      this.lastMicOwner.clear();
      this.queueStamp.clear();
      this.handLoweredAt.clear();
      this.panel.signedOut();
    }));
    store.add(this.panel.listen());
    store.add(this.streams.listen());
    return () => {
      store.dispose();
      for (const voice of this.voiceByRoom.values()) voice.dispose();
      this.voiceByRoom.clear();
    };
  }
}

/** Sets up room voice for a window. */
export function setUpVoice(setup: VoiceSetup): { voices: RoomVoices; dispose: Disposer } {
  const voices = new RoomVoices(setup);
  if (__VELMORIN_TEST_HOOKS__) window.__velmorinVoice = voices;
  return { voices, dispose: voices.listen() };
}
