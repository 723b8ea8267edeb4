// What a DM window sends: the typed message (encrypted when the conversation is), the queued file,
// the pending bubble shown until the server's echo confirms it.
import { createLightbox } from '../messages/lightbox';
import { uploadAttachment } from '../messages/upload';
import type { MessageViewOptions } from '../messages/view-options';
import { NOT_CONNECTED } from '../net/emit-ack';
import { shownName, type Message } from '../net/records';
import { fillContent, isEnvelope } from './dm-bubble';
import { currentUser, emit, isConnected, settingOff, type DmComposer, type DmDeps } from './dm-deps';
import { ClearSendNotice } from './e2e-marks';
import { dmPart } from './dm-ids';
import { findMessage, messageElements } from './dm-list';
import type { DmWindows } from './dm-windows';
import { renderDmFileQueue } from './file-queue';
import { isPendingId, matchOwnEcho, SENDING_PREFIX, SENT_FILE_PREFIX } from './list-rules';
import { outgoingText } from './compose-rules';
import { encryptOutgoing, messageOf } from './outgoing-crypto';
import { clearComposer, composerText } from './paste-copy';

export const ATTACHMENTS_OFF = 'Attachments are disabled in DMs';

/** What sending needs of the conversation's list. */
export interface OutgoingParts {
  append(message: Message, code: string): HTMLElement | null;
  composerOf(code: string): DmComposer | undefined;
  viewOptions(): MessageViewOptions;
}

export class DmOutgoing {
  /** The line told when this window's messages of a conversation start going out in the clear. */
  readonly clearNotice = new ClearSendNotice();

  constructor(private readonly deps: DmDeps, private readonly windows: DmWindows, private readonly parts: OutgoingParts) {}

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
    else this.parts.append(readable, code);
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
      fillContent(content, echo.content, false, this.parts.viewOptions());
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
    const wrap = this.parts.append(this.ownMessage(id, shown, { _e2e: isEnvelope(sent) }), code);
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
    const composer = input ? this.parts.composerOf(code) : undefined;
    const typed = composer ? composer.getTaggedText().text.trim() : input ? composerText(input).trim() : '';
    if (!typed && !dm.pendingFile) return;
    if (typed) {
      const text = outgoingText(typed);
      let content: string;
      let encrypted: boolean;
      try {
        ({ content, encrypted } = await encryptOutgoing(deps.e2e, windows.channelOf(code) ?? dm.channel, text, currentUser(deps)));
      } catch (err) {
        deps.notice(`Encryption failed — message not sent: ${messageOf(err)}`, 'error');
        return;
      }
      if (!isConnected(deps)) {
        deps.notice(NOT_CONNECTED, 'warning');
        return;
      }
      this.clearNotice.beforeSend(code, encrypted, windows.list(code));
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
          this.clearNotice.beforeSend(code, payload.encrypted === true, windows.list(code));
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
}
