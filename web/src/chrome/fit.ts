// The main window is as big as the card it shows: sized once the fonts are in and two frames have
// been drawn (so the measured card is final), then centred.
import type { Bridge } from '../shell/bridge';
import { delay, type Clock } from '../util/clock';

const FONTS_WAIT_MS = 1500;

/** The screens in the order they are looked at: the first one not hidden is measured. */
const SCREENS = ['update-gate-screen', 'auth-screen', 'home-screen'];

interface FitDeps {
  doc: Document;
  clock: Clock;
  bridge: Pick<Bridge, 'handles' | 'setWindowSize' | 'windowAction'>;
  isMain: boolean;
  /** One animation frame. */
  nextFrame(): Promise<void>;
  /** Whether the fitted window is centred; a refit keeps it where the user put it. */
  center?: boolean;
}

function displayed(doc: Document, el: HTMLElement): boolean {
  return doc.defaultView?.getComputedStyle(el).display !== 'none';
}

/** The card of the first screen that is not hidden (the home card when none is shown). */
export function visibleCard(doc: Document): HTMLElement | null {
  const screens = SCREENS.map((id) => doc.getElementById(id));
  const screen = screens.slice(0, -1).find((el) => el && displayed(doc, el)) ?? screens.at(-1);
  return screen?.querySelector<HTMLElement>('.auth-card') ?? null;
}

/** `fitMainWindowToCard`: resolves in every case, also when nothing could be done. */
export async function fitMainWindowToCard(deps: FitDeps): Promise<void> {
  const { doc, clock, bridge } = deps;
  const win = bridge.handles.currentWindow;
  if (!deps.isMain || !win || typeof win.setSize !== 'function') return;
  try {
    const fonts = (doc as Document & { fonts?: { ready?: Promise<unknown> } }).fonts?.ready;
    await Promise.race([Promise.resolve(fonts).catch(() => undefined) /* fit with the fonts there are */, delay(clock, FONTS_WAIT_MS)]);
    await deps.nextFrame();
    await deps.nextFrame();
    const card = visibleCard(doc);
    if (!card) return;
    const box = card.getBoundingClientRect();
    const width = Math.ceil(box.width);
    const height = Math.ceil(box.height);
    if (width === 0 || height === 0) return;
    await bridge.setWindowSize({ width, height });
    if (deps.center !== false) bridge.windowAction('center');
  } catch (err) {
    console.warn('[chrome] fitting the window to its card failed', err);
  }
}
