// `QNMusicPlaylists`: the user's playlists inside a room's music panel. The views take the
// panel's results list while shown and hand it back; playing is the host's business.
import type { PlaylistTrack } from './panel-rules';
import { PlaylistFlash } from './playlist-flash';
import { PlaylistPanel } from './playlist-panel';
import { PlaylistPanelControls } from './playlist-panel-controls';
import { PlaylistApi } from './playlists-api';

export interface PlaylistHost {
  panel: HTMLElement;
  code: string;
  apiBase: string;
  token(): string | null;
  isDJ(): boolean;
  defaultName(): string;
  restore(): void;
  getQueue(dj: boolean): unknown[];
  play(tracks: PlaylistTrack[], mode: 'play' | 'queue', name: string): number;
}

export interface PlaylistController {
  open(): void;
  close(restore?: boolean): void;
  refresh(): void;
  saveTracks(tracks: unknown[], title?: string): void;
}

export function mount(host: PlaylistHost): PlaylistController | null {
  const { panel, code } = host;
  if (!panel) return null;
  const carried = (panel as HTMLElement & { mplController?: PlaylistController }).mplController;
  if (carried) return carried;
  const doc = panel.ownerDocument;
  const win = doc.defaultView!;
  const api = new PlaylistApi({ serverUrl: () => host.apiBase, token: () => host.token(), fetch: (...args) => win.fetch(...args) });
  const byId = (id: string): HTMLElement | null => doc.getElementById(`${id}-${code}`);
  const results = (): HTMLElement | null => byId('rfm-panel-queue');
  const label = (): HTMLElement | null => byId('rfm-panel-results-label');
  const flash = new PlaylistFlash(panel, win);
  const playlists = new PlaylistPanel(host, { panel, results, label }, api, flash);
  new PlaylistPanelControls(panel, byId, playlists, host, flash).attach();

  const controller: PlaylistController = playlists;
  (panel as HTMLElement & { mplController?: PlaylistController }).mplController = controller;
  return controller;
}
