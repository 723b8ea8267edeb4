// The room window's voice panel: the mic-owner box, LOCK, RAISE, SNATCH, self-mute, the room's
// listening volume and speaker mute, and the level meters on one 60 ms interval for the page.
import { element } from '../ui/element';
import { sameId, shownName, switchOn, type Channel, type User } from '../net/records';
import type { Tiers } from '../tiers/tiers';
import { partsOfEveryRoom, roomEmojiPickers, roomWindow, type RoomMounts, type RoomPart } from '../rooms/setup';
import type { Clock, TimerHandle } from '../util/clock';
import { nameColorOf, safeColor } from '../util/colors';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import type { DeviceSettings } from './device-settings';
import type { RoomVoice } from './room-voice';
import {
  barZone, joinFailureText, lockButton, meterBars, METER_BARS, METER_INTERVAL_MS, raiseButton, selfMuteButton, snatchButton, storedVolume,
  volumeIcon, type ButtonState, type PanelVoice, type VoiceRoster,
} from './voice-rules';

export const ROOM_VOLUME_KEY = 'jorvo_room_volume_';
const REDRAW_AFTER_MS = 80;
const OWNER_CHECK_EVERY = 16;
const WAIT_OWNER_MS = 300;
const WAIT_OWNER_TRIES = 50;
const BUTTON_CLASSES = ['disabled', 'deboss', 'lock-ready', 'lock-owner', 'emboss', 'muted', 'jump-activation', 'activated', 'mic-owner'];

export interface PanelDeps {
  doc: Document;
  clock: Clock;
  local: Storage | null;
  roster(code: string): VoiceRoster | null;
  voice(code: string): RoomVoice | null;
  voices(): Map<string, RoomVoice>;
  channel(code: string): Channel | null;
  currentUser(): User | null;
  lowerHandOnMain(code: string): void;
  refreshVoice(code: string): void;
  /** The gift picker for the mic holder. */
  openMicGift(code: string, userId: string, name: string | null): void;
  /** The error of the room's last failed join, or null. */
  joinFailure(code: string): unknown;
  settings: DeviceSettings;
  /** The catalogue that draws the owner's crown and badge; none: the row shows no badges. */
  badges?: OwnerBadgeSource;
}

export type OwnerBadgeSource = Pick<Tiers, 'crownBadge' | 'crownName' | 'shownBadge'>;

/** The owner's crown and shown badge, as beside the name in the member list; null when neither. */
function ownerBadges(doc: Document, owner: User, source: OwnerBadgeSource | undefined): HTMLElement | null {
  if (!source) return null;
  const crownTier = typeof owner.crownSubTier === 'string' && owner.crownSubTier ? owner.crownSubTier : null;
  const crown = crownTier ? source.crownBadge(crownTier) : null;
  const badge = source.shownBadge(owner);
  if (!crown && !badge) return null;
  return element(doc, 'span', { className: 'user-item-badges' }, [
    crownTier && crown ? element(doc, 'span', { className: 'user-item-crown', attrs: { title: `${source.crownName(crownTier) ?? crownTier} Crown` } }, [crown]) : null,
    badge ? element(doc, 'span', { className: 'user-item-sub-badge', attrs: { title: badge.title } }, [badge.mark]) : null,
  ]);
}

/** The mic-owner box's content, compared as data rather than as markup. */
function ownerKey(owner: User | null, me: unknown, badges: HTMLElement | null): string {
  if (!owner) return 'none';
  return JSON.stringify([owner.id, shownName(owner), nameColorOf(owner), sameId(owner.id, me), badges?.outerHTML ?? '']);
}

export class VoicePanel {
  private meterTimer: TimerHandle | null = null;
  private readonly ownerMisses = new Map<string, number>();
  /** What each room's meter shows now, so a tick that would draw the same thing draws nothing. */
  private readonly meterShown = new Map<string, string>();
  private readonly ownerKeys = new Map<string, string>();
  private readonly speakerMuted = new Map<string, boolean>();
  private readonly volumeBeforeMute = new Map<string, number>();

  constructor(private readonly deps: PanelDeps) {}

  private room(code: string): RoomMounts {
    return roomWindow(this.deps.doc, code);
  }

  private panelVoice(code: string): PanelVoice {
    const voice = this.deps.voice(code);
    const roster = this.deps.roster(code);
    return {
      inVoice: Boolean(voice),
      isOwner: voice?.isMicOwner() === true,
      snatchArmed: voice?.isJumpActivated() === true,
      handRaised: voice?.isHandRaised === true,
      muted: voice?.isMuted === true,
      rosterHasOwner: roster?.micOwnerId !== null && roster?.micOwnerId !== undefined,
    };
  }

  private applyButton(button: HTMLButtonElement | null, state: ButtonState): void {
    if (!button) return;
    button.classList.remove(...BUTTON_CLASSES);
    button.classList.add(...state.classes);
    button.textContent = state.text;
    // The room's own settings may also switch a control off.
    button.disabled = !state.enabled || button.classList.contains('room-setting-disabled');
    button.dataset.title ??= button.title;
    button.title = state.title ?? button.dataset.title;
  }

  /** `renderVoicePanel`. */
  render(code: string): void {
    const room = this.room(code);
    if (!room.root()) return;
    const channel = this.deps.channel(code);
    const section = room.part('voiceSection');
    if (section) section.style.display = channel && !switchOn(channel.voice_enabled) ? 'none' : '';
    this.renderOwnerBox(code);
    const v = this.panelVoice(code);
    const failure = v.inVoice ? null : this.deps.joinFailure(code);
    const why = failure === null ? null : joinFailureText(failure);
    const explained = (state: ButtonState): ButtonState => (why && !state.enabled ? { ...state, title: why } : state);
    this.applyButton(room.part('micLock'), explained(lockButton(v)));
    this.applyButton(room.part('selfMute'), explained(selfMuteButton(v)));
    this.applyButton(room.part('raiseHand'), explained(raiseButton(v)));
    this.applyButton(room.part('snatchMic'), explained(snatchButton(v)));
    this.renderNote(code, why ?? (this.deps.voice(code)?.requests.slow() ? 'Waiting for the server to answer…' : null));
    const leave = room.part('leaveVoice');
    if (leave) leave.disabled = false;
    const join = room.part('voiceJoin');
    if (join) join.style.display = 'none';
    const percent = storedVolume(this.deps.local?.getItem(ROOM_VOLUME_KEY + code) ?? null);
    this.showVolume(code, percent);
    const voice = this.deps.voice(code);
    if (voice && Math.abs(voice._masterVolume - percent / 100) > 0.001) voice.setMasterVolume(percent / 100);
    const mute = room.part('muteSpeaker');
    if (mute) {
      const muted = this.speakerMuted.get(code) === true;
      mute.classList.toggle('muted', muted);
      mute.title = muted ? 'Unmute current speaker' : 'Mute current speaker';
    }
  }

  /**
   * One line under the mic-owner box: why voice is off, or that a request waits for the server. Its line
   * is kept while empty, so a note arriving after the room has drawn does not push the member list down.
   */
  private renderNote(code: string, text: string | null): void {
    let note = this.room(code).part('voiceNote');
    if (!note) {
      const box = this.room(code).part('voiceUsers');
      if (!box) return;
      note = element(this.deps.doc, 'div', { className: 'room-float-voice-note', attrs: { id: this.room(code).idOf('voiceNote'), role: 'status' } });
      box.after(note);
    }
    if (!note) return;
    note.textContent = text ?? '';
    note.hidden = !text;
  }

  private renderOwnerBox(code: string): void {
    const box = this.room(code).part('voiceUsers');
    if (!box) return;
    const roster = this.deps.roster(code);
    const me = this.deps.currentUser()?.id;
    const owner = roster && roster.micOwnerId !== null ? roster.users.find((u) => sameId(u.id, roster.micOwnerId)) ?? null : null;
    const { doc } = this.deps;
    const badges = owner ? ownerBadges(doc, owner, this.deps.badges) : null;
    const key = ownerKey(owner, me, badges);
    if (this.ownerKeys.get(code) === key && box.childNodes.length) return;
    this.ownerKeys.set(code, key);
    if (!owner) {
      box.replaceChildren(element(doc, 'div', { className: 'voice-empty', text: 'Lock on Mic to use Voice' }));
      return;
    }
    const color = safeColor(nameColorOf(owner)) ?? 'var(--text-muted)';
    const row = element(doc, 'div', { className: 'user-item voice-user-item', attrs: { 'data-user-id': String(owner.id) } }, [
      element(doc, 'span', { className: 'voice-owner-dot', style: { background: color } }),
      element(doc, 'span', { className: 'voice-owner-badge', text: '🎙️', attrs: { title: 'Mic Owner' } }),
      element(doc, 'b', { className: 'voice-owner-name', text: shownName(owner), style: { color } }),
      sameId(owner.id, me) ? null : element(doc, 'button', { className: 'mic-gift-btn', text: '🎁', attrs: { type: 'button', title: 'Send a Gift', 'data-gift-target': String(owner.id) } }),
      badges,
    ]);
    box.replaceChildren(row);
  }

  private showVolume(code: string, percent: number): void {
    const slider = this.room(code).part('volumeSlider');
    if (slider) slider.value = String(percent);
    const value = this.room(code).part('volumeValue');
    if (value) value.textContent = `${percent}%`;
    const icon = this.room(code).part('volumeToggle')?.querySelector('.room-volume-icon');
    if (icon) icon.textContent = volumeIcon(percent);
  }

  /** Slider input: a muted speaker un-mutes to the slider's value. */
  setVolume(code: string, percent: number): void {
    const p = Math.min(100, Math.max(0, Math.round(percent)));
    this.speakerMuted.set(code, false);
    this.deps.local?.setItem(ROOM_VOLUME_KEY + code, String(p));
    this.showVolume(code, p);
    this.deps.voice(code)?.setMasterVolume(p / 100);
    this.render(code);
  }

  toggleSpeaker(code: string): void {
    const muted = this.speakerMuted.get(code) === true;
    if (!muted) {
      const current = storedVolume(this.deps.local?.getItem(ROOM_VOLUME_KEY + code) ?? null);
      this.volumeBeforeMute.set(code, current > 0 ? current : 100);
      this.deps.local?.setItem(ROOM_VOLUME_KEY + code, '0');
      this.deps.voice(code)?.setMasterVolume(0);
      this.speakerMuted.set(code, true);
    } else {
      const restore = this.volumeBeforeMute.get(code) ?? 100;
      this.deps.local?.setItem(ROOM_VOLUME_KEY + code, String(restore));
      this.deps.voice(code)?.setMasterVolume(restore / 100);
      this.speakerMuted.set(code, false);
    }
    this.render(code);
  }

  private redrawSoon(code: string): void {
    this.deps.clock.setTimeout(() => this.render(code), REDRAW_AFTER_MS);
  }

  /** LOCK. */
  toggleMicLock(code: string): void {
    const voice = this.deps.voice(code);
    if (!voice) return;
    if (voice.isMicOwner()) {
      this.deps.lowerHandOnMain(code);
      voice.releaseMicOwnership();
    } else if (voice.canEnableMic()) {
      voice.claimMicOwnership();
    }
    this.redrawSoon(code);
  }

  /** RAISE. */
  toggleHand(code: string): void {
    const voice = this.deps.voice(code);
    if (!voice || voice.isMicOwner()) return;
    if (voice.isHandRaised) voice.lowerHand();
    else voice.raiseHand();
    this.redrawSoon(code);
  }

  /** SNATCH. */
  toggleSnatch(code: string): void {
    const voice = this.deps.voice(code);
    if (!voice) return;
    const done = (): void => this.redrawSoon(code);
    if (voice.isMicOwner()) {
      voice.isHandRaised = false;
      this.deps.lowerHandOnMain(code);
      voice.jumpReleaseMic().then(done, done);
    } else if (voice.isJumpActivated()) {
      voice.jumpDeactivate().then(done, done);
    } else {
      voice.jumpActivate().then(done, done);
    }
    this.redrawSoon(code);
  }

  toggleSelfMute(code: string): void {
    this.deps.voice(code)?.toggleMute();
    this.render(code);
  }

  /** `wireVoiceControls`: the room window's voice controls; the disposer unwires them. */
  wire(code: string): Disposer {
    const { doc } = this.deps;
    const store = new DisposableStore();
    const room = this.room(code);
    const click = (name: RoomPart, fn: (event: MouseEvent) => void): void => {
      const target = room.part(name);
      if (target) store.add(listenDom(target, 'click', fn));
    };
    click('micLock', () => this.toggleMicLock(code));
    click('raiseHand', () => this.toggleHand(code));
    click('snatchMic', () => this.toggleSnatch(code));
    click('selfMute', () => this.toggleSelfMute(code));
    click('leaveVoice', () => this.deps.refreshVoice(code));
    click('muteSpeaker', () => this.toggleSpeaker(code));
    click('voiceSettings', () => this.deps.settings.toggle(code, room.part('voiceSettings')));
    click('voiceTab', () => {
      const tab = room.part('voiceTab');
      const open = room.part('sidebar')?.classList.toggle('room-float-sidebar-open') ?? false;
      tab?.setAttribute('aria-pressed', String(open));
    });
    const toggle = room.part('volumeToggle');
    const popup = room.part('volumePopup');
    if (toggle && popup) {
      store.add(listenDom(toggle, 'click', (event) => {
        event.stopPropagation();
        popup.classList.toggle('visible');
        toggle.classList.toggle('active', popup.classList.contains('visible'));
      }));
      store.add(listenDom(doc, 'click', (event) => {
        const target = event.target as Node | null;
        if (!popup.classList.contains('visible') || (target && (popup.contains(target) || toggle.contains(target)))) return;
        popup.classList.remove('visible');
        toggle.classList.remove('active');
      }));
    }
    const slider = room.part('volumeSlider');
    if (slider) store.add(listenDom(slider, 'input', () => this.setVolume(code, Number(slider.value))));
    const box = room.part('voiceUsers');
    if (box) {
      store.add(listenDom(box, 'click', (event) => {
        const gift = (event.target as HTMLElement | null)?.closest?.('.mic-gift-btn');
        const userId = gift?.getAttribute('data-gift-target');
        if (!userId) return;
        const holder = this.deps.roster(code)?.users.find((u) => sameId(u.id, userId));
        this.deps.openMicGift(code, userId, holder ? shownName(holder) : null);
      }));
    }
    this.render(code);
    return () => {
      store.dispose();
      this.deps.settings.closeIfRoom(code);
      this.ownerKeys.delete(code);
    };
  }

  /** The Enter key closes the settings panel, every volume pop-up and every room emoji picker. */
  listen(): Disposer {
    const { doc } = this.deps;
    return listenDom(doc, 'keydown', (event) => {
      if (event.key !== 'Enter') return;
      let closed = this.deps.settings.close();
      for (const popup of partsOfEveryRoom(doc, 'volumePopup')) {
        if (!popup.classList.contains('visible')) continue;
        popup.classList.remove('visible');
        closed = true;
      }
      for (const button of partsOfEveryRoom(doc, 'volumeToggle')) button.classList.remove('active');
      for (const picker of roomEmojiPickers(doc)) {
        if (picker.hidden || picker.style.display !== 'flex') continue;
        picker.style.display = 'none';
        picker.hidden = true;
        closed = true;
      }
      if (closed) {
        event.preventDefault();
        event.stopPropagation();
      }
    }, { capture: true });
  }

  closeSettingsOf(code: string): void {
    this.deps.settings.closeIfRoom(code);
  }

  signedOut(): void {
    this.speakerMuted.clear();
    this.volumeBeforeMute.clear();
    this.stopMeters();
    this.meterShown.clear();
  }

  /** The talking indicator of the owner's row. */
  talking(code: string, userId: unknown, talking: boolean): void {
    const box = this.room(code).part('voiceUsers');
    for (const row of box?.querySelectorAll<HTMLElement>('.voice-user-item') ?? []) {
      if (sameId(row.getAttribute('data-user-id'), userId)) row.classList.toggle('talking', talking);
    }
  }

  // ----- meters -----

  startMeters(): void {
    if (this.meterTimer !== null) return;
    this.meterTimer = this.deps.clock.setInterval(() => this.meterTick(), METER_INTERVAL_MS);
  }

  stopMeters(): void {
    if (this.meterTimer !== null) this.deps.clock.clearInterval(this.meterTimer);
    this.meterTimer = null;
  }

  ownerChanged(code: string): void {
    this.startMeters();
    this.ownerMisses.set(code, 0);
    const voice = this.deps.voice(code);
    const owner = voice?.micOwnerId ?? null;
    if (voice && owner !== null && !voice.isMicOwner() && voice.getUserAudioLevel(owner) === 0) this.waitOwnerLevel(code, voice, owner);
  }

  private waitOwnerLevel(code: string, voice: RoomVoice, owner: number): void {
    let tries = 0;
    const poll = (): void => {
      tries++;
      if (voice.getUserAudioLevel(owner) > 0 || tries >= WAIT_OWNER_TRIES) return this.meterRoom(code, voice);
      this.deps.clock.setTimeout(poll, WAIT_OWNER_MS);
    };
    this.deps.clock.setTimeout(poll, WAIT_OWNER_MS);
  }

  private meterTick(): void {
    for (const [code, voice] of this.deps.voices()) {
      if (!voice.inVoice) continue;
      const owner = voice.micOwnerId;
      if (owner !== null && !voice.isMicOwner()) {
        const misses = voice.getUserAudioLevel(owner) === 0 ? (this.ownerMisses.get(code) ?? 0) + 1 : 0;
        this.ownerMisses.set(code, misses % OWNER_CHECK_EVERY);
        if (misses && misses % OWNER_CHECK_EVERY === 0) this.waitOwnerLevel(code, voice, owner);
      }
      this.meterRoom(code, voice);
    }
  }

  /** One meter tick of a visible room window. */
  private meterRoom(code: string, voice: RoomVoice): void {
    const root = this.room(code).root();
    if (!root || root.style.display === 'none') return;
    const owner = voice.micOwnerId;
    const level = voice.isMicOwner() ? voice.getMicLevel() : owner !== null ? voice.getUserAudioLevel(owner) : 0;
    const bars = this.room(code).part('audioBars');
    let rebuilt = false;
    if (bars && bars.childElementCount !== METER_BARS) {
      bars.replaceChildren(...Array.from({ length: METER_BARS }, (_, i) => element(this.deps.doc, 'span', { attrs: { 'data-index': String(i), 'data-zone': barZone(i) } })));
      rebuilt = true;
    }
    const { active, height } = meterBars(level);
    const roster = this.deps.roster(code);
    const display = owner !== null || (roster?.micOwnerId ?? null) !== null ? 'flex' : 'none';
    // Whole pixels and percents: a finer change is not seen, and an unchanged meter costs no style work.
    const shown = `${active} ${Math.round(height)} ${Math.round(level)} ${display}`;
    if (!rebuilt && this.meterShown.get(code) === shown) return;
    this.meterShown.set(code, shown);
    bars?.querySelectorAll<HTMLElement>('span').forEach((bar, i) => {
      bar.classList.toggle('active', i < active);
      bar.style.height = i < active ? `${Math.round(height)}px` : '0px';
    });
    const fill = root.querySelector<HTMLElement>('.mic-level-fill');
    if (fill) fill.style.width = `${Math.round(level)}%`;
    const row = this.room(code).part('micLevel');
    if (row) row.style.display = display;
  }
}
