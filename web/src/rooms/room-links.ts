// What the room window hands to features that live elsewhere (voice, cameras, owner tools,
// reports, the user menu). Each does nothing until its feature assigns it.
import type { TierFeature } from '../tiers/catalog';
import type { Disposer } from '../util/disposable';
import { emptyVoice, type RoomMember, type VoiceView } from './member-order';

/** Voice: the member list's view of it and the panel's wiring. */
export interface RoomVoiceLinks {
  /** The room's voice state as the member list reads it. */
  voiceOf(code: string): VoiceView;
  holdsMic(code: string): boolean;
  joinVoice(code: string): void;
  refreshVoice(code: string): void;
  /** Wires a new room window's voice panel; the disposer unwires it. */
  wireVoiceControls(code: string): Disposer;
}

/** Cameras and screen shares. */
export interface RoomStreamLinks {
  toggleCamera(code: string): void;
  toggleScreenShare(code: string): void;
  changeSharedScreen(code: string): void;
  /** The Tools menu opened: the camera and screen entries follow the streams. */
  updateStreamButtons(code: string): void;
  openCameraWindow(code: string, userId: unknown): void;
}

/** The dialogs and menus the toolbar and member list open: owner tools, reports, the user menu. */
export interface RoomDialogLinks {
  openRoomOptions(code: string): void;
  openInvite(code: string): void;
  openTopicDialog(code: string): void;
  openGreeter(code: string): void;
  openShortcuts(): void;
  openReport(kind: 'room' | 'issue', code: string, target: string): void;
  openUserMenu(code: string, userId: unknown, event: MouseEvent): void;
}

/** The room window's rich-text composer. */
export interface RoomComposerLinks {
  saveRoomFormatAsDefault(code: string): void;
  /** Makes the room window's rich-text composer; the disposer ends it. */
  attachComposer(code: string, toolbar: HTMLElement, box: HTMLElement): Disposer;
}

/** How the member list names and marks a member. */
export interface RoomMemberMarks {
  /** The local nickname of a user, or null. */
  nickname(userId: unknown): string | null;
  crownSortKey(tier: string): number | null;
  crownName(tier: string): string | null;
  crownBadge(tier: string): HTMLElement | null;
  shownBadge(member: RoomMember): { mark: HTMLElement; title: string } | null;
  iconBadge(id: string): HTMLElement | null;
  patronRank(userId: unknown): number | null;
}

/** What the user's and the room's tiers allow. */
export interface RoomTierLinks {
  userTierAllows(feature: TierFeature): boolean;
  /** The toolbar's screen button acts for the user (the menu item asks only the room's rule). */
  toolbarSharesScreen(): boolean;
  roomTierAllowsGames(code: string): boolean;
}

/** The room's music. */
export interface RoomMusicLinks {
  /** The room whose music is heard. */
  setAudibleRoom(code: string | null): void;
  /** The room's music and activities stop with the room. */
  stopRoomActivities(code: string): void;
}

export interface RoomLinks extends RoomVoiceLinks, RoomStreamLinks, RoomDialogLinks, RoomComposerLinks, RoomMemberMarks, RoomTierLinks, RoomMusicLinks {}

export function defaultRoomLinks(): RoomLinks {
  const nothing = (): void => {};
  return {
    voiceOf: () => emptyVoice(),
    holdsMic: () => false,
    joinVoice: nothing,
    refreshVoice: nothing,
    wireVoiceControls: () => nothing,
    toggleCamera: nothing,
    toggleScreenShare: nothing,
    changeSharedScreen: nothing,
    updateStreamButtons: nothing,
    openCameraWindow: nothing,
    openRoomOptions: nothing,
    openInvite: nothing,
    openTopicDialog: nothing,
    openGreeter: nothing,
    openShortcuts: nothing,
    openReport: nothing,
    saveRoomFormatAsDefault: nothing,
    attachComposer: () => nothing,
    openUserMenu: nothing,
    nickname: () => null,
    crownSortKey: () => null,
    crownName: () => null,
    crownBadge: () => null,
    shownBadge: () => null,
    iconBadge: () => null,
    patronRank: () => null,
    userTierAllows: () => false,
    toolbarSharesScreen: () => false,
    roomTierAllowsGames: () => false,
    setAudibleRoom: nothing,
    stopRoomActivities: nothing,
  };
}
