// What the room windows take from their page, and the reads every part of them shares: the
// window kind, stored settings, the room's channel, staff and roles, and its frame's elements.
import type { WindowEvents } from '../app/window-events';
import type { ShownRoom, WindowState } from '../app/window-state';
import type { WindowFlags } from '../chrome/window-flags';
import type { ImageMenu } from '../messages/image-menu';
import type { Lightbox } from '../messages/lightbox';
import type { BannerKind } from '../net/connection-ui';
import type { SocketPort } from '../net/socket-port';
import type { Channel } from '../net/records';
import type { Bridge } from '../shell/bridge';
import type { Clock } from '../util/clock';
import type { RoomChat } from './chat/room-chat';
import type { StaffLists } from './member-order';
import type { RoomDataStore } from './room-data';
import { roomEl, rootId } from './room-frame';
import type { RoomLinks } from './room-links';
import { roomRolesOf, type RoomRoles } from './staff-rules';

export interface RoomWindowsDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  /** The window's socket. */
  socket: SocketPort;
  bridge: Bridge;
  flags: WindowFlags;
  chat: RoomChat;
  events: WindowEvents;
  links: RoomLinks;
  local: Pick<Storage, 'getItem' | 'setItem'> | null;
  openRoomsWindow(): void;
  openServices(code: string): void;
  showMainWindow(): void;
  /** Shows the remembered connection banner in a new window. */
  showBanner(kind: BannerKind): void;
  imageViewer(): { lightbox: Lightbox; menu: ImageMenu };
}

export class RoomWindowContext {
  constructor(
    readonly deps: RoomWindowsDeps,
    readonly data: RoomDataStore,
    /** The room's state record in this window, made on first use. */
    readonly roomStateOf: (code: string) => ShownRoom,
  ) {}

  /** This page is a room pop-out, showing its one room. */
  get isRoomPopout(): boolean {
    return this.deps.state.isPopout && this.deps.state.windowKind === 'room';
  }

  read(key: string): string | null {
    try {
      return this.deps.local?.getItem(key) ?? null;
    } catch {
      // Storage blocked: nothing stored.
      return null;
    }
  }

  write(key: string, value: string): void {
    try {
      this.deps.local?.setItem(key, value);
    } catch {
      // The setting holds for this page only.
    }
  }

  servicesEnabled(): boolean {
    return String(this.deps.state.connection.serverSettings.services_enabled) === 'true';
  }

  channelOf(code: string): Channel | null {
    return this.deps.state.account.channels.find((channel) => channel.code === code) ?? null;
  }

  staffOf(code: string): StaffLists {
    const data = this.data.of(code);
    return { createdBy: this.channelOf(code)?.created_by, enforcers: data.enforcers, seniorEnforcers: data.seniorEnforcers };
  }

  /** The current user's roles in the room. */
  rolesOf(code: string): RoomRoles {
    const data = this.data.of(code);
    return roomRolesOf(this.deps.state.account.currentUser, this.channelOf(code), data.enforcers, data.seniorEnforcers);
  }

  root(code: string): HTMLElement | null {
    return this.deps.doc.getElementById(rootId(code));
  }

  /** An element of the room's frame by its template id. */
  el(code: string, id: string): HTMLElement | null {
    return roomEl(this.deps.doc, id, code);
  }
}
