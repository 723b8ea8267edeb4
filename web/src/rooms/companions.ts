// The room's other windows: its viewers, karaoke, music and game pop-outs and its video-site watch
// windows. They close when the room is left.
import { popoutLabel } from '../popout/kinds';

const COMPANION_KINDS = ['viewers', 'karaoke', 'music', 'ntt', 'trivia'];

/** Of the open windows' labels, those that belong to this room. */
export function companionLabels(code: string, labels: string[]): string[] {
  const exact = new Set(COMPANION_KINDS.map((kind) => popoutLabel(kind, code)));
  const watchPrefix = `${popoutLabel('ytwatch', code)}-`;
  return labels.filter((label) => exact.has(label)
    || (label.startsWith(watchPrefix) && /^[0-9a-z]+$/.test(label.slice(watchPrefix.length))));
}
