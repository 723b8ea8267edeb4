// Sending a file: uploaded to the chat server, then sent as a message of its conversation. In a
// DM whose user asked for end-to-end encryption only images go, encrypted before the upload.
import { formatFileSize } from '../markup/file-size';
import { apiRequest, type ApiResult, type RestContext } from '../net/rest';
import type { Channel, User } from '../net/records';
import type { NoticeKind } from '../ui/notices';

/** How long a picked file's preview URL lives: long enough for its thumbnail to load. */
export const PREVIEW_URL_LIFETIME_MS = 5000;

/** The end-to-end operations an encrypted upload needs. */
export interface AttachmentCrypto {
  isReady(): boolean;
  /** The partner's key: cached, else asked for (at most 5 s); null without one. */
  partnerKey(channel: Channel): Promise<unknown | null>;
  /** The IV followed by the ciphertext of the bytes. */
  encryptBytes(bytes: ArrayBuffer, key: unknown): Promise<BlobPart>;
  /** The envelope of a text. */
  encryptText(text: string, key: unknown): Promise<string>;
}

export interface UploadDeps {
  rest: RestContext;
  serverSettings: Record<string, unknown>;
  channels: readonly Channel[];
  currentUser: Pick<User, 'differentCountryLogin'> | null;
  e2e: AttachmentCrypto | null;
  /** Emits "send-message"; `shown` is the text of an encrypted one, for the sender's own bubble. */
  send(payload: { code: string; content: string; encrypted?: true }, shown?: string): void;
  notice(message: string, kind: NoticeKind): void;
}

const DEFAULT_UPLOAD_LIMIT_MB = 25;

/** `max_upload_mb` as a number, or 25 when absent or not a number. */
export function uploadLimitMb(settings: Record<string, unknown>): number {
  const raw = settings.max_upload_mb;
  const limit = raw === undefined || raw === null || raw === '' ? Number.NaN : Number(raw);
  return Number.isFinite(limit) ? limit : DEFAULT_UPLOAD_LIMIT_MB;
}

interface UploadAnswer {
  url?: unknown;
  isImage?: unknown;
  originalName?: unknown;
  fileSize?: unknown;
  error?: unknown;
}

type Uploaded = { ok: true; answer: UploadAnswer & { url: string } } | { ok: false; reached: boolean; error: string | null };

function readUpload(result: ApiResult<UploadAnswer>): Uploaded {
  if (result.status === 0) return { ok: false, reached: false, error: null };
  if (!result.ok) return { ok: false, reached: true, error: result.error };
  const answer = result.data;
  if (!answer || typeof answer !== 'object') return { ok: false, reached: false, error: null };
  if (typeof answer.error === 'string' && answer.error !== '') return { ok: false, reached: true, error: answer.error };
  if (typeof answer.url !== 'string' || answer.url === '') return { ok: false, reached: false, error: null };
  return { ok: true, answer: answer as UploadAnswer & { url: string } };
}

async function upload(deps: UploadDeps, blob: Blob, name: string): Promise<Uploaded> {
  const form = new FormData();
  form.append('file', blob, name);
  return readUpload(await apiRequest<UploadAnswer>(deps.rest, 'POST', '/api/upload-file', { form }));
}

/** The sent `content`, or null once a failure has been shown. */
export async function uploadAttachment(file: File, code: string, deps: UploadDeps): Promise<string | null> {
  const fail = (message: string): null => {
    deps.notice(message, 'error');
    return null;
  };
  const limit = uploadLimitMb(deps.serverSettings);
  if (file.size > limit * 1024 * 1024) return fail(`File too large (max ${limit}MB)`);
  const channel = deps.channels.find((c) => c.code === code);
  if (channel?.is_dm && deps.currentUser?.differentCountryLogin === true) return uploadEncrypted(file, channel, deps, fail);

  const sent = await upload(deps, file, file.name);
  if (!sent.ok) return fail(sent.reached ? sent.error ?? 'Upload failed' : 'Upload failed.');
  const { answer } = sent;
  const content = answer.isImage === true
    ? answer.url
    : `[file:${String(answer.originalName ?? file.name)}](${answer.url}|${formatFileSize(Number(answer.fileSize) || 0)})`;
  deps.send({ code, content });
  return content;
}

async function uploadEncrypted(file: File, channel: Channel, deps: UploadDeps, fail: (message: string) => null): Promise<string | null> {
  const e2e = deps.e2e;
  if (!e2e?.isReady()) return fail("Encryption isn't ready yet — file not sent.");
  const key = await e2e.partnerKey(channel);
  if (!key) return fail("Couldn't fetch encryption key — file not sent.");
  if (!file.type.startsWith('image/')) {
    return fail("Encrypted file attachments aren't supported yet in DMs — only images can be sent here.");
  }
  try {
    const sealed = await e2e.encryptBytes(await file.arrayBuffer(), key);
    const sent = await upload(deps, new Blob([sealed], { type: 'application/octet-stream' }), 'e2e-image.enc');
    if (!sent.ok) return fail(sent.error ?? 'Upload failed');
    const text = `e2e-img:${file.type || 'image/png'}:${sent.answer.url}`;
    const envelope = await e2e.encryptText(text, key);
    deps.send({ code: channel.code, content: envelope, encrypted: true }, text);
    return envelope;
  } catch (err) {
    console.warn('[E2E] attachment', err);
    return fail('Encryption failed — file not sent.');
  }
}
