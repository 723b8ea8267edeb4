// The parts of a room window that other features fill or listen to, by name. The frame's ids stay
// in this folder: a feature asks a room's window for its voice controls or its music bar, never
// spells the id. Lookups go by id, so a room code needs no escaping.
import { ROOM_Z_FLOOR } from '../ui/z-order';
import { EMPTY_CLASS, emptyNote } from './chat/message-list';

/** Each part's template id; the room window suffixes it with "-" + the room's code. */
const PART_IDS = {
  window: 'room-float-modal',
  connBanner: 'room-float-conn-banner',
  body: 'room-float-body',
  messages: 'room-float-messages',
  menubar: 'room-float-menubar',
  emojiPicker: 'room-float-emoji-picker',
  // The voice sidebar.
  sidebar: 'room-float-sidebar',
  voiceTab: 'room-float-voice-tab',
  voiceSection: 'room-float-voice-section',
  voiceJoin: 'room-float-voice-join',
  voiceUsers: 'room-float-voice-users',
  voiceNote: 'room-float-voice-note',
  micLock: 'room-float-sb-lock',
  selfMute: 'room-float-sb-selfmute',
  raiseHand: 'room-float-sb-raise',
  snatchMic: 'room-float-sb-jump',
  leaveVoice: 'room-float-sb-leave',
  muteSpeaker: 'room-float-sb-mute-btn',
  voiceSettings: 'room-float-sb-settings',
  volumeToggle: 'room-float-sb-vol-toggle',
  volumePopup: 'room-float-sb-vol-container',
  volumeSlider: 'room-float-sb-vol-slider',
  volumeValue: 'room-float-sb-vol-value',
  audioBars: 'room-float-sb-audio-bars',
  micLevel: 'room-float-sb-mic-level',
  // The toolbar.
  cameraButton: 'room-float-tb-cam',
  screenButton: 'room-float-tb-screen',
  viewScreenButton: 'room-float-tb-view-screen',
  cameraCount: 'room-float-camera-count',
  triviaButton: 'room-float-tb-trivia',
  nttButton: 'room-float-tb-ntt',
  musicPanelButton: 'room-float-tb-ytmusic',
  karaokeButton: 'room-float-tb-karaoke',
  // The music bar, and the player frames the music makes in it.
  musicBar: 'room-float-music-bar',
  musicEmbed: 'room-float-music-embed',
  musicLabel: 'room-float-music-label',
  musicUpNext: 'room-float-music-upnext',
  musicHint: 'room-float-music-hint',
  musicSharer: 'room-float-music-sharer',
  musicSharerLabel: 'room-float-music-sharer-label',
  musicNext: 'room-float-music-next-btn',
  musicStop: 'room-float-music-stop-btn',
  musicMute: 'room-float-music-mute-btn',
  musicCollapse: 'room-float-music-collapse-btn',
  musicQueue: 'room-float-music-queue-btn',
  musicFrame: 'room-float-music-iframe',
  musicHostFrame: 'room-float-music-host',
} as const;

export type RoomPart = keyof typeof PART_IDS;

type ButtonPart =
  | 'voiceTab' | 'voiceJoin' | 'micLock' | 'selfMute' | 'raiseHand' | 'snatchMic' | 'leaveVoice' | 'muteSpeaker'
  | 'voiceSettings' | 'volumeToggle' | 'cameraButton' | 'screenButton' | 'viewScreenButton' | 'triviaButton'
  | 'nttButton' | 'musicPanelButton' | 'karaokeButton' | 'musicNext' | 'musicStop' | 'musicMute' | 'musicCollapse'
  | 'musicQueue';

/** Parts whose element is not a plain element. */
type PartTypes = { [K in ButtonPart]: HTMLButtonElement } & { volumeSlider: HTMLInputElement };

export type RoomPartElement<K extends RoomPart> = K extends keyof PartTypes ? PartTypes[K] : HTMLElement;

/** Parts that carry their name as a class too, so every room window's one is found at once. */
type ClassedPart = 'window' | 'connBanner' | 'voiceSettings' | 'volumeToggle' | 'volumePopup';

export interface RoomMounts {
  readonly code: string;
  /** The window's root element, or null when this page does not show the room. */
  root(): HTMLElement | null;
  part<K extends RoomPart>(name: K): RoomPartElement<K> | null;
  /** The id of a part a feature makes itself, such as a player frame or a note. */
  idOf(name: RoomPart): string;
}

/** The room window of the code in this document; its parts answer null while it is not built. */
export function roomWindow(doc: Document, code: string): RoomMounts {
  const idOf = (name: RoomPart): string => `${PART_IDS[name]}-${code}`;
  return {
    code,
    root: () => doc.getElementById(idOf('window')),
    part: <K extends RoomPart>(name: K) => doc.getElementById(idOf(name)) as RoomPartElement<K> | null,
    idOf,
  };
}

/** The part of that name in every room window of the document. */
export function partsOfEveryRoom(doc: Document, name: ClassedPart): HTMLElement[] {
  return [...doc.querySelectorAll<HTMLElement>(`.${PART_IDS[name]}`)];
}

/** The stacking order of the highest room window but one left out, never below the floor. */
export function topRoomZ(doc: Document, except: HTMLElement | null = null): number {
  let top = ROOM_Z_FLOOR;
  for (const root of partsOfEveryRoom(doc, 'window')) {
    if (root !== except) top = Math.max(top, Number.parseInt(root.style.zIndex, 10) || 0);
  }
  return top;
}

/** The part of that name holding the node (an event's target), in whichever room window it is. */
export function partAround(node: EventTarget | null, name: ClassedPart): HTMLElement | null {
  return (node as Element | null)?.closest?.<HTMLElement>(`.${PART_IDS[name]}`) ?? null;
}

/** The part of that name holding an event's target, with its room's code, in any room window. */
export function roomPartAt<K extends RoomPart>(target: EventTarget | null, name: K): { el: RoomPartElement<K>; code: string } | null {
  const prefix = `${PART_IDS[name]}-`;
  const el = (target as Element | null)?.closest?.(`[id^="${prefix}"]`) as RoomPartElement<K> | null | undefined;
  return el ? { el, code: el.id.slice(prefix.length) } : null;
}

/** Every room emoji picker of the document, the greeter editor's included. */
export function roomEmojiPickers(doc: Document): HTMLElement[] {
  const name = PART_IDS.emojiPicker;
  return [...doc.querySelectorAll<HTMLElement>(`[id^="${name}-"], .${name}`)];
}

/** The number shown in a chip of the toolbar. */
export function chipValue(chip: HTMLElement): HTMLElement | null {
  return chip.querySelector<HTMLElement>('.room-float-chip-value');
}

/** Takes the "No messages yet" note out of a room's message list before something is added. */
export function dropEmptyNote(list: HTMLElement): void {
  list.querySelector(`:scope > .${EMPTY_CLASS}`)?.remove();
}

/** Puts the note back when what took its place went and left the list with nothing. */
export function restoreEmptyNote(list: HTMLElement): void {
  if (!list.firstElementChild) list.append(emptyNote(list.ownerDocument));
}
