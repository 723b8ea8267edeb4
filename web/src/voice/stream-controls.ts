// The room window's stream controls: the camera and screen buttons and menu items, the own
// stream windows ("My Camera", "My Screen"), the view-screen button with its picker, the camera
// chip, and the viewers of the own streams that the stream and viewers windows ask for.
import { sameId, shownName, type User } from '../net/records';
import type { AddSocketHandler } from '../net/socket-events';
import type { StreamKind, Viewer } from '../popout/stream-rules';
import { chipValue, roomWindow, type RoomMounts } from '../rooms/setup';
import { BUS, type WindowBus } from '../shell/bus';
import type { NoticeKind } from '../ui/notices';
import { nameColorOf } from '../util/colors';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { viewScreenLabel } from './media-rules';
import type { RoomVoice } from './room-voice';
import { ScreenPicker, type Sharer } from './screen-picker';
import type { VoiceRoster } from './voice-rules';

export interface StreamControlsDeps {
  doc: Document;
  bus: WindowBus;
  currentUser(): User | null;
  /** The room's voice session while it is in voice. */
  voice(code: string): RoomVoice | null;
  voices(): Map<string, RoomVoice>;
  roster(code: string): VoiceRoster | null;
  addSocketHandler: AddSocketHandler;
  openStreamWindow(kind: StreamKind, code: string, userId: unknown, title: string, name?: string, color?: string): void;
  openViewersWindow(code: string): void;
  closeWindow(label: string): void;
  notice(message: string, kind: NoticeKind): void;
  focusRoomWindow(code: string): void;
  /** The window chrome's routine around the system's display picker. */
  aroundPicker(run: () => Promise<MediaStream>): Promise<MediaStream>;
  /** The one rule for sharing a screen here (toolbar, menu and buttons alike). */
  mayShareScreen(code: string): boolean;
  rosterChanged(code: string): void;
}

interface Watchers {
  cam: Viewer[];
  screen: Viewer[];
}

const POPOUT_PICKER_ERRORS = new Set(['InvalidAccessError', 'InvalidStateError']);
const CANCELLED = new Set(['NotAllowedError', 'AbortError']);

export class StreamControls {
  readonly streamViewers = new Map<string, Watchers>();
  private readonly pickers = new Map<string, ScreenPicker>();

  constructor(private readonly deps: StreamControlsDeps) {}

  private room(code: string): RoomMounts {
    return roomWindow(this.deps.doc, code);
  }

  private me(): unknown {
    return this.deps.currentUser()?.id;
  }

  /** A new session of the room: its own streams open their windows, its sharers redraw. */
  attach(code: string, voice: RoomVoice): void {
    const own = (kind: StreamKind) => (userId: unknown, stream: MediaStream | null): void => {
      if (!sameId(userId, this.me())) return;
      if (stream) this.deps.openStreamWindow(kind, code, userId, kind === 'cam' ? 'My Camera' : 'My Screen');
      this.updateStreamButtons(code);
    };
    voice.media.onWebcamStream = own('cam');
    voice.media.onScreenStream = own('screen');
    voice.media.onSharersChanged = () => this.refreshScreenSharers(code);
  }

  private markOwnCamera(code: string, on: boolean): void {
    const roster = this.deps.roster(code);
    const me = this.me();
    if (!roster || me === undefined) return;
    if (on) roster.camUsers.add(String(me));
    else roster.camUsers.delete(String(me));
    this.deps.rosterChanged(code);
  }

  async toggleCamera(code: string): Promise<void> {
    const voice = this.deps.voice(code);
    if (voice?.media.isWebcamActive) {
      voice.media.stopWebcam();
      this.markOwnCamera(code, false);
    } else if (voice && (await voice.media.startWebcam())) {
      this.markOwnCamera(code, true);
    }
    this.updateStreamButtons(code);
  }

  /** Stopping is always allowed; only starting asks the screen-share rule. */
  async toggleScreenShare(code: string): Promise<void> {
    const voice = this.deps.voice(code);
    if (voice?.media.isScreenSharing) voice.media.stopScreenShare();
    else if (voice && this.deps.mayShareScreen(code)) await voice.media.shareScreen((run) => this.deps.aroundPicker(run));
    this.updateStreamButtons(code);
  }

  /** The room's rules changed: a share they no longer allow stops by itself, and the user is told. */
  enforceSharingRule(code: string): void {
    const voice = this.deps.voice(code);
    if (!voice?.media.isScreenSharing || this.deps.mayShareScreen(code)) return;
    voice.media.stopScreenShare();
    this.deps.notice('Screen sharing was turned off in this room, so your share stopped', 'info');
    this.updateStreamButtons(code);
  }

  async changeSharedScreen(code: string, fromPopout = false): Promise<void> {
    const voice = this.deps.voice(code);
    if (!voice) return;
    if (fromPopout) this.deps.focusRoomWindow(code);
    try {
      await voice.media.changeScreenSource((run) => this.deps.aroundPicker(run));
    } catch (err) {
      const name = (err as { name?: unknown })?.name;
      if (fromPopout && typeof name === 'string' && POPOUT_PICKER_ERRORS.has(name)) {
        this.deps.notice('Use Tools ▸ Change Source in the room window to pick a new screen', 'info');
      } else if (typeof name !== 'string' || !CANCELLED.has(name)) {
        console.warn('[RoomVoice] Change screen source failed:', err);
        this.deps.notice('Could not change the shared screen', 'error');
      }
    }
    this.updateStreamButtons(code);
  }

  updateStreamButtons(code: string): void {
    const media = this.deps.voice(code)?.media;
    const cam = media?.isWebcamActive === true;
    const screen = media?.isScreenSharing === true;
    this.room(code).part('cameraButton')?.classList.toggle('sharing', cam);
    this.room(code).part('screenButton')?.classList.toggle('sharing', screen);
    const menu = this.room(code).part('menubar');
    const item = (action: string): HTMLElement | null => menu?.querySelector<HTMLElement>(`[data-action="${action}"]`) ?? null;
    const camItem = item('toggle-camera');
    if (camItem) camItem.textContent = cam ? '📷 Stop Camera' : '📷 Camera';
    const screenItem = item('toggle-screen');
    if (screenItem) screenItem.textContent = screen ? '🖥️ Stop Sharing' : '🖥️ Share Screen';
    const change = item('change-screen-source');
    if (change) change.style.display = screen ? '' : 'none';
    this.updateCameraChip(code);
    this.syncViewers(code);
  }

  /** The room's sharers other than the signed-in user, with their names and colours. */
  sharersOf(code: string): Sharer[] {
    const media = this.deps.voices().get(code)?.media;
    if (!media) return [];
    const users = this.deps.roster(code)?.users ?? [];
    return [...media.screenSharers].filter((id) => !sameId(id, this.me())).map((id) => {
      const user = users.find((u) => sameId(u.id, id));
      const name = media.screenSharersMeta.get(id) || (user ? shownName(user) : '') || 'Someone';
      return { id, name, color: nameColorOf(user) };
    });
  }

  refreshScreenSharers(code: string): void {
    this.renderViewScreenButton(code);
    this.pickers.get(code)?.refill(this.sharersOf(code));
  }

  renderViewScreenButton(code: string): void {
    const button = this.room(code).part('viewScreenButton');
    if (!button) return;
    const sharers = this.sharersOf(code);
    const label = viewScreenLabel(sharers);
    button.style.display = label.hidden ? 'none' : '';
    button.title = label.text;
    button.dataset.screenCount = String(label.count);
    const { doc } = this.deps;
    const text = doc.createElement('span');
    text.className = 'room-view-screen-label';
    if (label.name !== null) {
      const name = doc.createElement('span');
      name.textContent = label.name;
      name.style.color = sharers[0]!.color;
      text.append('View ', name, "'s screen");
    } else {
      text.textContent = label.text;
    }
    button.replaceChildren(text);
  }

  private watch(code: string, sharer: Sharer): void {
    this.deps.openStreamWindow('screen', code, sharer.id, `${sharer.name}'s screen`, sharer.name, sharer.color);
  }

  private viewScreenClicked(code: string, button: HTMLElement): void {
    const picker = this.pickerOf(code);
    if (picker.isOpen) {
      picker.close();
      return;
    }
    const sharers = this.sharersOf(code);
    if (sharers.length === 1) this.watch(code, sharers[0]!);
    else if (sharers.length > 1) picker.open(button, sharers);
  }

  private pickerOf(code: string): ScreenPicker {
    let picker = this.pickers.get(code);
    if (!picker) this.pickers.set(code, (picker = new ScreenPicker(this.deps.doc, (sharer) => this.watch(code, sharer))));
    return picker;
  }

  updateCameraChip(code: string): void {
    const chip = this.room(code).part('cameraCount');
    if (!chip) return;
    const me = this.me();
    const others = [...(this.deps.roster(code)?.camUsers ?? [])].filter((id) => !sameId(id, me)).length;
    const count = others + (this.deps.voice(code)?.media.isWebcamActive ? 1 : 0);
    chip.style.display = count > 0 ? '' : 'none';
    const value = chipValue(chip);
    if (value) value.textContent = String(count);
  }

  /** The user menu's "View Camera". */
  openCameraWindow(code: string, userId: unknown, name?: string): void {
    const user = this.deps.roster(code)?.users.find((u) => sameId(u.id, userId));
    const shown = name || (user ? shownName(user) : '') || 'Someone';
    this.deps.openStreamWindow('cam', code, userId, `${shown}'s Camera`, shown, nameColorOf(user));
  }

  private viewersPayload(code: string): { code: string; cam: Viewer[]; screen: Viewer[]; sharingCam: boolean; sharingScreen: boolean } {
    const media = this.deps.voice(code)?.media;
    const watchers = this.streamViewers.get(code);
    const sharingCam = media?.isWebcamActive === true;
    const sharingScreen = media?.isScreenSharing === true;
    return { code, cam: sharingCam ? watchers?.cam ?? [] : [], screen: sharingScreen ? watchers?.screen ?? [] : [], sharingCam, sharingScreen };
  }

  publishViewers(code: string): void {
    this.deps.bus.emit(BUS.roomViewersData, this.viewersPayload(code));
  }

  syncViewers(code: string): void {
    const media = this.deps.voice(code)?.media;
    if (media?.isWebcamActive || media?.isScreenSharing) this.publishViewers(code);
    else this.deps.closeWindow(`viewers-${code}`);
  }

  /** The room's voice ended: its viewers and picker go. */
  left(code: string): void {
    this.streamViewers.delete(code);
    this.pickers.get(code)?.close();
    this.pickers.delete(code);
    // The room's sharers went with its voice: the button must not offer screens nobody can watch.
    this.renderViewScreenButton(code);
  }

  /** The room window's own stream controls. */
  wire(code: string): Disposer {
    const button = this.room(code).part('viewScreenButton');
    const store = new DisposableStore();
    if (button) store.add(listenDom(button, 'click', () => this.viewScreenClicked(code, button)));
    this.refreshScreenSharers(code);
    this.updateStreamButtons(code);
    return () => store.dispose();
  }

  private watchersOf(code: string): Watchers {
    let entry = this.streamViewers.get(code);
    if (!entry) this.streamViewers.set(code, (entry = { cam: [], screen: [] }));
    return entry;
  }

  private cameraRoom(channelCode: string | undefined): string | null {
    const withCamera = [...this.deps.voices()].filter(([, voice]) => voice.inVoice && voice.media.isWebcamActive).map(([code]) => code);
    // The list counts the camera of one room: never given to another.
    if (channelCode !== undefined) return withCamera.includes(channelCode) ? channelCode : null;
    return withCamera.length === 1 ? withCamera[0]! : null;
  }

  listen(): Disposer {
    const { bus, addSocketHandler } = this.deps;
    const store = new DisposableStore();
    const me = (id: unknown): boolean => sameId(id, this.me());
    store.add(bus.listen(BUS.streamPopoutClosed, ({ code, kind, targetUserId }) => {
      const media = this.deps.voice(code)?.media;
      if (!media || !me(targetUserId)) return;
      if (kind === 'cam' && media.isWebcamActive) void this.toggleCamera(code);
      if (kind === 'screen' && media.isScreenSharing) {
        media.stopScreenShare();
        this.updateStreamButtons(code);
      }
    }));
    store.add(bus.listen(BUS.streamPopoutChangeSource, ({ code, targetUserId }) => {
      if (me(targetUserId)) void this.changeSharedScreen(code, true);
    }));
    store.add(bus.listen(BUS.roomViewersRequest, ({ code }) => {
      if (this.deps.voice(code)) this.publishViewers(code);
    }));
    store.add(addSocketHandler('active-webcam-users', ({ channelCode: code, users }) => {
      const roster = code ? this.deps.roster(code) : null;
      if (!code || !roster) return;
      roster.camUsers = new Set(users.map((u) => String(u.id)));
      this.updateCameraChip(code);
      this.deps.rosterChanged(code);
    }));
    for (const [event, on] of [['webcam-started', true], ['webcam-stopped', false]] as const) {
      store.add(addSocketHandler(event, ({ channelCode: code, userId }) => {
        const roster = code ? this.deps.roster(code) : null;
        if (!code || !roster) return;
        if (on) roster.camUsers.add(String(userId));
        else roster.camUsers.delete(String(userId));
        this.updateCameraChip(code);
        this.deps.rosterChanged(code);
      }));
    }
    store.add(addSocketHandler('webcam-viewers-update', ({ channelCode, cameraUserId, viewers }) => {
      if (!me(cameraUserId)) return;
      const code = this.cameraRoom(channelCode);
      if (!code) return;
      this.watchersOf(code).cam = viewers;
      this.publishViewers(code);
    }));
    store.add(addSocketHandler('stream-viewers-update', ({ channelCode: code, streams }) => {
      if (!this.deps.voice(code)) return;
      this.watchersOf(code).screen = streams.find((s) => me(s.sharerId))?.viewers ?? [];
      this.publishViewers(code);
    }));
    return () => {
      store.dispose();
      for (const picker of this.pickers.values()) picker.close();
      this.pickers.clear();
    };
  }
}
