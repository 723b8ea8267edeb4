// Sending from a room's input row: the message, a reply or a whisper, the queued attachment, a
// "!play" request or an announcement, and the bars that show what the next send will be.
import { sanitizePastedHtml } from '../../composer/clipboard';
import { pastePlan } from './chat-input';
import { PREVIEW_URL_LIFETIME_MS } from '../../messages/upload';
import { showFileQueue, showReplyBar, showWhisperBar } from './input-row';
import type { RoomAnnouncements } from './room-announcements';
import { emitTo, numericId, type RoomChatDeps } from './room-chat-deps';
import { planSend } from './send-plan';

export class RoomSending {
  /** Frees each room's queued-file preview. */
  private readonly fileQueueRelease = new Map<string, () => void>();
  private readonly objectUrl: (file: File) => string;
  private readonly releaseObjectUrl: (url: string) => void;

  constructor(private readonly deps: RoomChatDeps, private readonly announcements: RoomAnnouncements) {
    this.objectUrl = deps.objectUrl ?? ((file) => URL.createObjectURL(file));
    this.releaseObjectUrl = deps.releaseObjectUrl ?? ((url) => URL.revokeObjectURL(url));
  }

  private setPendingFile(code: string, file: File | null): void {
    const { deps } = this;
    const room = deps.room(code);
    if (room) room.pendingFile = file;
    this.releaseFileQueue(code);
    const release = showFileQueue(deps.doc, code, file, {
      remove: () => this.setPendingFile(code, null),
      preview: (url) => {
        deps.openImage(url);
        deps.clock.setTimeout(() => this.releaseObjectUrl(url), PREVIEW_URL_LIFETIME_MS);
      },
      objectUrl: this.objectUrl,
      release: this.releaseObjectUrl,
    });
    this.fileQueueRelease.set(code, release);
  }

  private releaseFileQueue(code: string): void {
    this.fileQueueRelease.get(code)?.();
    this.fileQueueRelease.delete(code);
  }

  send(code: string): void {
    const { deps } = this;
    const room = deps.room(code);
    if (!room) return;
    const file = room.pendingFile ?? null;
    const whisper = room.whisperTarget ?? null;
    const plan = planSend({ markup: deps.input.read(code), hasFile: !!file, canAnnounce: this.announcements.canAnnounce(), whispering: !!whisper });
    if (plan.kind === 'nothing') return;
    if (plan.kind === 'play') {
      deps.shareMusic(code, plan.query);
      deps.input.clear(code);
      return;
    }
    if (plan.kind === 'announce') {
      void this.announcements.post(code, plan.text, file, () => {
        if (room.pendingFile === file) this.setPendingFile(code, null);
      });
      return;
    }
    // A whisper's file is whispered too: it never goes to the whole room.
    const send = whisper
      ? (content: string) => emitTo(deps, 'whisper-message', { code, targetUserId: numericId(whisper.id), content })
      : (content: string, replyTo?: unknown) => emitTo(deps, 'send-message', replyTo === undefined ? { code, content } : { code, content, replyTo });
    if (plan.text) {
      if (whisper) {
        send(plan.text);
      } else {
        send(plan.text, room.replyingTo ? room.replyingTo.id : undefined);
        this.cancelReply(code);
      }
      deps.input.clear(code);
    }
    if (file) {
      this.setPendingFile(code, null);
      void deps.uploadAttachment(file, code, (payload) => send(payload.content));
    }
    if (whisper) this.cancelWhisper(code);
    deps.input.focus(code);
  }

  /** `text`: the quoted message's plain text, for the reply bar's preview. */
  startReply(code: string, target: { id: unknown; username: string; text?: string }): void {
    const room = this.deps.room(code);
    if (!room) return;
    this.cancelWhisper(code);
    room.replyingTo = { id: target.id, username: target.username };
    showReplyBar(this.deps.doc, code, { username: target.username, text: target.text ?? '' });
    this.deps.input.focus(code);
  }

  cancelReply(code: string): void {
    const room = this.deps.room(code);
    if (room) room.replyingTo = null;
    showReplyBar(this.deps.doc, code, null);
  }

  startWhisper(code: string, target: { id: unknown; username: string }): void {
    const room = this.deps.room(code);
    if (!room) return;
    this.cancelReply(code);
    room.whisperTarget = { id: target.id, username: target.username };
    showWhisperBar(this.deps.doc, code, target.username);
    this.deps.input.focus(code);
  }

  cancelWhisper(code: string): void {
    const room = this.deps.room(code);
    if (room) room.whisperTarget = null;
    showWhisperBar(this.deps.doc, code, null);
  }

  queueFile(file: File, code: string): void {
    if (file) this.setPendingFile(code, file);
  }

  /** An image becomes the pending file; a GIF's address goes in as text. */
  paste(event: ClipboardEvent, code: string): void {
    const data = event.clipboardData;
    if (!data) return;
    const win = this.deps.doc.defaultView!;
    const plan = pastePlan([...data.files], data.getData('text/html'), data.getData('text/plain'),
      (html) => new win.DOMParser().parseFromString(html, 'text/html'));
    if (plan.kind === 'default') return;
    event.preventDefault();
    if (plan.kind === 'file') return this.setPendingFile(code, plan.file);
    const html = plan.fromHtml ? sanitizePastedHtml(data.getData('text/html'), this.deps.view().serverUrl, this.deps.doc) : '';
    if (html) this.deps.input.insertHtml(code, html);
    else this.deps.input.insertText(code, plan.text);
  }

  drop(code: string): void {
    this.releaseFileQueue(code);
  }

  dropAll(): void {
    for (const code of [...this.fileQueueRelease.keys()]) this.releaseFileQueue(code);
  }
}
