// The DM window around a conversation: binding the clone to its code and partner, the header, the
// friends-only lock, the unread marks, "Seen", and showing, closing and deleting the window.
import { displayNameOf } from '../app/nicknames';
import type { ProfileChangeEvent } from '../app/window-events';
import { shownDm, type ShownDm } from '../app/window-state';
import { relationshipOf, type Relationship } from '../friends/friends-data';
import { toId } from '../friends/friends-rules';
import { element, initialOf } from '../ui/element';
import { letterBubbleColors } from '../ui/letter-bubble';
import { scrollToEnd } from '../messages/scroll-end';
import { NOT_CONNECTED } from '../net/emit-ack';
import { sameId, shownName, type Channel, type User } from '../net/records';
import { isRepeatClick } from '../ui/repeat-click';
import { DM_Z_FLOOR } from '../ui/z-order';
import { nameColorOf } from '../util/colors';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import { MUTED_NAME_COLOR } from './dm-bubble';
import { channelOf, currentUser, emit, isConnected, settingOff, type DmDeps } from './dm-deps';
import { cloneDmWindow, dmPart, dmWindowOf } from './dm-ids';
import { messageElements, makeUnreadMarker } from './dm-list';
import { friendButtonAction, friendButtonView, isDmLocked } from './friends-state';
import { seenTargetId } from './list-rules';
import { dropUnreadMark, readUnreadMark, storeUnreadMark } from './unread-mark';

export const COMPOSER_FOCUS_DELAY_MS = 80;

/** The parts of the conversation the window drives; the conversation module provides them. */
export interface ConversationHooks {
  renderHistory(messages: unknown[], channel: Channel, code: string): void;
  wire(code: string, root: HTMLElement): Disposer;
  markRead(code: string, messageId: unknown, immediate: boolean): void;
}

const HEX6 = /^#[0-9a-f]{6}$/i;

function hexWithAlpha(hex: string, alpha: number): string {
  const n = Number.parseInt(hex.slice(1), 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
}

export class DmWindows {
  private readonly wired = new Map<string, Disposer>();
  private readonly listeners = new DisposableStore();
  private escapeInstalled = false;
  /** Per partner id: the server granted a grace from the partner's friends-only rule. */
  private readonly grace = new Map<string, boolean>();
  /** Relationships changed here before the friends list catches up. */
  private readonly localRelationships = new Map<string, Relationship>();
  focusedDmCode: string | null = null;
  conversation: ConversationHooks | null = null;

  constructor(private readonly deps: DmDeps) {}

  /** `dmStateOf`. */
  stateOf(code: string): ShownDm {
    const dms = this.deps.state.account.dms;
    let dm = dms.get(code);
    if (!dm) dms.set(code, (dm = shownDm(code)));
    return dm;
  }

  /** The page is this DM's own pop-out. */
  isOwnPopout(code: string): boolean {
    const { state } = this.deps;
    return state.isPopout && state.windowKind === 'dm' && state.windowCode === code;
  }

  /** `isDmFocused`. */
  isFocused(code: string): boolean {
    const { doc } = this.deps;
    const dm = this.deps.state.account.dms.get(code);
    return !!dm?.visible && doc.hasFocus() && !doc.hidden && this.isOwnPopout(code);
  }

  list(code: string): HTMLElement | null {
    return dmPart(this.deps.doc, 'messages', code);
  }

  partnerOf(code: string): Partial<User> | null {
    return this.deps.state.account.dms.get(code)?.dmTarget ?? null;
  }

  /** `topDmZ`. */
  topDmZ(): number {
    let top = DM_Z_FLOOR;
    for (const code of this.wired.keys()) {
      const z = Number.parseInt(dmWindowOf(this.deps.doc, code)?.style.zIndex ?? '', 10);
      if (Number.isFinite(z)) top = Math.max(top, z);
    }
    return top;
  }

  /** `openDmWindow`. */
  open(channel: Channel, messages: unknown[]): HTMLElement | null {
    const { doc, clock, state } = this.deps;
    const code = channel.code;
    const root = cloneDmWindow(doc, code, state.isPopout);
    if (!root) return null;
    this.wire(code, root);
    const dm = this.stateOf(code);
    dm.channel = channel;
    if (channel.dm_target) dm.dmTarget = channel.dm_target;
    root.style.zIndex = String(this.topDmZ() + 1);
    dm.unreadCount = 0;
    dm.minimized = false;
    this.focusedDmCode = code;
    this.fillHeader(code);
    this.conversation?.renderHistory(messages, channel, code);
    root.style.display = 'flex';
    root.style.visibility = 'visible';
    root.style.opacity = '1';
    root.classList.remove('dm-float-minimized');
    root.classList.add('dm-float-slide-in');
    dm.visible = true;
    if (!dm.dmWinOpenSent && emit(this.deps, 'dm-window-open', { code })) dm.dmWinOpenSent = true;
    const body = dmPart(doc, 'body', code);
    if (body) body.style.display = '';
    const minimize = dmPart(doc, 'minimize-btn', code);
    if (minimize) minimize.title = 'Minimize';
    this.showUnreadDot(code, 0);
    const list = this.list(code);
    const win = doc.defaultView;
    if (list && win) win.requestAnimationFrame(() => win.requestAnimationFrame(() => scrollToEnd(list)));
    clock.setTimeout(() => this.focusComposer(code), COMPOSER_FOCUS_DELAY_MS);
    this.refreshOnlineDots();
    this.deps.events.emit('dmWindowShown', code);
    return root;
  }

  focusComposer(code: string): void {
    const input = dmPart(this.deps.doc, 'input', code);
    if (!input) return;
    if (this.deps.doc.hasFocus()) {
      input.focus();
      return;
    }
    const win = this.deps.doc.defaultView;
    if (win) win.addEventListener('focus', () => input.focus(), { once: true });
  }

  /** `closeDmWindow`. */
  close(code: string): void {
    const dm = this.deps.state.account.dms.get(code);
    if (dm?.dmWinOpenSent) {
      emit(this.deps, 'dm-window-close', { code });
      dm.dmWinOpenSent = false;
    }
    this.deps.events.emit('dmWindowClosed', code);
    if (this.isOwnPopout(code)) this.deps.bridge.windowAction('close');
  }

  /** `deleteDm`: asks, then asks the server to delete the conversation. */
  async deleteDm(code: string): Promise<void> {
    const { deps } = this;
    if (!isConnected(deps)) {
      deps.notice(NOT_CONNECTED, 'warning');
      return;
    }
    const answer = await deps.dialog({ title: 'Delete DM', text: 'Delete this conversation? This cannot be undone.', okLabel: 'Delete', danger: true });
    if (answer !== true) return;
    if (!emit(deps, 'delete-dm', { code })) deps.notice(NOT_CONNECTED, 'warning');
  }

  /** "channel-deleted": a shown DM of that code closes. */
  channelDeleted(code: string): void {
    const dm = this.deps.state.account.dms.get(code);
    if (dm?.visible) this.close(code);
  }

  /** A partner's new profile: the DM records and the open windows' headers take it. */
  partnerChanged(change: ProfileChangeEvent): void {
    const apply = (target: Partial<User>): Partial<User> => ({
      ...target,
      ...(change.displayName !== undefined ? { display_name: change.displayName, username: change.displayName } : {}),
      ...(change.avatar !== undefined ? { avatar: change.avatar } : {}),
      ...(change.avatarShape !== undefined ? { avatarShape: change.avatarShape } : {}),
    });
    for (const channel of this.deps.state.account.channels) {
      if (channel.is_dm && channel.dm_target && sameId(channel.dm_target.id, change.userId)) channel.dm_target = apply(channel.dm_target);
    }
    for (const dm of this.deps.state.account.dms.values()) {
      if (!dm.dmTarget || !sameId(dm.dmTarget.id, change.userId)) continue;
      dm.dmTarget = apply(dm.dmTarget);
      if (dm.channel?.dm_target) dm.channel = { ...dm.channel, dm_target: dm.dmTarget };
      if (this.wired.has(dm.code)) this.fillHeader(dm.code);
    }
  }

  // ---- header ----

  private fillHeader(code: string): void {
    const { doc } = this.deps;
    const partner = this.partnerOf(code);
    const name = dmPart(doc, 'name', code);
    if (name) name.textContent = displayNameOf(this.deps.local, partner?.id, shownName(partner)) || 'Direct Message';
    this.tintHeader(code);
    this.renderAvatar(code);
    this.renderFriendButton(code);
    this.applyFriendsOnly(code);
  }

  private tintHeader(code: string): void {
    const { doc } = this.deps;
    const partner = this.partnerOf(code);
    const color = partner ? nameColorOf(partner) : MUTED_NAME_COLOR;
    const name = dmPart(doc, 'name', code);
    const header = dmPart(doc, 'header', code);
    if (color === MUTED_NAME_COLOR) return;
    if (name) name.style.color = color;
    if (header && HEX6.test(color)) {
      header.style.background = `linear-gradient(160deg, ${hexWithAlpha(color, 0.08)} 0%, ${hexWithAlpha(color, 0.02)} 60%, transparent 100%)`;
      header.style.borderBottom = `1px solid ${hexWithAlpha(color, 0.08)}`;
    }
  }

  private renderAvatar(code: string): void {
    const { doc, state } = this.deps;
    const avatar = dmPart(doc, 'avatar', code);
    if (!avatar) return;
    const dot = dmPart(doc, 'online-dot', code);
    const partner = this.partnerOf(code);
    const initial = initialOf(shownName(partner), '?');
    const src = partner ? absoluteUrl(state.serverUrl, partner.avatar) : null;
    const face: Node = !partner
      ? doc.createTextNode('\u{1F4AC}')
      : src
        ? element(doc, 'img', { className: 'dm-float-avatar-img', attrs: { src, alt: initial } })
        : element(doc, 'span', { className: 'dm-float-avatar-initial', text: initial, style: letterBubbleColors(nameColorOf(partner)) });
    avatar.replaceChildren(face, ...(dot ? [dot] : []));
  }

  /** `refreshDmOnlineDots`. */
  refreshOnlineDots(): void {
    const { doc, state } = this.deps;
    for (const dm of state.account.dms.values()) {
      const dot = dmPart(doc, 'online-dot', dm.code);
      if (!dot || !dm.visible || !dm.dmTarget) continue;
      const id = Number(dm.dmTarget.id);
      const status = dm.dmTarget.status;
      const online = state.account.onlineIds.has(id) && status !== 'invisible';
      dot.hidden = !online;
      dot.classList.toggle('away', status === 'away');
      dot.classList.toggle('dnd', status === 'dnd');
    }
  }

  relationshipOf(userId: unknown): Relationship {
    return this.localRelationships.get(String(userId)) ?? relationshipOf(this.deps.state.account.friends, userId);
  }

  private renderFriendButton(code: string): void {
    const button = dmPart(this.deps.doc, 'addfriend-btn', code);
    if (!button) return;
    const partner = this.partnerOf(code);
    const self = sameId(partner?.id, currentUser(this.deps)?.id);
    const relationship = partner ? this.relationshipOf(partner.id) : 'none';
    const view = friendButtonView(relationship, !!partner, self);
    button.hidden = view.hidden;
    button.className = view.className;
    button.title = view.title;
    button.setAttribute('aria-label', view.title);
    button.dataset.state = relationship;
    button.textContent = view.icon;
  }

  /** `refreshFriendButtons`. */
  refreshFriendButtons(): void {
    for (const code of this.wired.keys()) this.renderFriendButton(code);
  }

  private onFriendButton(code: string): void {
    const partner = this.partnerOf(code);
    if (!partner || !isConnected(this.deps)) return;
    const action = friendButtonAction(this.relationshipOf(partner.id), partner.id);
    emit(this.deps, ...action.request);
    this.localRelationships.set(String(partner.id), action.next);
    this.renderFriendButton(code);
    this.applyFriendsOnly(code);
    const id = toId(partner.id);
    if (action.request[0] === 'cancel-friend-request' && id !== null) this.deps.events.emit('friendRequestCancelled', id);
  }

  isLocked(code: string): boolean {
    const partner = this.partnerOf(code);
    return isDmLocked({
      partner,
      currentUser: currentUser(this.deps),
      grace: partner ? this.grace.get(String(partner.id)) === true : false,
      relationship: partner ? this.relationshipOf(partner.id) : 'none',
    });
  }

  private applyFriendsOnly(code: string): void {
    const { doc } = this.deps;
    const root = dmWindowOf(doc, code);
    const partner = this.partnerOf(code);
    if (!root) return;
    if (partner && typeof partner.friendsOnlyGrace === 'boolean') this.grace.set(String(partner.id), partner.friendsOnlyGrace);
    const locked = this.isLocked(code);
    root.dataset.dmFoTarget = partner?.dmFriendsOnly ? String(partner.id) : '';
    root.dataset.dmFoLocked = locked ? '1' : '';
    root.classList.toggle('dm-friends-locked', locked);
    this.deps.events.emit('dmLockChanged', code);
    const text = dmPart(doc, 'friends-only', code)?.querySelector('.dm-fo-text');
    if (text && locked) text.textContent = `${shownName(partner) || 'This user'} only accepts messages from friends. Send them a friend request to start the conversation.`;
  }

  /** `refreshFriendsOnly`. */
  refreshFriendsOnly(): void {
    for (const code of this.wired.keys()) this.applyFriendsOnly(code);
  }

  /** A new friends list from the server: what it says of a user replaces what was shown locally. */
  friendsChanged(): void {
    for (const id of [...this.localRelationships.keys()]) {
      if (relationshipOf(this.deps.state.account.friends, id) !== 'none') this.localRelationships.delete(id);
    }
    this.refreshFriendButtons();
    this.refreshFriendsOnly();
  }

  /** `setFriendsOnlyGrace`. */
  setFriendsOnlyGrace(userId: unknown, granted: boolean): void {
    this.grace.set(String(userId), granted);
    this.refreshFriendsOnly();
  }

  // ---- unread and read ----

  showUnreadDot(code: string, count: number): void {
    const dot = dmPart(this.deps.doc, 'unread-dot', code);
    if (!dot) return;
    dot.textContent = count > 0 ? String(count) : '';
    dot.style.display = count > 0 ? 'inline-flex' : 'none';
    dot.hidden = count <= 0;
  }

  /** `setDmUnread`. */
  setDmUnread(code: string, count: number): void {
    const channel = this.deps.state.account.channels.find((c) => c.code === code);
    if (channel) channel.unreadCount = count;
    this.deps.events.emit('friendsChanged');
  }

  /** `markDmReadIfFocused`. */
  markReadIfFocused(code = this.deps.state.windowCode ?? ''): void {
    if (!code || !this.isFocused(code)) return;
    const dm = this.stateOf(code);
    if (dm.unreadCount) {
      // What arrived while away is on screen now.
      dm.unreadCount = 0;
      this.showUnreadDot(code, 0);
      this.setDmUnread(code, 0);
    }
    const list = this.list(code);
    const last = list ? messageElements(list).at(-1) : undefined;
    if (last) this.conversation?.markRead(code, last.dataset.msgId, true);
  }

  readUnreadMark(code: string): string | null {
    return readUnreadMark(this.deps.local, code);
  }

  storeUnreadMark(code: string, messageId: unknown): void {
    storeUnreadMark(this.deps.local, code, messageId);
  }

  /** `clearUnreadMark`. */
  clearUnreadMark(code: string): void {
    dropUnreadMark(this.deps.local, code);
    this.list(code)?.querySelector(':scope > .dm-float-unread-marker')?.remove();
  }

  /** `markUnreadFromHere`. */
  markUnreadFromHere(code: string, wrap: HTMLElement): void {
    const id = wrap.dataset.msgId;
    if (id === undefined) return;
    this.storeUnreadMark(code, id);
    const list = this.list(code);
    list?.querySelector(':scope > .dm-float-unread-marker')?.remove();
    wrap.before(makeUnreadMarker(this.deps.doc));
    this.deps.notice('Marked as unread', 'info');
  }

  /** `refreshSeenMark`. */
  refreshSeenMark(code: string): void {
    const { doc } = this.deps;
    const list = this.list(code);
    if (!list) return;
    const current = list.querySelector('.dm-seen-indicator');
    if (settingOff(this.deps, 'dm_read_status')) {
      current?.remove();
      return;
    }
    const own = messageElements(list).filter((el) => el.classList.contains('dm-float-msg-wrap-own'));
    const targetId = seenTargetId(own.map((el) => el.dataset.msgId ?? ''), this.stateOf(code).otherReadUpTo);
    const target = own.find((el) => el.dataset.msgId === targetId);
    if (!target) {
      current?.remove();
      return;
    }
    const partner = this.partnerOf(code);
    const mark = current ?? element(doc, 'span', { className: 'dm-seen-indicator', text: 'Seen' });
    mark.setAttribute('title', `Seen by ${shownName({ username: partner?.username }) || '?'}`);
    target.append(mark);
  }

  // ---- wiring ----

  private wire(code: string, root: HTMLElement): void {
    if (this.wired.has(code)) return;
    const { doc, bridge } = this.deps;
    const store = new DisposableStore();
    this.wired.set(code, () => store.dispose());
    this.installEscape();
    const header = dmPart(doc, 'header', code);
    if (header) {
      header.setAttribute('data-drag-region', '');
      for (const el of header.querySelectorAll<HTMLElement>('*')) {
        if (!el.closest('button')) el.setAttribute('data-drag-region', '');
      }
    }
    const on = (part: string, run: (el: HTMLElement, event: Event) => void): void => {
      const el = dmPart(doc, part, code);
      if (el) store.add(listenDom(el, 'click', (event) => run(el, event)));
    };
    on('close-btn', () => bridge.windowAction('close'));
    on('minimize-btn', () => bridge.windowAction('minimize'));
    on('delete-btn', () => void this.deleteDm(code));
    on('addfriend-btn', (_el, event) => {
      if (!isRepeatClick(event)) this.onFriendButton(code);
    });
    if (this.isOwnPopout(code)) {
      store.add(bridge.onFocusChanged((focused) => {
        if (focused) this.markReadIfFocused(code);
      }));
      const win = doc.defaultView;
      if (win) store.add(listenDom(win, 'focus', () => this.markReadIfFocused(code)));
    }
    if (this.conversation) store.add(this.conversation.wire(code, root));
  }

  private installEscape(): void {
    if (this.escapeInstalled) return;
    this.escapeInstalled = true;
    const { doc, state } = this.deps;
    this.listeners.add(listenDom(doc, 'keydown', (event) => {
      if (event.key !== 'Escape' || event.defaultPrevented || doc.getElementById('dm-msg-ctx') || this.overlayOpen()) return;
      if (state.isPopout && state.windowKind === 'dm' && state.windowCode) this.close(state.windowCode);
    }));
  }

  /** A dialog, the image viewer or the image menu is open: Escape is theirs. */
  private overlayOpen(): boolean {
    const { doc } = this.deps;
    const shown = (id: string): boolean => {
      const el = doc.getElementById(id);
      return !!el && doc.defaultView?.getComputedStyle(el).display !== 'none';
    };
    return shown('native-dialog') || shown('image-lightbox') || !!doc.querySelector('.image-context-menu');
  }

  /** Sign-out: every DM window, its state and its listeners go. */
  dropAll(): void {
    for (const [code, dispose] of this.wired) {
      dispose();
      dmWindowOf(this.deps.doc, code)?.remove();
    }
    this.wired.clear();
    this.localRelationships.clear();
    this.grace.clear();
    this.focusedDmCode = null;
  }

  dispose(): void {
    this.dropAll();
    this.listeners.dispose();
  }

  /** The channel a DM code stands for, from the lists this window knows. */
  channelOf(code: string): Channel | null {
    return channelOf(this.deps, code);
  }
}
