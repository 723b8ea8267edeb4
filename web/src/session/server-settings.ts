// The chat server's settings as this window last heard them have one owner: "server-settings"
// replaces them whole and "server-setting-changed" changes one key, both through the record, which
// announces each as `serverSettingsChanged`. Features read the window's copy and follow the event.
import type { WindowEvents } from '../app/window-events';
import type { ConnectionState } from '../net/connection-state';
import type { RealtimeClient } from '../net/realtime';
import { DisposableStore, type Disposer } from '../util/disposable';

export class ServerSettingsRecord {
  constructor(
    private readonly connection: Pick<ConnectionState, 'serverSettings'>,
    private readonly events: Pick<WindowEvents, 'emit'>,
  ) {}

  get value(): Settings {
    return this.connection.serverSettings;
  }

  /**
   * The server's whole record, announced as a change of every key. A payload that is no map keeps
   * what the window had, and is still announced: the server has answered.
   */
  replace(settings: Record<string, unknown> | null): void {
    if (settings) this.connection.serverSettings = { ...settings };
    this.events.emit('serverSettingsChanged', null);
  }

  /** One key changed; a new map, so a reader holding the old one keeps what it read. */
  update(key: string, value: unknown): void {
    this.connection.serverSettings = { ...this.connection.serverSettings, [key]: value };
    this.events.emit('serverSettingsChanged', key);
  }
}

export function keepServerSettings(
  connection: ConnectionState,
  realtime: Pick<RealtimeClient, 'addSocketHandler'>,
  events: WindowEvents,
): Disposer {
  const record = new ServerSettingsRecord(connection, events);
  const store = new DisposableStore();
  store.add(realtime.addSocketHandler('server-settings', (settings) => record.replace(settings)));
  store.add(realtime.addSocketHandler('server-setting-changed', ({ key, value }) => record.update(key, value)));
  return () => store.dispose();
}

/** Calls `apply` with the dark-theme switch whenever the server sends it. */
export function followDarkThemeSetting(connection: ConnectionState, events: WindowEvents, apply: (value: unknown) => void): Disposer {
  return events.on('serverSettingsChanged', (key) => {
    if (key !== null && key !== 'dark_theme_enabled') return;
    const value = connection.serverSettings.dark_theme_enabled;
    if (value !== undefined && value !== null) apply(value);
  });
}

/**
 * How a switch reads: on unless its value is "false" (a missing key reads as on), or on only
 * when its value is "true". The server relies on these readings, key by key.
 */
export type SwitchReading = 'unlessFalse' | 'onlyTrue';

export const SWITCHES: Readonly<Record<string, SwitchReading>> = {
  dark_theme_enabled: 'unlessFalse',
  username_prefix_enabled: 'onlyTrue',
  update_banner_admin_only: 'onlyTrue',
  whitelist_enabled: 'onlyTrue',
  gatekeeper_enabled: 'onlyTrue',
  cleanup_enabled: 'onlyTrue',
  tunnel_enabled: 'onlyTrue',
  dm_auto_popup: 'unlessFalse',
  dm_sound_alerts: 'unlessFalse',
  dm_read_status: 'unlessFalse',
  dm_attachments_enabled: 'unlessFalse',
  voice_global_enabled: 'unlessFalse',
  camera_global_enabled: 'unlessFalse',
  screen_share_global_enabled: 'unlessFalse',
  link_preview_enabled: 'unlessFalse',
  remote_control_enabled: 'onlyTrue',
  services_enabled: 'onlyTrue',
  referral_enabled: 'unlessFalse',
};

/** The client's default of every text setting it reads or writes. */
export const SETTING_DEFAULTS: Readonly<Record<string, string>> = {
  server_name: 'VelmORIN',
  server_title: '',
  server_icon: '',
  default_theme: '',
  member_visibility: 'online',
  server_code: '',
  cleanup_max_age_days: '0',
  cleanup_max_size_mb: '0',
  max_upload_mb: '25',
  max_sound_kb: '1024',
  max_emoji_kb: '256',
  max_poll_options: '10',
  tunnel_provider: 'localtunnel',
  qn_conversion_rate: '1',
  points_per_hour: '0',
  referral_reward_qn: '1000',
  referral_batch_size: '10',
  referral_active_days: '14',
  native_latest_version: '',
  native_min_version: '',
  native_download_url: '',
  native_release_notes: '',
};

type Settings = Readonly<Record<string, unknown>>;

/** A switch as the server means it; an unknown key reads on only when "true". */
export function switchOn(settings: Settings, key: string): boolean {
  const value = settings[key];
  if (value === undefined || value === null) return SWITCHES[key] === 'unlessFalse';
  return SWITCHES[key] === 'unlessFalse' ? String(value) !== 'false' : String(value) === 'true';
}

/** A switch's default as text: "true" for the switches that read on when missing. */
export function switchDefault(key: string): string {
  return SWITCHES[key] === 'unlessFalse' ? 'true' : 'false';
}

/** A setting's text, or the client's default when the server sent none. */
export function settingText(settings: Settings, key: string): string {
  const value = settings[key];
  if (value === undefined || value === null) return SWITCHES[key] ? switchDefault(key) : SETTING_DEFAULTS[key] ?? '';
  return String(value);
}
