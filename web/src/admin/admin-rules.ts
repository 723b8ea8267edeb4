// The admin panel's pure rules: the form the panel fills and compares against, how each field
// is read on Save, which sections each kind of staff sees, and what a Save's answers mean.
import type { AckAnswer } from '../net/socket-events';
import { isAdmin, isStaff, hasPermission } from '../session/permissions';
import { SETTING_DEFAULTS, settingText, switchOn, SWITCHES } from '../session/server-settings';
import type { User } from '../net/records';

export type FieldKind =
  | { kind: 'text'; fallback: string }
  | { kind: 'switch' }
  | { kind: 'clamp'; min: number; max: number; fallback: string };

export interface SaveRow {
  id: string;
  key: string;
  field: FieldKind;
}

const text = (id: string, key: string): SaveRow => ({ id, key, field: { kind: 'text', fallback: SETTING_DEFAULTS[key] ?? '' } });
const toggle = (id: string, key: string): SaveRow => ({ id, key, field: { kind: 'switch' } });
const clamp = (id: string, key: string, min: number, max: number): SaveRow => ({ id, key, field: { kind: 'clamp', min, max, fallback: SETTING_DEFAULTS[key] ?? String(min) } });

/** The fields Save reads, in order. */
export const SAVE_ROWS: readonly SaveRow[] = [
  text('server-name-input', 'server_name'),
  text('server-title-input', 'server_title'),
  text('member-visibility-select', 'member_visibility'),
  toggle('cleanup-enabled', 'cleanup_enabled'),
  clamp('cleanup-max-age', 'cleanup_max_age_days', 0, 3650),
  clamp('cleanup-max-size', 'cleanup_max_size_mb', 0, 100000),
  toggle('whitelist-enabled', 'whitelist_enabled'),
  toggle('gatekeeper-enabled', 'gatekeeper_enabled'),
  clamp('max-upload-mb', 'max_upload_mb', 1, 2048),
  clamp('max-sound-kb', 'max_sound_kb', 256, 10240),
  clamp('max-emoji-kb', 'max_emoji_kb', 64, 1024),
  clamp('max-poll-options', 'max_poll_options', 2, 25),
  toggle('update-banner-admin-only', 'update_banner_admin_only'),
  text('default-theme-select', 'default_theme'),
  toggle('dark-theme-enabled-toggle', 'dark_theme_enabled'),
  toggle('username-prefix-enabled', 'username_prefix_enabled'),
  text('native-latest-version-input', 'native_latest_version'),
  text('native-min-version-input', 'native_min_version'),
  text('native-download-url-input', 'native_download_url'),
  text('native-release-notes-input', 'native_release_notes'),
  // Saved after the others, and not clamped.
  text('qn-conversion-rate', 'qn_conversion_rate'),
  text('points-per-hour', 'points_per_hour'),
  toggle('referral-enabled-toggle', 'referral_enabled'),
  text('referral-reward-qn', 'referral_reward_qn'),
  text('referral-batch-size', 'referral_batch_size'),
  text('referral-active-days', 'referral_active_days'),
];

/** The switches that save at once, by checkbox id. */
export const IMMEDIATE_SWITCHES: Readonly<Record<string, string>> = {
  'dm-auto-popup-toggle': 'dm_auto_popup',
  'dm-sound-alerts-toggle': 'dm_sound_alerts',
  'dm-read-status-toggle': 'dm_read_status',
  'dm-attachments-toggle': 'dm_attachments_enabled',
  'voice-global-toggle': 'voice_global_enabled',
  'camera-global-toggle': 'camera_global_enabled',
  'screen-share-global-toggle': 'screen_share_global_enabled',
  'link-preview-toggle': 'link_preview_enabled',
  'remote-control-toggle': 'remote_control_enabled',
  'services-enabled-toggle': 'services_enabled',
};

/** `adminForm`: every key the panel shows, from the server's map with the client's defaults. */
export function buildAdminForm(settings: Readonly<Record<string, unknown>>): Record<string, string> {
  const form: Record<string, string> = {};
  for (const key of Object.keys(SETTING_DEFAULTS)) form[key] = settingText(settings, key);
  // A switch as its checkbox reads it, so that Save compares like with like.
  for (const key of Object.keys(SWITCHES)) form[key] = switchOn(settings, key) ? 'true' : 'false';
  return form;
}

/**
 * A field as Save sends it: a checkbox as "true"/"false"; a clamped number as the integer part
 * held between its bounds, or the default when empty or not a number; text trimmed, or the
 * default when empty.
 */
export function readField(field: FieldKind, raw: string | boolean): string {
  if (field.kind === 'switch') return raw === true ? 'true' : 'false';
  const value = typeof raw === 'string' ? raw.trim() : '';
  if (field.kind === 'text') return value === '' ? field.fallback : value;
  const n = value === '' ? Number.NaN : Number(value);
  if (!Number.isFinite(n)) return field.fallback;
  return String(Math.trunc(Math.min(field.max, Math.max(field.min, n))));
}

/** The rows whose value differs from the form (a missing form value counts as empty). */
export function changedSettings(form: Readonly<Record<string, string>>, values: ReadonlyArray<[string, string]>): Array<[string, string]> {
  return values.filter(([key, value]) => value !== (form[key] ?? ''));
}

/** The desktop app's download URL is accepted only as https (or empty, for none). */
export function downloadUrlAccepted(value: string): boolean {
  if (value === '') return true;
  try {
    return new URL(value).protocol === 'https:';
  } catch {
    // Not a URL.
    return false;
  }
}

/** An acknowledgement that confirms a change: present, and neither `success` nor `ok` false. */
export function confirmed(answer: AckAnswer | null | undefined): boolean {
  return !!answer && answer.success !== false && answer.ok !== false;
}

/** What a Save's answers come to: a failure joins the answers' errors. */
export function saveOutcome(answers: ReadonlyArray<AckAnswer | null | undefined>): { ok: boolean; message: string; kind: 'success' | 'info' | 'error' } {
  const failed = answers.filter((answer) => !confirmed(answer));
  if (failed.length > 0) {
    const errors = failed.map((answer) => (typeof answer?.error === 'string' ? answer.error : '')).filter((e) => e !== '');
    return { ok: false, message: errors.length > 0 ? errors.join(' ') : 'Some settings failed to save.', kind: 'error' };
  }
  return answers.length > 0 ? { ok: true, message: 'Settings saved.', kind: 'success' } : { ok: true, message: 'No changes to save.', kind: 'info' };
}

/** Sections only an admin sees (a developer who is no admin does not). */
export const ADMIN_ONLY_SECTIONS = [
  'section-gatekeeper', 'section-force-update', 'section-turn', 'section-audit-logs', 'section-elite-bots', 'section-bots',
  'section-roles', 'section-cleanup', 'section-branding', 'section-fonts',
] as const;

export interface AdminVisibility {
  staff: boolean;
  /** An emoji manager who is not staff: only the emoji section. */
  emojiOnly: boolean;
  panelShown: boolean;
  saveBarShown: boolean;
  title: string;
  /** Whether a section (by id) is shown. */
  section(id: string): boolean;
}

/** `applyAdminVisibility`'s decisions for a user. */
export function adminVisibility(user: User | null): AdminVisibility {
  const staff = isStaff(user);
  const emojiOnly = !staff && hasPermission(user, 'manage_emojis');
  const admin = isAdmin(user);
  return {
    staff,
    emojiOnly,
    panelShown: staff || emojiOnly,
    saveBarShown: staff,
    title: emojiOnly ? 'Custom Emojis' : 'Admin',
    section(id) {
      if (emojiOnly) return id === 'section-emojis';
      if (!staff) return false;
      return admin || !(ADMIN_ONLY_SECTIONS as readonly string[]).includes(id);
    },
  };
}

/** The tunnel's status line and button from the map. */
export function tunnelView(on: boolean): { status: string; button: string; className: string } {
  return on ? { status: 'Active', button: 'Stop Tunnel', className: 'btn-danger' } : { status: 'Inactive', button: 'Start Tunnel', className: 'btn-accent' };
}
