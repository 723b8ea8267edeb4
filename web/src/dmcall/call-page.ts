// The page's side of DM calls: the engine's options as this window supplies them, the bus bridge
// between the call window and the other windows, opening and closing the call window, call notes
// in DM windows, and the "Video calls" switch of the main window.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import { dropDmEmptyState } from '../dms/dms';
import { relationshipOf } from '../friends/friends-data';
import { sameId, shownName, type User } from '../net/records';
import { popoutLabel } from '../popout/kinds';
import type { Bridge } from '../shell/bridge';
import type { BridgeWindow } from '../shell/bridge-types';
import { BUS, type WindowBus } from '../shell/bus';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import { nameColorOf } from '../util/colors';
import { DisposableStore, type Disposer } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import type { BlurAssets } from './blur-pipe';
import type { DmCall } from './call-engine';
import type { Avatar, CallSocket, DmCallOptions, OpenCallOptions } from './call-record';
import { withoutEmoji, type CallCommand } from './call-rules';
import { CallPrefSync } from './call-pref-rules';
import { MissedCalls, RingBursts } from './ring-rules';

export type DmCallClass = new (options: DmCallOptions) => DmCall;

/** The server does not confirm a change of the switch within this time: it rolls back. */
export const CALL_PREF_CONFIRM_MS = 8_000;
const HEX_COLOR = /^#[0-9a-fA-F]{3,8}$/;

export interface DmCallPageDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  bus: WindowBus;
  bridge: Bridge;
  /** The session token of this window. */
  token(): string | null;
  /** The window's socket port, which the engine signals through. */
  socket: CallSocket;
  openCallWindow(code: string, call: { name: string; avatar: string; color: string; start?: boolean; incoming?: boolean }): Promise<void>;
  bringForward(): void;
  notice(message: string, kind: NoticeKind): void;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  blurAssets: BlurAssets | null;
}

export interface DmCallPage {
  engine: DmCall | null;
  dispose: Disposer;
}

function quiet(run: () => unknown): void {
  // A window call the shell lacks or refuses changes nothing the user needs.
  try {
    Promise.resolve(run()).catch(() => undefined);
  } catch {
    // Missing, as above.
  }
}

export function setUpDmCallPage(deps: DmCallPageDeps, Engine: DmCallClass | null): DmCallPage {
  const { doc, state, bridge, bus } = deps;
  const store = new DisposableStore();
  const isCallWindow = state.windowKind === 'dmcall' && Boolean(state.windowCode);
  const isMain = !state.isPopout;
  const ownCode = isCallWindow ? (state.windowCode as string) : null;
  const query = new URLSearchParams(doc.defaultView?.location.search ?? '');
  const user = (): User | null => state.account.currentUser;
  const serverUrl = (): string => state.serverUrl;
  let pinned = false;
  let closing = false;
  // A partner who rings and cancels over and over gets the call window brought forward once per
  // burst, and one note with the count of the calls missed in it.
  const rings = new RingBursts();
  const opening = new Set<string>();

  const partnerOf = (code: string): Partial<User> | null =>
    state.account.dms.get(code)?.dmTarget ?? (state.account.channels.find((c) => c.code === code)?.dm_target as Partial<User> | undefined) ?? null;
  const avatarOf = (u: Partial<User> | null | undefined): Avatar | null => (u ? { url: absoluteUrl(serverUrl(), u.avatar), color: nameColorOf(u) } : null);

  const emitBus = <E extends Parameters<WindowBus['emit']>[0]>(event: E, payload: Parameters<WindowBus['emit']>[1]): void => {
    if (!bridge.hasBus()) return;
    try {
      bus.emit(event, payload as never);
    } catch {
      // A failed emit is ignored.
    }
  };

  const appendCallNote = (code: string, text: string): boolean => {
    const list = doc.getElementById(`dm-float-messages-${code}`);
    if (!list) return false;
    // In a new conversation the note is the list's first content: "No messages yet" goes, as it
    // does for a first message.
    dropDmEmptyState(list);
    const note = doc.createElement('div');
    note.className = 'dm-float-system-note dm-call-note';
    note.textContent = text;
    list.append(note);
    list.scrollTop = list.scrollHeight;
    return true;
  };

  /** A note that reached this window: the DM list when it shows it, else a notice in the main window when no DM window is open. */
  const showNote = async (code: string, text: string): Promise<void> => {
    if (appendCallNote(code, text)) return;
    if (!isMain) return;
    const dmOpen = bridge.hasWebviews() ? await bridge.lookupWindow(popoutLabel('dm', code)).catch(() => null) : null; // unknown: show the notice
    if (!dmOpen) deps.notice(withoutEmoji(text), 'info');
  };

  const focusByLabel = async (label: string): Promise<void> => {
    const win = await bridge.lookupWindow(label).catch(() => null); // gone: nothing to focus
    if (!win) return;
    quiet(() => win.unminimize());
    quiet(() => win.show());
    quiet(() => win.setFocus());
  };

  const openCallWindow = async (code: string, opts: OpenCallOptions): Promise<void> => {
    if (!code || !bridge.hasWebviews()) return;
    // A later ring of a burst leaves the window as the first one left it.
    if (opts.incoming && !rings.admit(code, deps.clock.now())) return;
    // Until the window is listed, a second request would make another of the same label.
    if (opening.has(code)) return;
    opening.add(code);
    try {
      await openOrFocus(code, opts);
    } finally {
      opening.delete(code);
    }
  };

  const openOrFocus = async (code: string, opts: OpenCallOptions): Promise<void> => {
    let all: BridgeWindow[];
    try {
      all = await bridge.allWindows();
    } catch (err) {
      console.warn('[popout] call window lookup failed', err);
      return;
    }
    const label = popoutLabel('dmcall', code);
    if (all.some((w) => w.label === label)) return focusByLabel(label);
    if (all.some((w) => w.label.startsWith('dmcall-'))) {
      if (!opts.incoming) deps.notice('You are already in a call', 'info');
      return;
    }
    const partner = partnerOf(code);
    const call = partner
      ? { name: shownName(partner), avatar: typeof partner.avatar === 'string' ? partner.avatar : '', color: nameColorOf(partner) }
      : { name: opts.name ?? '', avatar: opts.avatar ?? '', color: '' };
    await deps.openCallWindow(code, { ...call, start: opts.start, incoming: opts.incoming });
  };

  const current = (): BridgeWindow | null => bridge.handles.currentWindow;
  const missed = new MissedCalls(deps.clock, (code, text) => emitBus(BUS.dmcallNote, { code, text }));

  const options: DmCallOptions = {
    mode: isCallWindow ? 'host' : 'relay',
    hostEl: isCallWindow ? doc.getElementById('dmcall-popout-view') : null,
    getSelfId: () => Number(user()?.id) || 0,
    getSelfName: () => shownName(user()) || '',
    getSelfAvatar: () => (user() ? { url: absoluteUrl(serverUrl(), user()?.avatar), color: nameColorOf(user()) } : null),
    getModalEl: (code) => doc.getElementById(`dm-float-modal-${code}`),
    getPartnerName: (code) => (isCallWindow ? (code === ownCode ? query.get('name') ?? '' : '') : shownName(partnerOf(code)) || ''),
    getPartnerAvatar: (code) => {
      if (!isCallWindow) return avatarOf(partnerOf(code));
      if (code !== ownCode) return null;
      const color = query.get('color') ?? '';
      return { url: absoluteUrl(serverUrl(), query.get('avatar')), color: HEX_COLOR.test(color) ? color : null };
    },
    getPartnerId: (code) => {
      const partner = partnerOf(code);
      return partner?.id !== undefined && partner.id !== null ? String(partner.id) : null;
    },
    resolveAvatarUrl: (url) => absoluteUrl(serverUrl(), url) ?? url,
    isAdmin: () => user()?.isAdmin === true,
    callLockReason: (code) => {
      const target = doc.getElementById(`dm-float-modal-${code}`)?.dataset.dmFoTarget ?? '';
      if (!target || sameId(target, user()?.id) || relationshipOf(state.account.friends, target) === 'accepted') return '';
      return `${shownName(partnerOf(code)) || 'This user'} only accepts video calls from friends`;
    },
    canCall: () => {
      if (user()?.isAdmin === true) return true;
      const settings = state.connection.serverSettings;
      return String(settings.camera_global_enabled) !== 'false' && String(settings.voice_global_enabled) !== 'false';
    },
    fetchIceServers: async () => {
      const token = deps.token();
      if (!token) return null;
      // The relay credential must not be left in the profile's web cache.
      const res = await fetch(`${serverUrl()}/api/ice-servers`, { headers: { Authorization: `Bearer ${token}` }, cache: 'no-store' });
      if (!res.ok) return null;
      const data = (await res.json()) as { iceServers?: unknown };
      return Array.isArray(data?.iceServers) ? (data.iceServers as RTCIceServer[]) : null;
    },
    notify: () => isMain,
    openCallWindow: (code, opts) => void openCallWindow(code, opts),
    focusCallWindow: (code) => void focusByLabel(popoutLabel('dmcall', code)),
    sendCommand: (code, cmd: CallCommand) => emitBus(BUS.dmcallCmd, { code, cmd }),
    publish: isCallWindow ? (code, snap) => emitBus(BUS.dmcallState, { code, snap }) : null,
    closeWindow: () => closeCallWindow(),
    minimizeWindow: () => quiet(() => current()?.minimize()),
    focusWindow: () => {
      const win = current();
      if (!win) return;
      quiet(() => win.unminimize());
      quiet(() => win.show());
      quiet(() => win.setFocus());
    },
    setPinned: (on) => {
      pinned = on;
      if (bridge.hasShell()) bridge.invoke('set_window_pinned', { pinned: on }).catch((err) => console.warn('set_window_pinned failed', err));
      bridge.setAlwaysOnTop(on);
    },
    toggleFullscreen: () => {
      const win = current();
      if (win) void win.isFullscreen().then((full) => win.setFullscreen(!full)).catch((err) => console.warn('[popout] fullscreen toggle failed', err));
    },
    onIncoming: (code) => {
      if (!rings.admit(code, deps.clock.now())) return;
      const win = current();
      if (win) {
        quiet(() => win.unminimize());
        quiet(() => win.show());
      }
      deps.bringForward();
    },
    confirm: async (text) => (await deps.dialog({ title: 'Camera unavailable', text, okLabel: 'Send test pattern' })) === true,
    toast: (text, kind) => deps.notice(text, kind as NoticeKind),
    note: (code, text) => {
      if (!isCallWindow) {
        void showNote(code, text);
      } else if (!missed.take(code, text)) {
        // What was held goes first, so the notes keep their order.
        missed.flush();
        emitBus(BUS.dmcallNote, { code, text });
      }
    },
    clock: deps.clock,
    doc,
    storage: doc.defaultView?.localStorage ?? null,
    blurAssets: deps.blurAssets,
  };

  const engine = Engine ? new Engine(options) : null;

  function closeCallWindow(): void {
    if (closing) return;
    closing = true;
    if (engine && ownCode && engine.inCall(ownCode)) engine.hangup(ownCode);
    missed.flush();
    if (ownCode) emitBus(BUS.dmcallState, { code: ownCode, snap: null });
    deps.clock.setTimeout(() => quiet(() => current()?.destroy()), 150);
  }

  // A window that goes hands on what it held.
  store.add(() => missed.flush());
  if (!engine) return { engine: null, dispose: () => store.dispose() };
  store.add(() => engine.dispose());
  engine.bindSocket(deps.socket);

  if (isCallWindow && ownCode) {
    store.add(bus.listen(BUS.dmcallCmd, (payload) => {
      if (payload.code === ownCode) engine.command(ownCode, payload.cmd);
    }));
    store.add(bus.listen(BUS.dmcallStateReq, () => engine.republish()));
    let booted = false;
    store.add(deps.events.on('toolWindowShown', (kind) => {
      if (kind !== 'dmcall' || booted) return;
      booted = true;
      const view = doc.getElementById('dmcall-popout-view');
      if (view) {
        view.hidden = false;
        view.style.display = 'flex';
      }
      const name = query.get('name') ?? '';
      const title = name ? `Video call — ${name}` : 'Video call';
      doc.title = title;
      void bridge.windowQuery((win) => win.setTitle(title), undefined);
      store.add(bridge.onCloseRequested((event) => {
        event.preventDefault();
        closeCallWindow();
      }));
      store.add(bridge.onFocusChanged((focused) => {
        if (focused || !pinned) return;
        bridge.setAlwaysOnTop(false);
        bridge.setAlwaysOnTop(true);
      }));
      engine.attach(ownCode, { start: query.get('start') === '1' });
    }));
  } else if (!state.isToolWindow) {
    store.add(bus.listen(BUS.dmcallState, (payload) => engine.setRemoteState(payload.code, payload.snap)));
    store.add(bus.listen(BUS.dmcallNote, (payload) => void showNote(payload.code, payload.text)));
    // Asked once the page has started: a stray page closes before then and asks nothing.
    const ask = deps.clock.setTimeout(() => emitBus(BUS.dmcallStateReq, {}), 0);
    store.add(() => deps.clock.clearTimeout(ask));
    store.add(deps.events.on('dmWindowShown', (code) => engine.attach(code)));
    store.add(deps.events.on('dmWindowClosed', (code) => engine.detach(code)));
    store.add(deps.events.on('dmLockChanged', (code) => engine.refreshButton(code)));
    store.add(deps.events.on('serverSettingsChanged', () => {
      for (const code of state.account.dms.keys()) engine.refreshButton(code);
    }));
  }
  if (isMain) store.add(wireCallPref(deps, engine));
  return { engine, dispose: () => store.dispose() };
}

/**
 * The "Video calls" switch of the friends panel; a change the server does not confirm rolls back.
 * Flips quicker than the server's answers end in the user's last choice.
 */
function wireCallPref(deps: DmCallPageDeps, engine: DmCall): Disposer {
  const { state, clock } = deps;
  const store = new DisposableStore();
  let confirmTimer: unknown = null;
  const sync = new CallPrefSync(false);
  let mounted = false;
  const show = (off: boolean, animate: boolean): void => {
    const u = state.account.currentUser;
    if (u) u.dmCallsOff = off;
    engine.setCallPref(off, animate);
  };
  const follow = (): void => {
    const off = state.account.currentUser?.dmCallsOff === true;
    if (sync.waiting) return;
    sync.follow(off);
    engine.setCallPref(off, false);
  };
  const mount = (): void => {
    if (mounted || !deps.doc.getElementById('call-pref')) return;
    mounted = true;
    engine.mountCallPref(deps.doc.getElementById('call-pref'), (off) => {
      const u = state.account.currentUser;
      if (u) u.dmCallsOff = off;
      sync.flipped();
      deps.socket.emit('update-user-privacy-setting', { key: 'dm_calls_off', value: off });
      if (confirmTimer !== null) clock.clearTimeout(confirmTimer);
      confirmTimer = clock.setTimeout(() => {
        confirmTimer = null;
        show(sync.timedOut(), true);
        deps.notice('Your video call setting was not saved — the server did not confirm it', 'warning');
      }, CALL_PREF_CONFIRM_MS);
    });
    follow();
  };
  store.add(deps.events.on('currentUserChanged', mount));
  store.add(deps.events.on('sessionInfo', (update) => {
    if (typeof update.dmCallsOff === 'boolean') follow();
  }));
  store.add(deps.socket.on('user-privacy-setting-updated', ({ key, value }) => {
    if (key !== 'dm_calls_off') return;
    const shown = sync.confirmedAs(value);
    // An answer to an earlier flip: the later one is still on its way, and the switch keeps it.
    if (shown === null) return;
    if (confirmTimer !== null) clock.clearTimeout(confirmTimer);
    confirmTimer = null;
    show(shown, false);
  }));
  store.add(() => {
    if (confirmTimer !== null) clock.clearTimeout(confirmTimer);
  });
  return () => store.dispose();
}
