// Replaced at build time with the deployment's chat server base URL (see build.mjs).
declare const __VELMORIN_BUILT_IN_SERVER_URL__: string;
// Replaced at build time: true only in a test build (`build.mjs --test-hooks`), whose pages put the
// objects below marked "test builds only" on `window` for the browser tests and benchmarks.
declare const __VELMORIN_TEST_HOOKS__: boolean;

// Globals that the page's scripts expose to one another.
interface Window {
  __liteMode?: boolean;
  __velmorinBoot?: Promise<import('./boot/boot-state').BootState>;
  // Test builds only.
  __velmorinVoice?: import('./voice/voice').RoomVoices;
  __velmorinStream?: import('./popout/stream-popout').StreamPopout;
  __velmorinRemote?: import('./remote/remote').RemoteControl;
  isDarkThemeDisabled?: () => boolean;
  setDarkThemeEnabledCache?: (value: unknown) => void;
  applyDarkThemePolicyUI?: () => void;
  enforceDarkThemePolicy?: () => void;
  initThemeSwitcher?: (containerId: string, socket?: import('./theme/theme-buttons').PreferenceSocket | null) => void;
  applyThemeFromServer?: (theme: unknown) => void;
  jorvoApplyThemeLabel?: (theme: unknown) => void;
  jorvoRestoreAccent?: (theme: unknown) => void;
  velmorinBroadcastTheme?: () => void;
  togglePassword?: (id: string, button?: HTMLElement | null) => void;
  DmCall?: unknown;
  ZarnChatE2E?: import('./e2e/client').ZarnChatE2EClass;
  QNMusicPlaylists?: {
    mount(host: import('./music/playlists').PlaylistHost): import('./music/playlists').PlaylistController | null;
    videoIdOf(track: unknown): string;
    toTrack(record: unknown): import('./music/panel-rules').PlaylistTrack | null;
  };
}
