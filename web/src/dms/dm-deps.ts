// What the DM windows take from the page they run in. Everything platform-bound comes in here, so
// the parts can run against fakes.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import type { OutgoingEvent } from '../net/socket-events';
import type { SocketCatchUp, SocketPort } from '../net/socket-port';
import type { RestContext } from '../net/rest';
import type { Buzz } from '../popout/kinds';
import { switchOn } from '../session/server-settings';
import type { Channel, User } from '../net/records';
import type { Bridge } from '../shell/bridge';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';
import type { PageE2E } from '../e2e/page-e2e';

/** A DM window's rich-text composer. */
export interface DmComposer {
  getTaggedText(): { text: string };
  clearKeepingStyle(): void;
}

/** The window's composers: the DM windows make theirs here and edit in place with them. */
export interface DmComposers {
  attach(code: string, toolbar: HTMLElement, box: HTMLElement): DmComposer;
  detach(code: string): void;
  /** A composer for editing a sent message in place; `destroy` ends it. */
  editor(toolbar: HTMLElement, box: HTMLElement): DmComposer & { destroy(): void };
  /** A sent text as the edit box's content. */
  editorNodes(text: string): DocumentFragment;
}

export interface DmDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  /** Local storage (the unread marks, the sound switch). */
  local: Pick<Storage, 'getItem' | 'setItem'> | null;
  bridge: Pick<Bridge, 'windowAction' | 'windowQuery' | 'requestAttention' | 'onFocusChanged' | 'hasShell' | 'invoke'>;
  rest: RestContext;
  popouts: {
    openDmPopout(channel: Channel, focus?: boolean, buzz?: Buzz | null): Promise<void>;
    openGiftWindow(kind: string, userId?: unknown, name?: string | null, tier?: string | null, roomCode?: string | null): Promise<void>;
    prewarmGiftWindow(force?: boolean): Promise<void>;
  };
  /** The window's socket: what the DM windows send, ask and hear, and when they catch up. */
  socket: SocketPort & SocketCatchUp;
  notice(message: string, kind: NoticeKind): void;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  /** The page's window chrome: attention, bring-forward and the native shake. */
  chrome: { requestAttention(): void; bringForward(): void; shakeWindow(): Promise<void> | void; canShake(): boolean };
  events: WindowEvents;
  /** End-to-end encryption of this window; without it a DM that must be encrypted is not sent. */
  e2e?: DmCrypto | null;
  /** The rich-text composers; without them the inputs stay plain editable boxes. */
  composers?: DmComposers;
}

export type DmCrypto = Pick<PageE2E, 'encryptOutgoing' | 'decryptIncoming' | 'ensurePartnerKey' | 'attachmentCrypto' | 'openImage' | 'acceptPartnerKey'>;

export function currentUser(deps: DmDeps): User | null {
  return deps.state.account.currentUser;
}

export function isConnected(deps: Pick<DmDeps, 'socket'>): boolean {
  return deps.socket.connected();
}

/** Emits on this window's socket while it is connected; false when it is not. */
export function emit(deps: Pick<DmDeps, 'socket'>, ...event: OutgoingEvent): boolean {
  if (!deps.socket.connected()) return false;
  deps.socket.emit(...event);
  return true;
}

/** A server switch read as off (the DM switches are on unless the server says "false"). */
export function settingOff(deps: DmDeps, key: string): boolean {
  return !switchOn(deps.state.connection.serverSettings, key);
}

export function channelOf(deps: DmDeps, code: string): Channel | null {
  return deps.state.account.channels.find((c) => c.code === code) ?? deps.state.account.dms.get(code)?.channel ?? null;
}
