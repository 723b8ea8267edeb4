// The room window's music bar: its title, up-next line, hint, sharer line, buttons and the
// player container. Every text from the server goes in as text.
import type { Clock, TimerHandle } from '../util/clock';
import { HINT_MS } from './music-rules';

export const NO_AUDIO = 'No shared audio';

export interface Sharer {
  name: string;
  color: string | null;
}

export class MusicBar {
  private hintTimer: TimerHandle | null = null;

  constructor(private readonly doc: Document, private readonly clock: Clock, readonly code: string) {}

  el<T extends HTMLElement = HTMLElement>(id: string): T | null {
    return this.doc.getElementById(`${id}-${this.code}`) as T | null;
  }

  get container(): HTMLElement | null {
    return this.el('room-float-music-embed');
  }

  setVisible(visible: boolean): void {
    const bar = this.el('room-float-music-bar');
    if (bar) bar.style.display = visible ? '' : 'none';
  }

  setTitle(title: string | null): void {
    const label = this.el('room-float-music-label');
    if (label) label.textContent = title ?? NO_AUDIO;
  }

  setUpNext(text: string, showNext: boolean): void {
    const line = this.el('room-float-music-upnext');
    if (line) line.textContent = text;
    const next = this.el('room-float-music-next-btn');
    if (next) next.style.display = showNext ? '' : 'none';
  }

  /** Next and stop follow the right to control the track. */
  setControls(allowed: boolean): void {
    for (const id of ['room-float-music-next-btn', 'room-float-music-stop-btn']) {
      const button = this.el<HTMLButtonElement>(id);
      if (button) button.disabled = !allowed;
    }
  }

  setMuted(muted: boolean): void {
    const button = this.el('room-float-music-mute-btn');
    if (!button) return;
    button.classList.toggle('muted', muted);
    button.textContent = muted ? '🔇' : '🔊';
  }

  setPlaying(playing: boolean): void {
    this.el('room-float-music-bar')?.classList.toggle('playing', playing);
  }

  /** "🎤 <name> is sharing audio", the name in its member's colour; none hides the line. */
  setSharer(sharer: Sharer | null): void {
    const line = this.el('room-float-music-sharer');
    const label = this.el('room-float-music-sharer-label');
    if (!line || !label) return;
    label.replaceChildren();
    if (!sharer) {
      line.style.display = 'none';
      return;
    }
    const name = this.doc.createElement('span');
    name.className = 'room-float-music-sharer-name';
    name.textContent = sharer.name;
    if (sharer.color) name.style.color = sharer.color;
    label.append('🎤 ', name, ' is sharing audio');
    line.style.display = '';
  }

  /** Shows a text for four seconds; a new one restarts the time. */
  hint(text: string): void {
    const hint = this.el('room-float-music-hint');
    if (!hint) return;
    hint.textContent = text;
    if (this.hintTimer !== null) this.clock.clearTimeout(this.hintTimer);
    this.hintTimer = this.clock.setTimeout(() => {
      this.hintTimer = null;
      hint.textContent = '';
    }, HINT_MS);
  }

  showContainer(visible: boolean): void {
    const box = this.container;
    if (box) box.style.display = visible ? '' : 'none';
  }

  /** The container collapsed to nothing (the video's frame stays alive) or at its size. */
  collapse(collapsed: boolean): void {
    const box = this.container;
    if (!box) return;
    box.style.height = collapsed ? '0' : '';
    box.style.overflow = collapsed ? 'hidden' : '';
  }

  get collapsed(): boolean {
    return this.container?.style.height === '0px' || this.container?.style.height === '0';
  }

  /** Everything back to idle: empty, hidden container and bar, no sharer. */
  clear(): void {
    this.container?.replaceChildren();
    this.showContainer(false);
    this.setVisible(false);
    this.setSharer(null);
    this.setTitle(null);
    this.setPlaying(false);
  }

  dispose(): void {
    if (this.hintTimer !== null) this.clock.clearTimeout(this.hintTimer);
    this.hintTimer = null;
  }
}
