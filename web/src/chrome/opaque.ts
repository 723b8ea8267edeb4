// The window is transparent; while the system's screen-capture picker is open it gets an opaque
// background, so that a capture of it shows the page and not what lies behind it.
import type { BridgeWindow } from '../shell/bridge-types';
import { quietly } from '../shell/attention';

type Rgba = [number, number, number, number];

/** The page's "--bg-primary" when it is a six-digit hex colour; else white (light) or near black. */
export function opaqueColor(bgPrimary: string, theme: 'light' | 'dark'): Rgba {
  const hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(bgPrimary.trim());
  if (hex) return [Number.parseInt(hex[1]!, 16), Number.parseInt(hex[2]!, 16), Number.parseInt(hex[3]!, 16), 255];
  return theme === 'light' ? [255, 255, 255, 255] : [10, 10, 10, 255];
}

/** `withOpaqueBackground`: the action's result or error passes through; the background is reset either way. */
export async function withOpaqueBackground<T>(win: BridgeWindow | null, color: () => Rgba, action: () => Promise<T>): Promise<T> {
  if (!win) return action();
  quietly(() => win.setBackgroundColor(color()));
  try {
    return await action();
  } finally {
    quietly(() => win.setBackgroundColor(null));
  }
}
