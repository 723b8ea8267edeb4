// Opening pop-out windows: each opener finds the window by its label and brings it up, or creates
// it. The page does not wait for a new window to load; a window that fails to open is only logged.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { Bridge } from '../shell/bridge';
import type { BridgeWindow, WindowOptions } from '../shell/bridge-types';
import { isStaff } from '../session/permissions';
import { shownName, type Channel } from '../net/records';
import { ask, quietly } from '../shell/attention';
import { shellThemeOf } from '../chrome/window-theme';
import type { Clock } from '../util/clock';
import { BUS, type GiftTarget, type WindowBus } from '../shell/bus';
import {
  buzzQuery, DEFAULT_POPOUT_SIZE, extraQuery, FIXED_SIZES, gameSize, giftTitle, given, karaokeSize, musicSize,
  popoutLabel, popoutUrl, roomInviteLabel, SELF_CODE, streamLabel, TOOL_TITLES, withRoomName,
  type Buzz, type InviteMode, type PopoutSize, type ScreenSize, type ToolKind,
} from './kinds';

const LISTED_TRIES = 20;
const LISTED_RETRY_MS = 50;

interface LogTexts {
  failed: string;
  lookup: string;
}

const LOGS = {
  popout: { failed: 'popout window failed to open', lookup: 'popout window lookup failed' },
  roomInvite: { failed: 'room invitation popout window failed to open', lookup: 'room invitation popout window lookup failed' },
  services: { failed: 'services popout window failed to open', lookup: 'services popout lookup failed' },
  gift: { failed: 'gift popout window failed to open', lookup: 'gift popout lookup failed' },
  stream: { failed: 'stream popout window failed to open', lookup: 'stream popout window lookup failed' },
  call: { failed: 'call window failed to open', lookup: 'call window lookup failed' },
} satisfies Record<string, LogTexts>;

/** The gift retarget is repeated so that a gift window still starting up hears at least one. */
const GIFT_RETARGET_AT_MS = [0, 200, 500, 1000];
const GIFT_FOCUS_AFTER_MS = 40;

export const GIFT_LABEL = popoutLabel('gift', SELF_CODE);
const SERVICES_LABEL = popoutLabel('services', SELF_CODE);

interface PopoutDeps {
  bridge: Bridge;
  clock: Clock;
  state: WindowState;
  bus: WindowBus;
  events: Pick<WindowEvents, 'emit'>;
  /** The sender's whole-coin balance, handed to the gift window (0 while unknown). */
  spendableCoins(): number;
  /** The page's theme (the root's `data-theme`). */
  pageTheme(): string | null;
  /** The screen's available size. */
  screen(): ScreenSize;
  bringForward(win: BridgeWindow): void;
  /** The window flag `__liteMode`. */
  liteMode(): boolean;
}

interface RoomInvitation {
  mode?: unknown;
  id?: unknown;
  code?: unknown;
  channelId?: unknown;
  channelName?: unknown;
  inviterUsername?: unknown;
}

interface DmCallWindow {
  name?: string;
  avatar?: string;
  color?: string;
  /** This side starts the call. */
  start?: boolean;
  /** A ring brought it. */
  incoming?: boolean;
}

type Query = Array<[string, string | number | null | undefined]>;

const text = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

export class PopoutManager {
  constructor(private readonly deps: PopoutDeps) {}

  private options(url: string, title: string, size: PopoutSize): WindowOptions {
    return {
      url,
      title,
      width: size.width,
      height: size.height,
      minWidth: size.minWidth,
      minHeight: size.minHeight,
      decorations: false,
      transparent: true,
      shadow: false,
      resizable: true,
      center: true,
      theme: shellThemeOf(this.deps.pageTheme()),
      focus: true,
    };
  }

  private focusWindow(win: BridgeWindow): void {
    quietly(() => win.unminimize());
    quietly(() => win.show());
    quietly(() => win.setFocus());
  }

  /**
   * Finds the window by its label and hands it to `found`, or creates it. Resolves once the lookup
   * (and what `found` asks of the window) is done.
   */
  private async findOrCreate(label: string, log: LogTexts, found: (win: BridgeWindow) => unknown, create: () => WindowOptions,
    created?: (win: BridgeWindow) => void): Promise<void> {
    const { bridge } = this.deps;
    let win: BridgeWindow | null;
    try {
      win = await bridge.lookupWindow(label);
    } catch (err) {
      console.warn(`[popout] ${log.lookup}`, label, err);
      return;
    }
    if (win) {
      await found(win);
      return;
    }
    const handle = bridge.createWindow(label, create());
    if (!handle) {
      console.warn(`[popout] ${log.failed}`, label);
      return;
    }
    quietly(() => handle.once('created-error', (event) => void this.creationRefused(label, log, found, event?.payload)));
    created?.(handle);
  }

  /**
   * The shell takes a creation after the caller's code has run, and no longer from a window that
   * closed meanwhile: a caller that closes its own window next (the invitation pop-out opening
   * the room) waits until the new window is there, or a second has passed.
   */
  async untilListed(label: string): Promise<boolean> {
    for (let attempt = 0; attempt < LISTED_TRIES; attempt++) {
      if (await this.deps.bridge.lookupWindow(label).catch(() => null)) return true; // not yet: retry
      await new Promise<void>((resolve) => this.deps.clock.setTimeout(resolve, LISTED_RETRY_MS));
    }
    return false;
  }

  /**
   * Another window may create the same label between the lookup and the creation (every window of
   * the user hears "dm-opened"): the shell then refuses, and the window that is there counts as found.
   */
  private async creationRefused(label: string, log: LogTexts, found: (win: BridgeWindow) => unknown, reason: unknown): Promise<void> {
    const win = await this.deps.bridge.lookupWindow(label).catch(() => null); // warned below
    if (win) await found(win);
    else console.warn(`[popout] ${log.failed}`, label, reason);
  }

  /** `openPopout`: open-or-focus by label. */
  openPopout(kind: string, code: string, title: string | null, size: PopoutSize = DEFAULT_POPOUT_SIZE, focus = true,
    buzz: Buzz | null = null, extra = ''): Promise<void> {
    if (!this.deps.bridge.hasWebviews()) return Promise.resolve();
    const background = kind === 'dm' && !focus;
    return this.findOrCreate(popoutLabel(kind, code), LOGS.popout, async (win) => {
      if (focus) {
        this.focusWindow(win);
        return;
      }
      const visible = await ask(() => win.isVisible(), true);
      const minimized = await ask(() => win.isMinimized(), false);
      if (!visible && !minimized) quietly(() => win.show());
      if (kind === 'dm') this.deps.bringForward(win);
    }, () => {
      const options = this.options(popoutUrl(kind, code, buzzQuery(buzz) + extra), title || (kind === 'dm' ? 'Direct Message' : 'Room'), size);
      if (background) Object.assign(options, { alwaysOnTop: true, focus: false });
      else options.focus = focus;
      return options;
    }, background ? (win) => this.deps.bringForward(win) : undefined);
  }

  private roomName(code: string): string | null {
    const room = this.deps.state.account.channels.find((channel) => channel.code === code);
    return typeof room?.name === 'string' && room.name !== '' ? room.name : null;
  }

  openDmPopout(channel: Channel, focus = true, buzz: Buzz | null = null): Promise<void> {
    const title = shownName(channel.dm_target) || (typeof channel.name === 'string' && channel.name) || 'Direct Message';
    return this.openPopout('dm', channel.code, title, FIXED_SIZES.dm, focus, buzz);
  }

  /**
   * An invisible user who is not an administrator may not be in rooms. `untilListed`: resolves
   * once the shell has the window, for a caller that closes its own window next.
   */
  async openRoomWindow(channel: Channel, { untilListed = false } = {}): Promise<void> {
    const user = this.deps.state.account.currentUser;
    if (user && user.status === 'invisible' && user.isAdmin !== true) {
      this.deps.events.emit('roomAccessDenied', { kind: 'invisible', code: channel.code });
      return;
    }
    await this.openPopout('room', channel.code, typeof channel.name === 'string' && channel.name ? channel.name : 'Room', FIXED_SIZES.room);
    if (untilListed && this.deps.bridge.hasWebviews()) await this.untilListed(popoutLabel('room', channel.code));
  }

  /** A tool window without a code of its own. */
  openTool(kind: ToolKind): Promise<void> {
    if ((kind === 'subscriptions' || kind === 'auditlogs') && !isStaff(this.deps.state.account.currentUser)) return Promise.resolve();
    return this.openPopout(kind, SELF_CODE, TOOL_TITLES[kind], FIXED_SIZES[kind]);
  }

  openRoomsWindow = (): Promise<void> => this.openTool('rooms');
  openConnections = (): Promise<void> => this.openTool('connections');
  openAddFriend = (): Promise<void> => this.openTool('addfriend');
  openLeaderboard = (): Promise<void> => this.openTool('leaderboard');
  openWallet = (): Promise<void> => this.openTool('wallet');
  openSettings = (): Promise<void> => this.openTool('settings');
  openEditProfile = (): Promise<void> => this.openTool('editprofile');
  openMembers = (): Promise<void> => this.openTool('members');
  /** Staff only. */
  openSubscriptions = (): Promise<void> => this.openTool('subscriptions');
  openAuditLogs = (): Promise<void> => this.openTool('auditlogs');

  openProfile(userId: unknown, name?: string | null, color?: string | null, crown?: string | null, subTier?: string | null): Promise<void> {
    const query: Query = [['name', given(name)], ['color', given(color)], ['crown', given(crown)], ['subTier', given(subTier)]];
    return this.openPopout('profile', text(userId), name ? `${name}’s Profile` : 'Profile', FIXED_SIZES.profile, true, null, extraQuery(query));
  }

  openKaraokeWindow(roomCode: string): Promise<void> {
    return this.openPopout('karaoke', roomCode, withRoomName('Karaoke', this.roomName(roomCode)), karaokeSize(this.deps.screen()));
  }

  openMusicWindow(roomCode: string): Promise<void> {
    return this.openPopout('music', roomCode, withRoomName('Music', this.roomName(roomCode)), musicSize(this.deps.screen()));
  }

  openGameWindow(kind: 'ntt' | 'trivia', roomCode: string): Promise<void> {
    const base = kind === 'ntt' ? 'Name That Tune' : 'Trivia Bot';
    return this.openPopout(kind, roomCode, withRoomName(base, this.roomName(roomCode)), gameSize(this.deps.screen()));
  }

  openViewersWindow(roomCode: string): Promise<void> {
    return this.openPopout('viewers', roomCode, this.roomName(roomCode) ?? 'Viewers', FIXED_SIZES.viewers);
  }

  /**
   * The DM call window of a conversation (the call engine opens it): focused when open; a ringing
   * one is created on top and asks for attention.
   */
  openDmCallWindow(code: string, call: DmCallWindow = {}): Promise<void> {
    if (!this.deps.bridge.hasWebviews()) return Promise.resolve();
    const query: Query = [['name', call.name ?? ''], ['avatar', call.avatar ?? ''], ['color', call.color ?? ''], ['start', call.start ? 1 : undefined]];
    const title = call.name ? `Video call — ${call.name}` : 'Video call';
    return this.findOrCreate(popoutLabel('dmcall', code), LOGS.call, (win) => this.focusWindow(win), () => {
      const options = this.options(popoutUrl('dmcall', code, extraQuery(query)), title, FIXED_SIZES.dmcall);
      if (call.incoming) options.alwaysOnTop = true;
      return options;
    }, call.incoming ? (win) => this.deps.bringForward(win) : undefined);
  }

  /** The shop: focused and retargeted when open; in the page where there are no pop-outs. */
  openServices(roomCode?: string | null): Promise<void> {
    const code = roomCode ?? '';
    if (!this.deps.bridge.hasWebviews()) {
      this.deps.events.emit('openServicesInPage', code);
      return Promise.resolve();
    }
    return this.findOrCreate(SERVICES_LABEL, LOGS.services, (win) => {
      this.focusWindow(win);
      this.deps.bus.emit(BUS.servicesRetarget, { code });
    }, () => this.options(popoutUrl('services', SELF_CODE, extraQuery([['room', code]])), 'Services', FIXED_SIZES.services));
  }

  async servicesOpen(): Promise<boolean> {
    return (await this.deps.bridge.windowByLabel(SERVICES_LABEL)) !== null;
  }

  giftTarget(kind: string, userId?: unknown, name?: string | null, tier?: string | null, roomCode?: string | null): GiftTarget {
    return { kind, uid: text(userId), name: text(name), tier: text(tier), code: text(roomCode), bal: this.deps.spendableCoins() };
  }

  private giftOptions(target: GiftTarget): WindowOptions {
    const query: Query = [
      ['giftKind', target.kind], ['targetUserId', target.uid], ['name', target.name], ['tier', target.tier], ['room', target.code], ['bal', target.bal],
    ];
    return this.options(popoutUrl('gift', SELF_CODE, extraQuery(query)), giftTitle(target.kind), FIXED_SIZES.gift);
  }

  openGiftWindow(kind: string, userId?: unknown, name?: string | null, tier?: string | null, roomCode?: string | null): Promise<void> {
    const target = this.giftTarget(kind, userId, name, tier, roomCode);
    if (!this.deps.bridge.hasWebviews()) {
      this.deps.events.emit('openGiftInPage', target);
      return Promise.resolve();
    }
    const { clock, bus } = this.deps;
    return this.findOrCreate(GIFT_LABEL, LOGS.gift, (win) => {
      for (const at of GIFT_RETARGET_AT_MS) clock.setTimeout(() => bus.emit(BUS.giftRetarget, target), at);
      clock.setTimeout(() => this.focusWindow(win), GIFT_FOCUS_AFTER_MS);
    }, () => this.giftOptions(target));
  }

  /** Main window only: a hidden gift window made ahead, so that the first real gift opens at once. */
  prewarmGiftWindow(force = false): Promise<void> {
    const { state, bridge } = this.deps;
    if (state.isPopout || !bridge.hasWebviews() || (!force && this.deps.liteMode())) return Promise.resolve();
    return this.findOrCreate(GIFT_LABEL, LOGS.gift, () => undefined,
      () => ({ ...this.giftOptions(this.giftTarget('color')), visible: false, focus: false }));
  }

  openRoomInvite(invitation: RoomInvitation): Promise<void> {
    const mode = invitation.mode === 'invite' || invitation.mode === 'ping' ? (invitation.mode as InviteMode) : null;
    const key = mode === 'invite' ? invitation.id : mode === 'ping' ? invitation.code : null;
    if (!mode || key === undefined || key === null || key === '' || !this.deps.bridge.hasWebviews()) return Promise.resolve();
    const query: Query = [['mode', mode], ['channelName', text(invitation.channelName)], ['inviterUsername', text(invitation.inviterUsername)]];
    if (mode === 'invite') query.push(['invitationId', text(invitation.id)], ['channelId', text(invitation.channelId)]);
    return this.findOrCreate(roomInviteLabel(mode, key), LOGS.roomInvite, (win) => this.focusWindow(win), () => ({
      ...this.options(popoutUrl('roominvite', text(key), extraQuery(query)), 'Room Invitation', FIXED_SIZES.roominvite),
      resizable: false,
      maximizable: false,
    }));
  }

  /** A camera or screen window of one streaming user in a room; the shell decides its focus. */
  openStreamWindow(kind: 'cam' | 'screen', roomCode: string, userId: unknown, title?: string | null, name?: string | null,
    color?: string | null): Promise<void> {
    if (!this.deps.bridge.hasWebviews()) return Promise.resolve();
    const query: Query = [['targetUserId', text(userId)], ['title', title ?? '']];
    if (name && color) query.push(['name', name], ['color', color]);
    return this.findOrCreate(streamLabel(kind, roomCode, userId), LOGS.stream, (win) => this.focusWindow(win), () => {
      const options: WindowOptions = {
        ...this.options(popoutUrl(kind, roomCode, extraQuery(query)), title || (kind === 'cam' ? 'Camera' : 'Screen share'), FIXED_SIZES[kind]),
        maximizable: false,
      };
      delete options.focus;
      return options;
    });
  }
}
