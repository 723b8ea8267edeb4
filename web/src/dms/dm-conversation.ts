// The conversation inside a DM window: the list, incoming messages, read receipts, paging and the
// window's input controls; sending (dm-outgoing) and the buzz (dm-buzz) are parts of it.
import { historyCame } from '../messages/history-wait';
import { OLDER_PAGE } from '../messages/routing';
import { wireChatImages } from '../messages/chat-images';
import { createImageMenu } from '../messages/image-menu';
import { createLightbox } from '../messages/lightbox';
import { scrollToEnd } from '../messages/scroll-end';
import type { MessageViewOptions } from '../messages/view-options';
import { shownName, type Channel, type Message } from '../net/records';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { element } from '../ui/element';
import type { BubbleContext } from './dm-bubble';
import { copyAsChatText } from '../composer/clipboard';
import { DmBuzz } from './dm-buzz';
import { emit, isConnected, settingOff, type DmComposer, type DmDeps } from './dm-deps';
import { dmPart } from './dm-ids';
import {
  appendDmMessage, findMessage, messageElements, prependDmHistory, removeMessage, renderDmHistory, showEdit, updateDmReactions,
} from './dm-list';
import { chimeUnlessMuted } from './dm-sound';
import type { DmWindows } from './dm-windows';
import { ATTACHMENTS_OFF, DmOutgoing } from './dm-outgoing';
import { composerText, onDmPaste } from './paste-copy';
import { isServerId } from './list-rules';
import { DecryptedImageUrls, revealEncryptedImages } from './dm-images';
import { markAppended, markClearMessages } from './e2e-marks';
import { ReadReceipts } from './read-receipts';

export const PAGING_THRESHOLD_PX = 60;

/** The message menu and the in-place editor, which live in their own modules. */
export interface BubbleMenus {
  bind(wrap: HTMLElement, message: Message, raw: string, code: string): void;
  openGiftMenu(code: string, anchor: HTMLElement): void;
}

export class DmConversation {
  readonly receipts: ReadReceipts;
  readonly outgoing: DmOutgoing;
  readonly buzz: DmBuzz;
  menus: BubbleMenus | null = null;
  private readonly wiredLists = new WeakSet<HTMLElement>();
  private readonly composers = new Map<string, DmComposer>();
  /** The codes whose pop-out is being opened from this window. */
  private readonly opening = new Set<string>();
  /** The object URLs of the decrypted images this window shows. */
  readonly imageUrls: DecryptedImageUrls | null;
  /** Partner id → the verification code of their changed key, while the user has not accepted it. */
  private readonly keyChanges = new Map<number, string>();

  constructor(private readonly deps: DmDeps, private readonly windows: DmWindows, private readonly viewOptions: () => MessageViewOptions) {
    this.receipts = new ReadReceipts({
      clock: deps.clock,
      enabled: () => !settingOff(deps, 'dm_read_status'),
      latestIdOf: (code) => windows.channelOf(code)?.latestMessageId,
      emit: (event, payload) => void emit(deps, event, payload),
    });
    const append = (message: Message, code: string): HTMLElement | null => this.append(message, code);
    this.outgoing = new DmOutgoing(deps, windows, { append, composerOf: (code) => this.composers.get(code), viewOptions });
    this.buzz = new DmBuzz(deps, windows, append);
    const win = deps.doc.defaultView;
    this.imageUrls = win ? new DecryptedImageUrls(win as Window & typeof globalThis) : null;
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
    historyCame(list);
    markClearMessages(list);
    const partnerId = Number(this.windows.partnerOf(code)?.id);
    if (this.keyChanges.has(partnerId)) this.appendKeyChange(code, partnerId);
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
    markAppended(list, wrap);
    this.revealImages(code);
    return wrap;
  }

  /** Encrypted images of the list are fetched and decrypted in place. */
  revealImages(code: string): void {
    const list = this.windows.list(code);
    const crypto = this.deps.e2e;
    if (!list || !crypto || !this.imageUrls) return;
    revealEncryptedImages(list, (text) => crypto.openImage(text, this.windows.channelOf(code)), this.imageUrls);
  }

  /**
   * A line in every conversation with this partner: their key changed, with the code to compare and
   * the button that accepts the new key (nothing is sent to it before). It stays while unaccepted,
   * also when the list is drawn again.
   */
  showKeyChange(userId: number, verificationCode: string): void {
    this.keyChanges.set(userId, verificationCode);
    for (const [code, dm] of this.deps.state.account.dms) {
      if (dm.visible && Number(this.windows.partnerOf(code)?.id) === userId) this.appendKeyChange(code, userId);
    }
  }

  private appendKeyChange(code: string, userId: number): void {
    const { doc } = this.deps;
    const list = this.windows.list(code);
    const verificationCode = this.keyChanges.get(userId);
    if (!list || verificationCode === undefined) return;
    list.querySelectorAll(':scope > .dm-e2e-key-changed').forEach((el) => el.remove());
    const name = shownName(this.windows.partnerOf(code)) || 'Your partner';
    const accept = element(doc, 'button', { className: 'dm-e2e-key-accept', text: 'Accept New Key', attrs: { type: 'button' } });
    accept.addEventListener('click', () => void this.acceptKey(userId, accept));
    list.append(element(doc, 'div', { className: 'dm-e2e-key-changed', attrs: { role: 'alert' } }, [
      element(doc, 'span', {
        className: 'dm-e2e-key-changed-text',
        text: `${name}'s encryption key changed. Compare this verification code with them: ${verificationCode}`,
      }),
      accept,
    ]));
    scrollToEnd(list);
  }

  private async acceptKey(userId: number, button: HTMLButtonElement): Promise<void> {
    button.disabled = true;
    if (!(await this.deps.e2e?.acceptPartnerKey(userId))) {
      button.disabled = false;
      return;
    }
    this.keyChanges.delete(userId);
    for (const code of this.deps.state.account.dms.keys()) {
      if (Number(this.windows.partnerOf(code)?.id) !== userId) continue;
      this.windows.list(code)?.querySelectorAll(':scope > .dm-e2e-key-changed .dm-e2e-key-accept').forEach((el) => {
        el.replaceWith(element(this.deps.doc, 'span', { className: 'dm-e2e-key-accepted', text: 'New key accepted.' }));
      });
    }
  }

  prepend(messages: Message[], code: string): void {
    const list = this.windows.list(code);
    list?.querySelector(':scope > .dm-float-history-loading')?.remove();
    if (list && messages.length) {
      prependDmHistory(list, messages, this.bubbleContext(code));
      markClearMessages(list);
    }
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
    chimeUnlessMuted(deps);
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
    click('send-btn', () => void this.outgoing.send(code));
    click('buzz-btn', () => this.buzz.sendBuzz(code));
    click('gift-btn', (el) => this.menus?.openGiftMenu(code, el));
    const fileInput = dmPart<HTMLInputElement>(doc, 'file-input', code);
    click('attach-btn', () => {
      if (settingOff(deps, 'dm_attachments_enabled')) deps.notice(ATTACHMENTS_OFF, 'warning');
      else fileInput?.click();
    });
    if (fileInput) {
      store.add(listenDom(fileInput, 'change', () => {
        const file = fileInput.files?.[0];
        if (file) this.outgoing.queueFile(file, code);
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
          void this.outgoing.send(code);
        }
      }));
      store.add(listenDom(input, 'input', () => input.classList.toggle('is-empty', composerText(input).trim() === '')));
      store.add(listenDom(input, 'paste', (event) => onDmPaste(event, input, {
        serverUrl: () => deps.state.serverUrl,
        attachmentsOff: () => settingOff(deps, 'dm_attachments_enabled'),
        queue: (file) => this.outgoing.queueFile(file, code),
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
        this.outgoing.queueFile(file, code);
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
