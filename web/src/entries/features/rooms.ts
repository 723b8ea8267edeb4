// Room windows: their chat, their voice, and the links between the two.
import { createLightbox } from '../../messages/lightbox';
import { startRoomChat } from '../../rooms/chat/start-room-chat';
import { addRoomUnread } from '../../rooms/room-unread';
import { setUpRooms } from '../../rooms/setup';
import { shell } from '../../shell/bridge';
import { keepVoiceAcrossReconnects, setUpVoice } from '../../voice/voice';
import type { Composers } from '../../composer/composers';
import type { FeatureContext } from './context';
import type { EmojiView } from './emoji';

export function wireRooms(ctx: FeatureContext, composers: Composers, emoji: () => EmojiView): void {
  const { doc, clock, state, realtime, events, local, teardown } = ctx;
  const roomChat = startRoomChat({
    doc,
    clock,
    state,
    realtime,
    rest: ctx.rest,
    notice: ctx.notice,
    dialog: ctx.dialog,
    openImage: (url) => createLightbox({ doc }).open(url),
    // The room windows keep each room's member list; they are set up just below.
    members: (code) => rooms.windows.data.of(code).members,
    addRoomUnread: (code) => void addRoomUnread({ state, events, bridge: shell }, code),
    viewExtras: () => ({ chatFontStacks: composers.fonts.fontStacks, ...emoji() }),
    composerOf: (code) => composers.roomEditors.get(code) ?? null,
    editComposers: () => composers,
  });
  teardown.add(roomChat.dispose);

  const voice = setUpVoice({ doc, clock, state, realtime, events, local, rest: ctx.rest });
  teardown.add(voice.dispose);

  const rooms = setUpRooms({
    doc,
    clock,
    state,
    realtime,
    bridge: shell,
    flags: ctx.chrome.flags,
    chat: roomChat.chat,
    events,
    local,
    popouts: ctx.popouts,
    notice: ctx.notice,
    showMainWindow: ctx.showMainWindow,
    links: {
      voiceOf: (code) => voice.voices.listView(code),
      holdsMic: (code) => voice.voices.holdsMic(code),
      joinVoice: (code) => void voice.voices.joinVoice(code),
      refreshVoice: (code) => void voice.voices.refreshVoice(code),
      wireVoiceControls: (code) => voice.voices.panel.wire(code),
      saveRoomFormatAsDefault: (code) => composers.saveRoomFormatAsDefault(code),
      attachComposer: (code, toolbar, box) => {
        composers.attach('room', code, toolbar, box);
        return () => composers.detach('room', code);
      },
    },
  });
  teardown.add(rooms.dispose);
  teardown.add(keepVoiceAcrossReconnects({ state, clock, realtime, events, sessions: voice.voices.sessions(), focusTarget: window }));
}
