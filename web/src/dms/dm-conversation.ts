// The conversation inside a DM window: the list, incoming messages, sending with the local echo,
// read receipts, paging, the buzz and the window's input controls.
import { OLDER_PAGE } from '../messages/routing';
import { wireChatImages } from '../messages/chat-images';
import { createImageMenu } from '../messages/image-menu';
import { createLightbox } from '../messages/lightbox';
import { scrollToEnd } from '../messages/scroll-end';
import { uploadAttachment } from '../messages/upload';
import type { MessageViewOptions } from '../messages/view-options';
import { NOT_CONNECTED } from '../net/emit-ack';
import { shownName, type Channel, type Message } from '../net/records';
import type { ServerEvents } from '../net/socket-events';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { element } from '../messages/element';
import { sendBuzz as runBuzz } from './buzz-out';
import { fillContent, isEnvelope, type BubbleContext } from './dm-bubble';
import { copyAsChatText } from '../composer/clipboard';
import { currentUser, emit, isConnected, settingOff, type DmComposer, type DmDeps } from './dm-deps';
import { dmPart, dmWindowOf } from './dm-ids';
import {
  appendDmMessage, findMessage, messageElements, prependDmHistory, removeMessage, renderDmHistory, showEdit, updateDmReactions,
} from './dm-list';
import { chimeUnlessMuted } from './dm-sound';
import type { DmWindows } from './dm-windows';
import { composerText, clearComposer, onDmPaste } from './paste-copy';
import { renderDmFileQueue } from './file-queue';
import { BUZZ_PREFIX, isPendingId, isServerId, matchOwnEcho, SENDING_PREFIX, SENT_FILE_PREFIX } from './list-rules';
import { outgoingText } from './compose-rules';
import { encryptOutgoing, messageOf } from './outgoing-crypto';
import { revealEncryptedImages } from './dm-images';
import { ReadReceipts } from './read-receipts';

export const SHAKE_MS = 700;
export const PAGING_THRESHOLD_PX = 60;
export const ATTACHMENTS_OFF = 'Attachments are disabled in DMs';
export const BUZZ_TEXT = '⚡ BUZZ!';

/** The message menu and the in-place editor, which live in their own modules. */
export interface BubbleMenus {
  bind(wrap: HTMLElement, message: Message, raw: string, code: string): void;
  openGiftMenu(code: string, anchor: HTMLElement): void;
}

export class DmConversation {
  readonly receipts: ReadReceipts;
  menus: BubbleMenus | null = null;
  private readonly wiredLists = new WeakSet<HTMLElement>();
  private readonly composers = new Map<string, DmComposer>();
  /** The codes whose pop-out is being opened from this window. */
  private readonly opening = new Set<string>();

  constructor(private readonly deps: DmDeps, private readonly windows: DmWindows, private readonly viewOptions: () => MessageViewOptions) {
    this.receipts = new ReadReceipts({
      clock: deps.clock,
      enabled: () => !settingOff(deps, 'dm_read_status'),
      latestIdOf: (code) => windows.channelOf(code)?.latestMessageId,
      emit: (event, payload) => void emit(deps, event, payload),
    });
  }

  bubbleContext(code: string): BubbleContext {
    const { state } = this.deps;
    const account = state.account;
    return {
      view: this.viewOptions(),
      currentUser: account.currentUser,
      partner: this.windows.partnerOf(code),
      isHiddenUser: (id) => account.blockedIds.has(Number(id)) || account.ignoredIds.has(Number(id)),
      bindMenu: (wrap, message, raw) => this.menus?.bind(wrap, message, raw, code),
    };
  }

  // ---- the list ----

  renderHistory(messages: unknown[], _channel: Channel, code: string): void {
    const list = this.windows.list(code);
    if (!list) return;
    const dm = this.windows.stateOf(code);
    const divider = renderDmHistory(list, messages as Message[], this.bubbleContext(code), dm, this.windows.readUnreadMark(code));
    this.revealImages(code);
    this.windows.refreshSeenMark(code);
    if (this.windows.isFocused(code)) {
      const count = divider ? [...list.children].slice([...list.children].indexOf(divider) + 1).filter((el) => (el as HTMLElement).dataset.msgId !== undefined).length : 0;
      dm.unreadCount = count;
      this.windows.setDmUnread(code, count);
      const last = messageElements(list).at(-1);
      if (last) this.markRead(code, last.dataset.msgId, true);
    }
    const win = this.deps.doc.defaultView;
    win?.requestAnimationFrame(() => {
      if (divider) divider.scrollIntoView({ block: 'start' });
      else scrollToEnd(list);
    });
  }

  /** Appends a bubble; a message whose server id is shown already is not shown twice (null). */
  append(message: Message, code: string): HTMLElement | null {
    const list = this.windows.list(code);
    if (!list || (isServerId(message.id) && findMessage(list, message.id))) return null;
    const wrap = appendDmMessage(list, message, this.bubbleContext(code), this.windows.stateOf(code));
    this.revealImages(code);
    return wrap;
  }

  /** Encrypted images of the list are fetched and decrypted in place. */
  revealImages(code: string): void {
    const list = this.windows.list(code);
    const crypto = this.deps.e2e;
    if (!list || !crypto) return;
    revealEncryptedImages(list, (text) => crypto.openImage(text, this.windows.channelOf(code)));
  }

  /** A line in every conversation with this partner: their key changed, with the code to compare. */
  showKeyChange(userId: number, verificationCode: string): void {
    for (const [code, dm] of this.deps.state.account.dms) {
      const partner = this.windows.partnerOf(code);
      const list = this.windows.list(code);
      if (!list || !dm.visible || Number(partner?.id) !== userId) continue;
      const name = shownName(partner) || 'Your partner';
      list.append(element(this.deps.doc, 'div', {
        className: 'dm-e2e-key-changed',
        text: `${name}'s encryption key changed. Compare this verification code with them: ${verificationCode}`,
      }));
      scrollToEnd(list);
    }
  }

  prepend(messages: Message[], code: string): void {
    const list = this.windows.list(code);
    list?.querySelector(':scope > .dm-float-history-loading')?.remove();
    if (list && messages.length) prependDmHistory(list, messages, this.bubbleContext(code));
    this.revealImages(code);
  }

  updateReactions(code: string, messageId: unknown, reactions: unknown): void {
    const list = this.windows.list(code);
    if (list) updateDmReactions(list, messageId, reactions, this.bubbleContext(code));
  }

  showEdit(code: string, messageId: unknown, text: string): boolean {
    const list = this.windows.list(code);
    return !!list && showEdit(list, messageId, text, this.bubbleContext(code));
  }

  remove(code: string, messageId: unknown): void {
    const list = this.windows.list(code);
    if (list && removeMessage(list, messageId)) this.windows.refreshSeenMark(code);
  }

  /** `markRead`. */
  markRead(code: string, messageId: unknown, immediate: boolean): void {
    this.receipts.markRead(code, messageId, immediate);
  }

  private playSound(): void {
    chimeUnlessMuted(this.deps);
  }

  /** `receiveDmMessage`. */
  receive(message: Message, channel: Channel, code: string): void {
    const { deps, windows } = this;
    const dm = deps.state.account.dms.get(code);
    const visible = !!dm?.visible;
    if (visible) {
      // A message delivered twice is one message: no second bubble, sound or count.
      if (!this.append(message, code)) return;
      if (windows.isFocused(code)) this.markRead(code, message.id, false);
    }
    this.playSound();
    if (visible && !windows.isFocused(code)) {
      dm!.unreadCount += 1;
      windows.showUnreadDot(code, dm!.unreadCount);
      windows.setDmUnread(code, dm!.unreadCount);
    }
    if (!visible) {
      if (!deps.state.isPopout && !settingOff(deps, 'dm_auto_popup')) this.openPopoutOnce(channel, code);
      else windows.setDmUnread(code, (Number(windows.channelOf(code)?.unreadCount) || 0) + 1);
    }
  }

  /** Opens the DM's pop-out; while one opening is under way, a flood of messages adds no more shell calls. */
  private openPopoutOnce(channel: Channel, code: string): void {
    if (this.opening.has(code)) return;
    this.opening.add(code);
    void this.deps.popouts.openDmPopout(channel, false).finally(() => this.opening.delete(code));
  }

  /**
   * The server's echo of an own message. It confirms the pending bubble it answers; with none (the
   * message was sent from another device or window) it is a new message of the list.
   */
  ownEcho(message: Message, code: string, readable: Message = message): void {
    const list = this.windows.list(code);
    const dm = this.deps.state.account.dms.get(code);
    if (!list || !dm?.visible) return;
    if (findMessage(list, message.id)) return;
    const pending = messageElements(list)
      .filter((el) => el.classList.contains('dm-float-msg-wrap-own') && isPendingId(el.dataset.msgId ?? ''))
      .map((el) => ({ id: el.dataset.msgId!, raw: el.dataset.sentContent ?? el.dataset.rawContent ?? '' }));
    const match = matchOwnEcho(pending, message.content, isEnvelope(message.content), message.clientMsgId);
    if (match.kind === 'confirm') this.confirmOwnEcho(code, match.pendingId, message);
    else this.append(readable, code);
    this.windows.refreshSeenMark(code);
  }

  /**
   * `confirmOwnEcho`: the pending bubble takes the server's id, and the server's text when the
   * server changed what was sent (an envelope stays shown as the plain text it was sent from).
   */
  confirmOwnEcho(code: string, pendingId: string, echo: Message): void {
    const list = this.windows.list(code);
    const wrap = list ? findMessage(list, pendingId) : null;
    if (!wrap) return;
    wrap.dataset.msgId = String(echo.id);
    const content = wrap.querySelector<HTMLElement>('.dm-float-msg-content');
    if (content && typeof echo.content === 'string' && echo.content !== wrap.dataset.sentContent && !isEnvelope(echo.content)) {
      fillContent(content, echo.content, false, this.viewOptions());
      wrap.dataset.rawContent = echo.content;
    }
    delete wrap.dataset.sentContent;
    wrap.classList.remove('dm-sending');
    this.windows.refreshSeenMark(code);
  }

  private ownMessage(id: string, content: string, extra: Partial<Message> = {}): Message {
    const user = currentUser(this.deps);
    return {
      id,
      user_id: user?.id ?? 0,
      username: shownName(user) || 'You',
      role: user?.role ?? undefined,
      content,
      created_at: new Date(this.deps.clock.now()).toISOString(),
      ...extra,
    };
  }

  private appendPending(code: string, id: string, shown: string, sent: string): void {
    const wrap = this.append(this.ownMessage(id, shown), code);
    if (!wrap) return;
    wrap.dataset.sentContent = sent;
    wrap.classList.add('dm-sending');
  }

  /** Sends a message with the id of its pending bubble, which a server may return on the echo. */
  private sendPending(id: string, payload: { code: string; content: string; encrypted?: true }): boolean {
    return emit(this.deps, 'send-message', { ...payload, clientMsgId: id });
  }

  /** `sendDmMessage`. */
  async send(code: string): Promise<void> {
    const { deps, windows } = this;
    if (windows.isLocked(code)) return;
    const input = dmPart(deps.doc, 'input', code);
    const dm = windows.stateOf(code);
    const composer = input ? this.composers.get(code) : undefined;
    const typed = composer ? composer.getTaggedText().text.trim() : input ? composerText(input).trim() : '';
    if (!typed && !dm.pendingFile) return;
    if (typed) {
      const text = outgoingText(typed);
      let content: string;
      try {
        ({ content } = await encryptOutgoing(deps.e2e, windows.channelOf(code) ?? dm.channel, text, currentUser(deps)));
      } catch (err) {
        deps.notice(`Encryption failed — message not sent: ${messageOf(err)}`, 'error');
        return;
      }
      const id = `${SENDING_PREFIX}${deps.clock.now()}`;
      if (!this.sendPending(id, { code, content })) {
        deps.notice(NOT_CONNECTED, 'warning');
        return;
      }
      this.appendPending(code, id, text, content);
      if (composer) composer.clearKeepingStyle();
      else if (input) clearComposer(input);
    }
    const file = dm.pendingFile;
    if (file) {
      dm.pendingFile = null;
      this.renderFileQueue(code);
      await uploadAttachment(file, code, {
        rest: deps.rest,
        serverSettings: deps.state.connection.serverSettings,
        channels: [...deps.state.account.channels, ...(dm.channel ? [dm.channel] : [])],
        currentUser: currentUser(deps),
        e2e: deps.e2e?.attachmentCrypto() ?? null,
        // The pending bubble goes in first, so that an early echo finds it.
        send: (payload, shown) => {
          const id = `${SENT_FILE_PREFIX}${deps.clock.now()}`;
          this.appendPending(code, id, shown ?? payload.content, payload.content);
          this.sendPending(id, payload);
        },
        notice: (message, kind) => deps.notice(message, kind),
      });
    }
    input?.focus();
  }

  /** `queueDmFile`. */
  queueFile(file: File, code: string): void {
    if (settingOff(this.deps, 'dm_attachments_enabled')) {
      this.deps.notice(ATTACHMENTS_OFF, 'warning');
      return;
    }
    this.windows.stateOf(code).pendingFile = file;
    this.renderFileQueue(code);
    dmPart(this.deps.doc, 'input', code)?.focus();
  }

  renderFileQueue(code: string): void {
    const bar = dmPart(this.deps.doc, 'file-queue-bar', code);
    if (!bar) return;
    renderDmFileQueue(bar, this.windows.stateOf(code).pendingFile, {
      doc: this.deps.doc,
      clock: this.deps.clock,
      remove: () => {
        this.windows.stateOf(code).pendingFile = null;
        this.renderFileQueue(code);
      },
      preview: (url) => createLightbox({ doc: this.deps.doc }).open(url),
    });
  }

  // ---- buzz ----

  /** `appendBuzzBubble`. */
  appendBuzzBubble(code: string, fromId: unknown, fromName: string): HTMLElement | null {
    return this.append({
      id: `${BUZZ_PREFIX}${this.deps.clock.now()}`,
      user_id: fromId as Message['user_id'],
      username: fromName || 'Someone',
      content: BUZZ_TEXT,
      created_at: new Date(this.deps.clock.now()).toISOString(),
      is_buzz: true,
    }, code);
  }

  /** `shakeDmWindow`. */
  shake(code: string): void {
    const { deps } = this;
    const root = dmWindowOf(deps.doc, code);
    if (!root) return;
    root.classList.remove('dm-buzz-shake', 'dm-buzz-flash');
    void root.offsetWidth;
    root.classList.add('dm-buzz-flash');
    if (this.windows.isOwnPopout(code) && deps.chrome.canShake()) void deps.chrome.shakeWindow();
    else root.classList.add('dm-buzz-shake');
    deps.clock.setTimeout(() => root.classList.remove('dm-buzz-shake', 'dm-buzz-flash'), SHAKE_MS);
  }

  /** `showBuzz`. */
  showBuzz(code: string, fromId: unknown, fromName: string): void {
    this.shake(code);
    this.appendBuzzBubble(code, fromId, fromName);
  }

  /** `sendBuzz`. */
  sendBuzz(code: string): void {
    const { deps } = this;
    const user = currentUser(deps);
    runBuzz(code, this.windows.stateOf(code), this.windows.isLocked(code), {
      clock: deps.clock,
      connected: () => isConnected(deps),
      emit: (buzzCode, answer) => void deps.state.connection.liveSocket?.emit('dm-buzz', { code: buzzCode }, answer),
      showBubble: (buzzCode) => {
        const bubble = this.appendBuzzBubble(buzzCode, user?.id, shownName(user));
        return () => bubble?.remove();
      },
      setButton: (buzzCode, { sent, enabled }) => {
        const button = dmPart<HTMLButtonElement>(deps.doc, 'buzz-btn', buzzCode);
        if (!button) return;
        if (sent !== undefined) button.classList.toggle('buzz-sent', sent);
        if (enabled !== undefined) button.disabled = !enabled;
      },
      warn: (message) => deps.notice(message, 'warning'),
    });
  }

  /** `onDmBuzz`. */
  async onBuzz(payload: ServerEvents['dm-buzz']): Promise<void> {
    const { deps, windows } = this;
    const code = typeof payload?.channelCode === 'string' ? payload.channelCode : '';
    if (!code || payload!.fromUserId === currentUser(deps)?.id || String(payload!.fromUserId) === String(currentUser(deps)?.id)) return;
    const fromName = typeof payload!.fromUsername === 'string' ? payload!.fromUsername : '';
    this.playSound();
    if (deps.state.isPopout) {
      if (!windows.isOwnPopout(code)) return;
      const minimized = await deps.bridge.windowQuery((win) => win.isMinimized(), false);
      if (minimized) {
        this.appendBuzzBubble(code, payload!.fromUserId, fromName);
        if (!windows.isFocused(code)) {
          const dm = windows.stateOf(code);
          dm.unreadCount += 1;
          windows.showUnreadDot(code, dm.unreadCount);
        }
        deps.chrome.requestAttention();
      } else {
        this.showBuzz(code, payload!.fromUserId, fromName);
        deps.chrome.bringForward();
      }
      return;
    }
    if (deps.state.account.dms.get(code)?.visible) this.showBuzz(code, payload!.fromUserId, fromName);
    const channel = windows.channelOf(code) ?? { id: code, code, is_dm: true, dm_target: { id: payload!.fromUserId as number, username: fromName } };
    void deps.popouts.openDmPopout(channel, false, { fromUserId: payload!.fromUserId, fromUsername: fromName });
    deps.notice(`${fromName || 'Someone'} buzzed you!`, 'info');
  }

  // ---- paging ----

  private onScroll(code: string, list: HTMLElement): void {
    const dm = this.windows.stateOf(code);
    if (dm.loadingHistory || dm.noMoreHistory || dm.oldestMsgId === null || list.scrollTop >= PAGING_THRESHOLD_PX) return;
    // While the whole list is asked for again, a page would take that answer's place.
    if (dm.awaitingMessages || dm.pendingAutoShow) return;
    if (!isConnected(this.deps)) return;
    dm.loadingHistory = true;
    dm.pendingLoadBefore = true;
    list.prepend(element(this.deps.doc, 'div', { className: 'dm-float-history-loading', text: 'Loading older messages…' }));
    emit(this.deps, 'get-messages', { code, before: dm.oldestMsgId, limit: OLDER_PAGE });
  }

  /** A page asked on a connection that is gone is never answered: paging may ask again. */
  abandonPageLoad(code: string): void {
    const dm = this.deps.state.account.dms.get(code);
    if (!dm?.pendingLoadBefore && !dm?.loadingHistory) return;
    dm.pendingLoadBefore = false;
    dm.loadingHistory = false;
    this.windows.list(code)?.querySelector(':scope > .dm-float-history-loading')?.remove();
  }

  // ---- wiring of the window's controls ----

  wire(code: string, root: HTMLElement): Disposer {
    const { deps } = this;
    const { doc } = deps;
    const store = new DisposableStore();
    // A receipt still waiting goes with the window.
    store.add(() => this.drop(code));
    const click = (part: string, run: (el: HTMLElement) => void): void => {
      const el = dmPart(doc, part, code);
      if (el) store.add(listenDom(el, 'click', () => run(el)));
    };
    click('send-btn', () => void this.send(code));
    click('buzz-btn', () => this.sendBuzz(code));
    click('gift-btn', (el) => this.menus?.openGiftMenu(code, el));
    const fileInput = dmPart<HTMLInputElement>(doc, 'file-input', code);
    click('attach-btn', () => {
      if (settingOff(deps, 'dm_attachments_enabled')) deps.notice(ATTACHMENTS_OFF, 'warning');
      else fileInput?.click();
    });
    if (fileInput) {
      store.add(listenDom(fileInput, 'change', () => {
        const file = fileInput.files?.[0];
        if (file) this.queueFile(file, code);
        fileInput.value = '';
      }));
    }
    const input = dmPart(doc, 'input', code);
    const toolbar = dmPart(doc, 'fmt-toolbar', code);
    if (input && toolbar && deps.composers) {
      this.composers.set(code, deps.composers.attach(code, toolbar, input));
      store.add(() => {
        this.composers.delete(code);
        deps.composers?.detach(code);
      });
    }
    if (input) {
      store.add(listenDom(input, 'keydown', (event) => {
        if (event.key === 'Enter' && !event.shiftKey && !event.isComposing) {
          event.preventDefault();
          void this.send(code);
        }
      }));
      store.add(listenDom(input, 'input', () => input.classList.toggle('is-empty', composerText(input).trim() === '')));
      store.add(listenDom(input, 'paste', (event) => onDmPaste(event, input, {
        serverUrl: () => deps.state.serverUrl,
        attachmentsOff: () => settingOff(deps, 'dm_attachments_enabled'),
        queue: (file) => this.queueFile(file, code),
        warn: (message) => deps.notice(message, 'warning'),
      })));
    }
    const body = dmPart(doc, 'body', code);
    if (body) {
      store.add(listenDom(body, 'dragover', (event) => {
        if (!event.dataTransfer?.types.includes('Files')) return;
        event.preventDefault();
        body.classList.add('drag-over');
      }));
      store.add(listenDom(body, 'dragleave', (event) => {
        if (!body.contains(event.relatedTarget as Node | null)) body.classList.remove('drag-over');
      }));
      store.add(listenDom(body, 'drop', (event) => {
        body.classList.remove('drag-over');
        const file = event.dataTransfer?.files?.[0];
        if (!file) return;
        event.preventDefault();
        this.queueFile(file, code);
      }));
    }
    const list = this.windows.list(code);
    if (list && !this.wiredLists.has(list)) {
      this.wiredLists.add(list);
      const viewer = {
        lightbox: createLightbox({ doc }),
        menu: createImageMenu({ doc, shell: deps.bridge, notice: (message, kind) => deps.notice(message, kind) }),
      };
      store.add(wireChatImages(list, viewer));
      store.add(listenDom(list, 'click', (event) => {
        const badge = (event.target as Element | null)?.closest?.('.reaction-badge') as HTMLElement | null;
        const wrap = badge?.closest('[data-msg-id]') as HTMLElement | null;
        if (!badge || !wrap || !list.contains(wrap)) return;
        const id = Number(wrap.dataset.msgId);
        if (Number.isInteger(id)) emit(deps, 'toggle-reaction', { code, messageId: id, emoji: badge.dataset.emoji ?? '' });
      }));
      store.add(listenDom(list, 'scroll', () => this.onScroll(code, list), { passive: true }));
      store.add(listenDom(list, 'copy', (event) => copyAsChatText(event, list, deps.state.serverUrl)));
    }
    void root;
    return () => store.dispose();
  }

  /** Pending read receipts and queued files of a code go with its window. */
  drop(code: string): void {
    this.receipts.cancel(code);
  }
}
