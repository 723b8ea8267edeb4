// The room window's music bar: its title, up-next line, hint, sharer line, buttons and the
// player container. Every text from the server goes in as text.
import type { Clock, TimerHandle } from '../util/clock';
import { HINT_MS } from './music-rules';
import { roomWindow, type RoomMounts, type RoomPart, type RoomPartElement } from '../rooms/setup';

export const NO_AUDIO = 'No shared audio';

export interface Sharer {
  name: string;
  color: string | null;
}

export class MusicBar {
  private hintTimer: TimerHandle | null = null;

  private readonly room: RoomMounts;

  constructor(private readonly doc: Document, private readonly clock: Clock, readonly code: string) {
    this.room = roomWindow(doc, code);
  }

  part<K extends RoomPart>(name: K): RoomPartElement<K> | null {
    return this.room.part(name);
  }

  /** The id of a player frame the music makes in the bar. */
  frameId(name: 'musicFrame' | 'musicHostFrame'): string {
    return this.room.idOf(name);
  }

  get container(): HTMLElement | null {
    return this.part('musicEmbed');
  }

  setVisible(visible: boolean): void {
    const bar = this.part('musicBar');
    if (bar) bar.style.display = visible ? '' : 'none';
  }

  setTitle(title: string | null): void {
    const label = this.part('musicLabel');
    if (label) label.textContent = title ?? NO_AUDIO;
  }

  setUpNext(text: string, showNext: boolean): void {
    const line = this.part('musicUpNext');
    if (line) line.textContent = text;
    const next = this.part('musicNext');
    if (next) next.style.display = showNext ? '' : 'none';
  }

  /** Next and stop follow the right to control the track. */
  setControls(allowed: boolean): void {
    for (const name of ['musicNext', 'musicStop'] as const) {
      const button = this.part(name);
      if (button) button.disabled = !allowed;
    }
  }

  setMuted(muted: boolean): void {
    const button = this.part('musicMute');
    if (!button) return;
    button.classList.toggle('muted', muted);
    button.textContent = muted ? '🔇' : '🔊';
  }

  setPlaying(playing: boolean): void {
    this.part('musicBar')?.classList.toggle('playing', playing);
  }

  /** "🎤 <name> is sharing audio", the name in its member's colour; none hides the line. */
  setSharer(sharer: Sharer | null): void {
    const line = this.part('musicSharer');
    const label = this.part('musicSharerLabel');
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
    const hint = this.part('musicHint');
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
