import type { WindowKindFlags } from './window-kind';

/**
 * What the application page settled on at start-up. `window.__velmorinBoot` is a promise of it,
 * set when the script starts and resolved once the server URL is final and, in the main window,
 * the first screen is shown and `show_main_window` has been asked.
 */
export interface BootState extends WindowKindFlags {
  serverUrl: string;
}
