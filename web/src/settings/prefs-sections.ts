// The preference sections kept in local storage: Sounds, Desktop App and the display-only
// Desktop Shortcuts. Every change is stored at once; other windows read it when they need it.
import { PERF_MODE_KEY, perfModeFor } from '../boot/perf-mode';
import { element } from '../ui/element';
import { listenDom } from '../util/disposable';
import { prefKeyOf, sliderValue, storedVolume, toggleOn } from './settings-rules';
import type { Prefs, UserDeps } from './user-deps';
import type { UserKit } from './user-kit';

const NOT_YET = 'Not yet available in this build — coming in a future update.';

function read(local: Prefs, key: string): string | null {
  try {
    return local?.getItem(key) ?? null;
  } catch {
    // Storage blocked: nothing stored.
    return null;
  }
}

function write(local: Prefs, key: string, value: string): void {
  try {
    local?.setItem(key, value);
  } catch {
    // The choice holds for this page only.
  }
}

/** A switch bound to its stored key. */
function boundToggle(kit: UserKit, local: Prefs, id: string, label: string, key: string, defaultOn: boolean, hint?: string): HTMLElement {
  const [box, row] = kit.toggle(id, label, hint);
  box.checked = toggleOn(read(local, key), defaultOn);
  listenDom(box, 'change', () => write(local, key, String(box.checked)));
  return row;
}

export const SOUND_CHOICES: ReadonlyArray<{ id: string; label: string; event: string; options: readonly string[] }> = [
  { id: 'notif-msg-sound', label: 'Messages', event: 'msg', options: ['ping', 'chime', 'blip', 'bell', 'drop', 'alert', 'chord', 'none'] },
  { id: 'notif-sent-sound', label: 'Msg Sent', event: 'sent', options: ['swoosh', 'blip', 'ping', 'chime', 'drop', 'none'] },
  { id: 'notif-mention-sound', label: '@Mentions', event: 'mention', options: ['bell', 'alert', 'chord', 'ping', 'chime', 'blip', 'drop', 'none'] },
  { id: 'notif-join-sound', label: 'User Joined', event: 'join', options: ['chime', 'bell', 'ping', 'blip', 'chord', 'none'] },
  { id: 'notif-leave-sound', label: 'User Left', event: 'leave', options: ['drop', 'chime', 'ping', 'blip', 'none'] },
];

const VOLUMES: ReadonlyArray<[id: string, label: string, key: string, fallback: number]> = [
  ['notif-volume', 'Volume', 'jorvo_notif_volume', 0.5],
  ['notif-mention-volume', '@Mention Vol', 'jorvo_notif_mention_volume', 0.8],
];

/** `initSoundSettings`. */
export function soundsSection(kit: UserKit, deps: Pick<UserDeps, 'local' | 'playSound' | 'openSoundManager'>): HTMLElement {
  const { doc } = kit;
  const { local } = deps;
  const toggles = [
    boundToggle(kit, local, 'notif-enabled', 'Notifications', 'jorvo_notif_enabled', true),
    boundToggle(kit, local, 'dm-sound-enabled', 'DM Sound', 'jorvo_dm_sound_enabled', true),
    boundToggle(kit, local, 'auto-accept-streams', 'Auto-accept Streams', 'jorvo_auto_accept_streams', true),
    boundToggle(kit, local, 'hide-voice-panel', 'Hide Voice Panel', 'jorvo_hide_voice_panel', false),
    boundToggle(kit, local, 'sidebar-voice-controls', 'Sidebar Voice Controls', 'jorvo_sidebar_voice_controls', false),
  ];
  const sliders = VOLUMES.map(([id, label, key, fallback]) => {
    const slider = kit.input(id, { type: 'range', min: '0', max: '100', step: '1' });
    slider.value = String(sliderValue(read(local, key), fallback));
    listenDom(slider, 'input', () => write(local, key, storedVolume(Number(slider.value))));
    return kit.row(label, slider);
  });
  const choices = SOUND_CHOICES.map((choice) => {
    const key = `jorvo_notif_${choice.event}_sound`;
    const select = element(doc, 'select', { className: 'settings-input', attrs: { id: choice.id } },
      choice.options.map((name) => element(doc, 'option', { text: name, attrs: { value: name } })));
    const stored = read(local, key);
    select.value = stored !== null && choice.options.includes(stored) ? stored : choice.options[0]!;
    listenDom(select, 'change', () => {
      write(local, key, select.value);
      // The preview follows the master switch, as every event sound does.
      deps.playSound(choice.event, choice.event === 'mention' ? 'jorvo_notif_mention_volume' : 'jorvo_notif_volume');
    });
    return kit.row(choice.label, select);
  });
  const manager = kit.button('open-sound-manager-user-btn', 'Sound Manager', () => deps.openSoundManager());
  return kit.section('section-sounds', 'Sounds', [...toggles, ...sliders, ...choices, manager]);
}

export type DesktopDeps = Pick<UserDeps, 'local' | 'perfTier' | 'api'>;

/** `initDesktopSettings`. */
export function desktopSection(kit: UserKit, deps: DesktopDeps): HTMLElement {
  const { local } = deps;
  const [perf, perfRow] = kit.toggle('pref-performance-mode', 'Performance Mode', 'Turns off blur and heavy animations.');
  perf.disabled = true;
  void deps.perfTier().then((tier) => {
    perf.checked = perfModeFor(tier, read(local, PERF_MODE_KEY));
    perf.disabled = false;
    listenDom(perf, 'change', () => {
      write(local, PERF_MODE_KEY, String(perf.checked));
      kit.doc.documentElement.classList.toggle('perf-mode', perf.checked);
    });
  });
  const version = element(kit.doc, 'p', { className: 'desktop-pref-version', attrs: { id: 'desktop-version-info' }, text: 'Velmorin Native · server v?' });
  void deps.api<{ version?: unknown }>('GET', '/api/version', { cache: 'no-store' }).then((result) => {
    const v = result.ok ? result.data?.version : undefined;
    version.textContent = `Velmorin Native · server v${typeof v === 'string' && v ? v : '?'}`;
  });
  const pref = (id: string, label: string, defaultOn: boolean, hint: string): HTMLElement => boundToggle(kit, local, id, label, prefKeyOf(id), defaultOn, hint);
  return kit.section('section-desktop-app', 'Desktop App', [
    boundToggle(kit, local, 'pref-minimize-to-tray', 'Minimize to Tray on Close', 'jorvo_minimize_to_tray', true,
      'Closing the window keeps Velmorin running in the tray.'),
    perfRow,
    pref('pref-start-on-login', 'Start on Login', false, NOT_YET),
    pref('pref-force-sdr', 'Force SDR (sRGB) Color', false, NOT_YET),
    version,
  ]);
}

/** Display-only shortcut rows. */
export function shortcutsSection(kit: UserKit): HTMLElement {
  const rows: ReadonlyArray<[string, string]> = [['Mute / Unmute', '—'], ['Deafen / Undeafen', '—'], ['Push-to-Talk', 'Not set']];
  return kit.section('section-desktop-shortcuts', 'Desktop Shortcuts', [
    kit.hint('Global keyboard shortcuts.'),
    kit.hint(NOT_YET),
    ...rows.map(([label, value]) => element(kit.doc, 'div', { className: 'settings-row desktop-pref-shortcut' }, [
      element(kit.doc, 'span', { className: 'settings-row-label', text: label }),
      element(kit.doc, 'span', { className: 'desktop-pref-shortcut-key', text: value }),
      element(kit.doc, 'button', { className: 'btn', text: 'Change', attrs: { type: 'button', disabled: '' } }),
      element(kit.doc, 'button', { className: 'btn', text: 'Clear', attrs: { type: 'button', disabled: '' } }),
    ])),
  ]);
}
