// What the user sections of the settings window need from the window and the other features.
import type { UpdateUser } from '../session/current-user';
import type { WindowState } from '../app/window-state';
import type { ApiResult, RequestOptions } from '../net/rest';
import type { SocketPort } from '../net/socket-port';
import type { NoticeKind } from '../ui/notices';
import type { Clock } from '../util/clock';

export type Prefs = Pick<Storage, 'getItem' | 'setItem'> | null;

/** A badge of the service catalogue, as the Badges section shows it. */
export interface BadgeEntry {
  id: string;
  name: string;
  mark: HTMLElement | null;
}

export interface UserDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  local: Prefs;
  api<T = unknown>(method: string, path: string, options?: RequestOptions): Promise<ApiResult<T>>;
  socket: Pick<SocketPort, 'emit' | 'on'>;
  notice(message: string, kind: NoticeKind): void;
  copyText(text: string): Promise<boolean>;
  /** Keeps the user record in this window's session storage. */
  /** The signed-in user's record, changed through its owner. */
  updateUser: UpdateUser;
  /** A new session token from the server: kept, given to the socket and handed to every window. */
  takeToken(token: string): void;
  /** Wraps the encryption key backup again under the new password; rejects when that fails. */
  rewrapKeyBackup(currentPassword: string, newPassword: string): Promise<void>;
  appVersion(): Promise<string>;
  /** The update server's answer; rejects when it cannot be had. */
  fetchLatest(): Promise<{ latestVersion?: string } | null>;
  showUpdateAvailable(info: { latestVersion?: string }): void;
  /** Empties the page's cache storage and reloads. */
  clearCachesAndReload(): Promise<void>;
  /** The performance tier once the shell has told it. */
  perfTier(): Promise<string>;
  playSound(event: string, volumeKey: string): void;
  openEditProfile(): void;
  /** The sound manager in user mode. */
  openSoundManager(): void;
  deleteAccount(): void;
  /** The catalogue's badges by id, null until the catalogue has its badge list. */
  badges(): Map<string, BadgeEntry> | null;
  loadCatalog(): Promise<void>;
}
