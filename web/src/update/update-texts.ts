// The texts of the update download: its progress and its failure.
import { errorText } from '../util/error-text';

interface ProgressDisplay {
  indeterminate: boolean;
  /** The fill's width, or null to leave it. */
  width: string | null;
  status: string;
}

const MIB = 1_048_576;

/** One "update-download-progress" payload as the status line and the bar show it. */
export function progressDisplay(payload: unknown): ProgressDisplay {
  const { percent, downloaded } = (payload && typeof payload === 'object' ? payload : {}) as { percent?: unknown; downloaded?: unknown };
  if (typeof percent === 'number' && percent >= 0) {
    return { indeterminate: false, width: `${percent}%`, status: `Downloading the update… ${percent}%` };
  }
  const bytes = typeof downloaded === 'number' && Number.isFinite(downloaded) ? downloaded : 0;
  return { indeterminate: true, width: null, status: `Downloading the update… (${Math.round(bytes / MIB)} MB)` };
}

const NO_RETRY_HINT = /try again|try updating|applications folder|from the website/i;

export function updateFailureStatus(err: unknown): string {
  const message = (errorText(err) || 'could not reach the download server').replace(/\s*\.\s*$/, '');
  return `Update failed: ${message}.${NO_RETRY_HINT.test(message) ? '' : ' Please try again.'}`;
}
