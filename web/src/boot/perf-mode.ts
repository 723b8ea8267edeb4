// Performance mode: the user's switch, else on for the "legacy" tier the shell reports.
import type { Bridge } from '../shell/bridge';

export const PERF_MODE_KEY = 'jorvo_perf_mode';
const OS_PERF_TIER_KEY = 'jorvo_os_perf_tier';

type Store = Pick<Storage, 'getItem' | 'setItem'> | null;

export function perfModeFor(tier: string, preference: string | null): boolean {
  if (preference === 'true') return true;
  if (preference === 'false') return false;
  return tier === 'legacy';
}

function read(storage: Store, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    // Storage blocked: nothing stored.
    return null;
  }
}

/**
 * Applies perf mode from the cached tier at once, then from the shell's answer, which is cached.
 * Resolves to the tier: the shell's, else the cached one, else "modern".
 */
export function setUpPerfMode(bridge: Pick<Bridge, 'hasShell' | 'invoke'>, storage: Store, root: HTMLElement): Promise<string> {
  const cached = read(storage, OS_PERF_TIER_KEY) || 'modern';
  const apply = (tier: string): void => {
    root.classList.toggle('perf-mode', perfModeFor(tier, read(storage, PERF_MODE_KEY)));
  };
  apply(cached);
  if (!bridge.hasShell()) return Promise.resolve(cached);
  return bridge.invoke('os_perf_tier').then((answer) => {
    if (typeof answer !== 'string' || answer === '') return cached;
    try {
      storage?.setItem(OS_PERF_TIER_KEY, answer);
    } catch {
      // The tier is asked again at the next load.
    }
    apply(answer);
    return answer;
  }, () => cached);
}
