// The settings window: the pop-out of kind "settings", opened from the home screen's settings
// button. It builds its frame and mounts the sections of the features that own them.
import type { WindowEvents } from '../app/window-events';
import type { WindowState } from '../app/window-state';
import { mountAdminPanel, type AdminDeps, type AdminMount } from '../admin/admin';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { buildSettingsFrame, type SettingsFrame } from './settings-frame';

export type { SettingsFrame } from './settings-frame';

export interface SettingsDeps {
  doc: Document;
  clock: Clock;
  state: WindowState;
  events: WindowEvents;
  windowAction(action: 'close' | 'minimize'): void;
  setWindowTitle(title: string): void;
  /** Opens or focuses the settings pop-out. */
  openSettingsWindow(): void;
  /** Sections of other features, mounted in this order before the admin panel each time the view opens. */
  sections?: ReadonlyArray<(frame: SettingsFrame) => void>;
  /** What the admin panel needs, apart from closing the settings. */
  admin: Omit<AdminDeps, 'closeSettings' | 'events' | 'doc' | 'clock' | 'state'>;
}

export function setUpSettings(deps: SettingsDeps): Disposer {
  const { doc, state } = deps;
  const store = new DisposableStore();
  let admin: AdminMount | null = null;

  /** `closeSettings`: the pop-out closes; elsewhere the view hides. */
  const closeSettings = (): void => {
    if (state.isToolWindow && state.windowKind === 'settings') deps.windowAction('close');
    else {
      const view = doc.getElementById('native-settings-modal');
      if (view) view.style.display = 'none';
    }
  };

  /** `startSettingsWindow` and `showSettingsView`. */
  function start(): void {
    deps.setWindowTitle('Settings');
    admin?.dispose();
    const frame = buildSettingsFrame({
      doc, clock: deps.clock, serverUrl: state.serverUrl, close: closeSettings, minimize: () => deps.windowAction('minimize'),
    });
    for (const mount of deps.sections ?? []) mount(frame);
    admin = mountAdminPanel(frame, { ...deps.admin, doc, clock: deps.clock, state, events: deps.events, closeSettings });
    admin.applyVisibility();
  }

  store.add(deps.events.on('toolWindowShown', (kind) => {
    if (kind === 'settings') start();
  }));
  store.add(() => admin?.dispose());
  const button = doc.getElementById('home-settings-btn');
  if (button) store.add(listenDom(button, 'click', () => deps.openSettingsWindow()));
  return () => store.dispose();
}
