// The DM feature of one window: its parts put together, its window events and socket handlers
// registered, the requests on connect, and a DM pop-out's first render.
import { closeImageViewers } from '../messages/chat-images';
import { awaitHistory } from '../messages/history-wait';
import type { BuzzReplay } from '../messages/routing';
import type { MessageViewOptions } from '../messages/view-options';
import { sameId, shownName, type Channel } from '../net/records';
import { DisposableStore, type Disposer } from '../util/disposable';
import { DmContextMenu } from './context-menu';
import { DmConversation } from './dm-conversation';
import { currentUser, emit, isConnected, type DmDeps } from './dm-deps';
import { DmEditor } from './dm-edit';
import { DmGiftMenu } from './gift-menu';
import { registerDmHandlers } from './dm-socket';
import { DmWindows } from './dm-windows';
import { DmStarter } from './open-dm';
import { encryptOutgoing } from './outgoing-crypto';
import { copyMessageText } from './paste-copy';
import { markOnce } from '../util/marks';

export type { DmComposers } from './dm-deps';
export { dropDmEmptyState } from './dm-list';

export interface DmFeatureDeps extends DmDeps {
  /** What the message renderers read of this window (emoji, fonts, names). */
  viewOptions(): MessageViewOptions;
  /** The user's whole-coin balance: the gift menu offers gifts only above 0. */
  spendableCoins(): number;
}

export interface DmFeature {
  windows: DmWindows;
  conversation: DmConversation;
  /** `showConversationPopout`. */
  showPopout(channel: Channel): void;
  dispose: Disposer;
}

export function setUpDms(deps: DmFeatureDeps): DmFeature {
  const { doc, state, events } = deps;
  const store = new DisposableStore();
  const windows = new DmWindows(deps);
  const conversation = new DmConversation(deps, windows, deps.viewOptions);
  windows.conversation = conversation;
  store.add(() => windows.dispose());
  store.add(() => conversation.imageUrls?.releaseAll());

  const editor = new DmEditor({
    list: (code) => windows.list(code),
    view: deps.viewOptions,
    emitEdit: (payload) => deps.socket.request('edit-message', payload),
    encrypt: async (text, code) => (await encryptOutgoing(deps.e2e, windows.channelOf(code), text, currentUser(deps))).content,
    notice: deps.notice,
    composers: deps.composers,
  });
  const menu = new DmContextMenu({
    doc,
    clock: deps.clock,
    topDmZ: () => windows.topDmZ(),
    isAdmin: () => currentUser(deps)?.isAdmin === true,
    unreadMark: (code) => windows.readUnreadMark(code),
    markUnreadFromHere: (code, wrap) => windows.markUnreadFromHere(code, wrap),
    clearUnreadMark: (code) => windows.clearUnreadMark(code),
    copy: (raw) => copyMessageText(raw, doc.defaultView?.navigator.clipboard ?? null, doc),
    edit: (id, code, wrap) => editor.edit(id, code, wrap),
    react: (code, messageId, emoji) => void emit(deps, 'toggle-reaction', { code, messageId, emoji }),
    deleteMessage: (code, messageId) => void emit(deps, 'delete-message', { messageId, code }),
    confirm: deps.dialog,
    notice: deps.notice,
  });
  const gifts = new DmGiftMenu({
    doc,
    topDmZ: () => windows.topDmZ(),
    coins: () => deps.spendableCoins(),
    isLocked: (code) => windows.isLocked(code),
    partnerOf: (code) => windows.partnerOf(code),
    prewarm: () => void deps.popouts.prewarmGiftWindow(true),
    openGift: (kind, partner) => void deps.popouts.openGiftWindow(kind, partner.id, shownName(partner), kind === 'color' ? (partner.subTier ?? null) : null),
  });
  store.add(() => {
    menu.close();
    gifts.close();
  });
  conversation.menus = {
    bind: (wrap, message, raw, code) => menu.bind(wrap, raw, code, sameId(message.user_id, currentUser(deps)?.id)),
    openGiftMenu: (code, anchor) => gifts.toggle(code, anchor),
  };

  const starter = new DmStarter(deps);
  store.add(events.on('openDmWith', (userId) => starter.openDmWith(userId)));
  store.add(events.on('deleteConversation', (code) => void windows.deleteDm(code)));
  store.add(events.on('partnerKeyChanged', (change) => conversation.showKeyChange(change.userId, change.verificationCode)));
  store.add(events.on('reloadConversation', (channel) => {
    const dm = state.account.dms.get(channel.code);
    if (!dm) return;
    dm.pendingAutoShow = channel;
    emit(deps, 'get-messages', { code: channel.code });
  }));
  store.add(events.on('relationshipsChanged', () => windows.friendsChanged()));
  store.add(events.on('presenceChanged', () => windows.refreshOnlineDots()));
  store.add(events.on('profileChanged', (change) => windows.partnerChanged(change)));
  store.add(events.on('signedOut', () => {
    closeImageViewers(doc);
    menu.close();
    gifts.close();
    windows.dropAll();
    starter.drop();
  }));

  /** Asks again for the messages of every conversation shown, which a reconnect may have missed. */
  const catchUp = (): void => {
    for (const dm of state.account.dms.values()) {
      dm.awaitingMessages = true;
      emit(deps, 'get-messages', { code: dm.code });
    }
  };
  store.add(deps.socket.onConnect(() => {
    for (const code of state.account.dms.keys()) conversation.abandonPageLoad(code);
    if (state.isToolWindow) return;
    if (state.windowKind === 'dm' && state.isPopout) {
      if (state.windowCode) emit(deps, 'dm-window-open', { code: state.windowCode });
    } else for (const code of state.account.dms.keys()) emit(deps, 'dm-window-open', { code });
    catchUp();
  }));
  store.add(deps.socket.onRegained(catchUp));

  const { query } = state;
  const buzzReplay: BuzzReplay | null = state.isPopout && state.windowKind === 'dm' && state.windowCode && query.buzz
    ? { code: state.windowCode, fromId: query.buzzFrom ?? '', fromName: query.buzzUser ?? '', done: false }
    : null;

  const showPopout = (channel: Channel): void => {
    if (state.popoutRendered || channel.code !== state.windowCode) return;
    state.popoutRendered = true;
    markOnce('frame');
    state.account.knownDmCodes.add(channel.code);
    const title = shownName(channel.dm_target) || 'Direct Message';
    void deps.bridge.windowQuery((win) => win.setTitle(title), undefined);
    doc.title = title;
    windows.open(channel, []);
    const list = windows.list(channel.code);
    if (list) awaitHistory(list, deps.clock);
    const dm = windows.stateOf(channel.code);
    dm.pendingAutoShow = channel;
    void deps.e2e?.ensurePartnerKey(channel);
    if (isConnected(deps)) emit(deps, 'get-messages', { code: channel.code });
    if (buzzReplay) conversation.buzz.shake(channel.code);
  };

  store.add(registerDmHandlers({ deps, windows, conversation, editor, starter, showPopout, buzzReplay }));
  return { windows, conversation, showPopout, dispose: () => store.dispose() };
}
