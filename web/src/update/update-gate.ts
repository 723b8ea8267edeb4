// The main window's version check before sign-in, and its re-check every 15 minutes after.
import { atMost, type Clock } from '../util/clock';
import type { Disposer } from '../util/disposable';
import { gateDecision, periodicOffer, type VersionInfo } from './version-info';

const GATE_TIMEOUT_MS = 8000;
const PERIODIC_CHECK_MS = 900_000;
/** How long a passed gate waits for the card's own answers before it shows the card anyway. */
export const CARD_READY_MAX_MS = 500;

export interface GateView {
  showChecking(): void;
  /** Leaves the gate for the sign-in screen and reveals the window. */
  leave(): void;
  showRequired(info: VersionInfo, installed: string): void;
  showAvailable(info: VersionInfo): void;
  /** The gate screen or the update-available modal is on screen. */
  busy(): boolean;
}

interface VersionState {
  installedVersion: string;
  offeredVersion: string | null;
}

export interface GateDeps {
  clock: Clock;
  state: VersionState;
  view: GateView;
  appVersion(): Promise<string>;
  fetchVersion(signal?: AbortSignal): Promise<VersionInfo | null>;
  /** An abort controller for the 8 s limit, or null where the web view has none. */
  makeAbort(): AbortController | null;
  /**
   * Settles when the sign-in card has its own answers (its server line): after a good answer the
   * gate waits for it, at most `CARD_READY_MAX_MS`, so the card's first picture is its final one.
   */
  cardReady?(): Promise<unknown>;
  fallbackVersion: string;
}

/**
 * Settles "passed" once the sign-in screen may follow, or "blocked" when the installed version is
 * below the minimum (the window then stays on "Update Required"). Failures pass silently.
 */
export async function runUpdateGate(deps: GateDeps): Promise<'passed' | 'blocked'> {
  const { clock, state, view } = deps;
  view.showChecking();
  const abort = deps.makeAbort();
  const timer = abort ? clock.setTimeout(() => abort.abort(), GATE_TIMEOUT_MS) : null;
  const stopTimer = (): void => {
    if (timer !== null) clock.clearTimeout(timer);
  };
  // The server and the shell are asked at once: neither answer waits for the other.
  const fetched = deps.fetchVersion(abort?.signal).then(
    (info) => ({ ok: true as const, info }),
    (err: unknown) => ({ ok: false as const, err }),
  );
  const version = await deps.appVersion().catch(() => deps.fallbackVersion); // unknown: the check still runs
  state.installedVersion = version || deps.fallbackVersion;
  const answer = await fetched;
  stopTimer();
  if (!answer.ok) {
    console.warn('[update] version check failed; passing the gate', answer.err);
    view.leave();
    return 'passed';
  }
  const { info } = answer;
  const decision = gateDecision(info, state.installedVersion);
  if (decision.kind === 'blocked') {
    view.showRequired(info!, state.installedVersion);
    return 'blocked';
  }
  const cardReady = deps.cardReady?.();
  if (cardReady) await atMost(clock, cardReady, CARD_READY_MAX_MS);
  view.leave();
  if (decision.offer) {
    state.offeredVersion = decision.offer;
    view.showAvailable(info!);
  }
  return 'passed';
}

/** One periodic check: quiet while the gate or the modal is shown, and about failures. */
export async function periodicVersionCheck(deps: Pick<GateDeps, 'state' | 'view' | 'fetchVersion'>): Promise<void> {
  const { state, view } = deps;
  if (view.busy()) return;
  let info: VersionInfo | null;
  try {
    info = await deps.fetchVersion();
  } catch {
    return;
  }
  const offer = periodicOffer(info, state.installedVersion, state.offeredVersion);
  if (!offer || view.busy()) return;
  state.offeredVersion = offer;
  view.showAvailable(info!);
}

export function startPeriodicVersionCheck(deps: Pick<GateDeps, 'clock' | 'state' | 'view' | 'fetchVersion'>): Disposer {
  const handle = deps.clock.setInterval(() => void periodicVersionCheck(deps), PERIODIC_CHECK_MS);
  return () => deps.clock.clearInterval(handle);
}
