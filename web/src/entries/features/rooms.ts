// Room windows: their chat, their voice, and the links between the two.
import { createLightbox } from '../../messages/lightbox';
import { sameId } from '../../net/records';
import { memberNameColor } from '../../rooms/chat/member-color';
import { startRoomChat } from '../../rooms/chat/start-room-chat';
import { addRoomUnread } from '../../rooms/room-unread';
import { setUpOwnerTools, type OwnerTools } from '../../rooms/owner-tools';
import type {
  RoomComposerLinks, RoomDialogLinks, RoomMemberMarks, RoomMusicLinks, RoomStreamLinks, RoomTierLinks, RoomVoiceLinks,
} from '../../rooms/room-links';
import { setUpRooms } from '../../rooms/setup';
import { shell } from '../../shell/bridge';
import { keepVoiceAcrossReconnects, setUpVoice } from '../../voice/voice';
import { displayNameOf } from '../../app/nicknames';
import type { Tiers } from '../../tiers/tiers';
import { roomTierAllowsGames } from '../../tiers/catalog';
import type { Composers } from '../../composer/composers';
import type { FeatureContext } from './context';
import type { EmojiFeature } from './emoji';
import type { RoomMusic } from './music';
import type { RoomPort } from '../../usermenu/usermenu';

/** What the room windows lend the user menu, and the two menu links it fills in. */
export interface RoomsForMenu {
  port: RoomPort;
  startWhisper(code: string, target: { id: unknown; username: string }): void;
  openCameraWindow(code: string, userId: unknown): void;
  /** Every room's member list redraws. */
  redrawMembers(): void;
  setMenu(menu: {
    openUserMenu(code: string, userId: unknown, event: MouseEvent): void;
    openReport(kind: 'room' | 'issue', code: string, target: string): void;
  }): void;
}

export function wireRooms(ctx: FeatureContext, tiers: Tiers, composers: Composers, emoji: EmojiFeature, music: RoomMusic): RoomsForMenu {
  const { doc, clock, state, realtime, events, local, teardown } = ctx;
  const roomChat = startRoomChat({
    doc,
    clock,
    state,
    socket: ctx.socket,
    rest: ctx.rest,
    notice: ctx.notice,
    dialog: ctx.dialog,
    openImage: (url) => createLightbox({ doc }).open(url),
    // The room windows keep each room's member list; they are set up just below.
    members: (code) => rooms.windows.data.of(code).members,
    addRoomUnread: (code) => void addRoomUnread({ state, events, bridge: shell }, code),
    gameLine: (kind, code, message) => events.emit('roomGameLine', { kind, code, message, winner: (userId) => roomWinner(code, userId) }),
    historyShown: (code, messages) => events.emit('roomHistoryShown', { code, messages }),
    viewExtras: () => ({
      displayNameOf: (userId: unknown, fallback: string) => displayNameOf(local, userId, fallback),
      chatFontStacks: composers.fonts.fontStacks,
      ...emoji.view(),
    }),
    composerOf: (code) => composers.roomEditors.get(code) ?? null,
    editComposers: () => composers,
    shareMusic: (code, text) => music.shareMusic(code, text),
  });
  const roomWinner = (code: string, userId: unknown): { name: string; color: string } | null => {
    const member = rooms.windows.data.of(code).members.find((m) => sameId(m?.id, userId));
    return member && typeof member.username === 'string' ? { name: member.username, color: memberNameColor(member) } : null;
  };
  teardown.add(roomChat.dispose);

  const voice = setUpVoice({
    doc, clock, state, socket: ctx.socket, events, local, rest: ctx.rest,
    badges: tiers,
    streams: {
      bus: ctx.bus,
      openStreamWindow: (kind, code, userId, title, name, color) => void ctx.popouts.openStreamWindow(kind, code, userId, title, name, color),
      openViewersWindow: (code) => void ctx.popouts.openViewersWindow(code),
      closeWindow: (label) => void shell.lookupWindow(label).then((win) => win?.close()).catch(() => undefined), // already gone
      notice: ctx.notice,
      focusRoomWindow: () => ctx.chrome.bringForward(),
      aroundPicker: (run) => ctx.chrome.withOpaqueBackground(run),
      mayShareScreen: (code) => rooms.windows.mayShareScreen(code),
    },
  });
  const streams = voice.voices.streams;
  teardown.add(voice.dispose);
  music.attachVoice({
    roster: (code) => voice.voices.rosters.get(code)?.users ?? [],
    toggleMicLock: (code) => voice.voices.panel.toggleMicLock(code),
    toggleHand: (code) => voice.voices.panel.toggleHand(code),
  });

  // Late: the user menu reads these room windows, so it is wired after them; `setMenu` hands it over.
  let menu: Parameters<RoomsForMenu['setMenu']>[0] | null = null;
  const rooms = setUpRooms({
    doc,
    clock,
    state,
    realtime,
    socket: ctx.socket,
    bridge: shell,
    flags: ctx.chrome.flags,
    chat: roomChat.chat,
    events,
    local,
    popouts: ctx.popouts,
    notice: ctx.notice,
    showMainWindow: ctx.showMainWindow,
    links: {
      ...voiceLinks(voice.voices),
      ...streamLinks(streams),
      // The staff's tools are set up just below, over the room windows.
      ...dialogLinks(() => tools, () => menu),
      ...composerLinks(composers),
      ...memberMarks(tiers, local),
      ...tierLinks(tiers, state),
      ...musicLinks(music),
    },
  });
  teardown.add(rooms.dispose);
  const tools = setUpOwnerTools({
    doc,
    clock,
    state,
    events,
    socket: ctx.socket,
    windows: rooms.windows,
    api: ctx.api,
    notice: ctx.notice,
    openRoomInvite: (invitation) => void ctx.popouts.openRoomInvite(invitation),
    openRoomWindow: (channel) => ctx.popouts.openRoomWindow(channel, { untilListed: true }),
    setWindowTitle: ctx.setWindowTitle,
    closeWindow: () => ctx.windowAction('close'),
    toggleEmoji: (picker, insert, anchor) => emoji.togglePicker(picker, insert, anchor),
    renameAllowance: () => tiers.renameAllowance(),
  });
  teardown.add(tools.dispose);
  teardown.add(keepVoiceAcrossReconnects({ state, clock, realtime, events, sessions: voice.voices.sessions(), focusTarget: window }));

  const { data } = rooms.windows;
  return {
    port: {
      member: (code, userId) => data.of(code).members.find((m) => sameId(m?.id, userId)) ?? null,
      staff: (code) => ({
        createdBy: state.account.channels.find((c) => c.code === code)?.created_by,
        enforcers: data.of(code).enforcers,
        seniorEnforcers: data.of(code).seniorEnforcers,
      }),
      restricted(code, userId) {
        const r = data.restrictionOf(code, userId);
        return { voice: r?.voice === true, text: r?.text === true, camera: r?.camera === true };
      },
      disabled: (code, userId) => data.isDisabled(code, userId),
      handRaised: (code, userId) => voice.voices.listView(code).queue.some((entry) => sameId(entry.userId, userId)),
      cameraOn: (code, userId) => voice.voices.listView(code).camUsers.has(String(userId)),
      raise: (code) => rooms.windows.raise(code),
    },
    startWhisper: (code, target) => roomChat.chat.startWhisper(code, target),
    openCameraWindow: (code, userId) => streams.openCameraWindow(code, userId),
    redrawMembers: () => {
      for (const code of state.account.rooms.keys()) rooms.windows.scheduleMembers(code);
    },
    setMenu: (given) => {
      menu = given;
    },
  };
}

type RoomVoices = ReturnType<typeof setUpVoice>['voices'];

function voiceLinks(voices: RoomVoices): RoomVoiceLinks {
  return {
    voiceOf: (code) => voices.listView(code),
    holdsMic: (code) => voices.holdsMic(code),
    joinVoice: (code) => void voices.joinVoice(code),
    refreshVoice: (code) => void voices.refreshVoice(code),
    wireVoiceControls: (code) => {
      const panel = voices.panel.wire(code);
      const media = voices.streams.wire(code);
      return () => {
        panel();
        media();
      };
    },
  };
}

function streamLinks(streams: RoomVoices['streams']): RoomStreamLinks {
  return {
    toggleCamera: (code) => void streams.toggleCamera(code),
    toggleScreenShare: (code) => void streams.toggleScreenShare(code),
    changeSharedScreen: (code) => void streams.changeSharedScreen(code),
    updateStreamButtons: (code) => streams.updateStreamButtons(code),
    openCameraWindow: (code, userId) => streams.openCameraWindow(code, userId),
  };
}

/** The owner tools and the user menu are both wired after the room windows they act on. */
function dialogLinks(tools: () => OwnerTools, menu: () => Parameters<RoomsForMenu['setMenu']>[0] | null): RoomDialogLinks {
  return {
    openRoomOptions: (code) => tools().openRoomOptions(code),
    openInvite: (code) => tools().openInvite(code),
    openTopicDialog: (code) => tools().openTopicDialog(code),
    openGreeter: (code) => tools().openGreeter(code),
    openShortcuts: () => tools().openShortcuts(),
    openUserMenu: (code, userId, event) => menu()?.openUserMenu(code, userId, event),
    openReport: (kind, code, target) => menu()?.openReport(kind, code, target),
  };
}

function composerLinks(composers: Composers): RoomComposerLinks {
  return {
    saveRoomFormatAsDefault: (code) => composers.saveRoomFormatAsDefault(code),
    attachComposer: (code, toolbar, box) => {
      composers.attach('room', code, toolbar, box);
      return () => composers.detach('room', code);
    },
  };
}

function memberMarks(tiers: Tiers, local: Storage | null): RoomMemberMarks {
  return {
    nickname: (userId) => displayNameOf(local, userId, '') || null,
    crownSortKey: (tier) => tiers.crownSortKey(tier),
    crownName: (tier) => tiers.crownName(tier),
    crownBadge: (tier) => tiers.crownBadge(tier),
    shownBadge: (member) => tiers.shownBadge(member),
    iconBadge: (id) => tiers.iconBadge(id, ''),
    patronRank: (userId) => tiers.patronRank(userId),
  };
}

function tierLinks(tiers: Tiers, state: FeatureContext['state']): RoomTierLinks {
  return {
    userTierAllows: (feature) => tiers.ownTierAllows(feature),
    toolbarSharesScreen: () => tiers.toolbarSharesScreen(),
    roomTierAllowsGames: (code) => roomTierAllowsGames(tiers.catalog(), state.account.channels.find((c) => c.code === code)?.owner_sub_tier),
  };
}

function musicLinks(music: RoomMusic): RoomMusicLinks {
  return {
    setAudibleRoom: (code) => music.setAudibleRoom(code),
    stopRoomActivities: (code) => music.clearRoomMusic(code),
  };
}
