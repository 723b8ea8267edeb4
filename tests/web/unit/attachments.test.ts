// Uploading attachments: the size limit, the plain path and the encrypted DM path.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { uploadAttachment, uploadLimitMb, type AttachmentCrypto, type UploadDeps } from '../../../web/src/messages/upload.ts';
import type { Channel } from '../../../web/src/net/records.ts';

const ROOM: Channel = { id: 1, code: 'lobby' };
const DM: Channel = { id: 2, code: 'dm-1', is_dm: true, dm_target: { id: 9 } };

interface Sent {
  url: string;
  auth: string | null;
  file: File | null;
}

type Answer = { status: number; body?: unknown } | 'network';

function harness({ answer = { status: 200, body: { url: '/uploads/a.png', isImage: true } } as Answer, settings = {}, flag = false, e2e = null as AttachmentCrypto | null } = {}) {
  const requests: Sent[] = [];
  const notices: string[] = [];
  const sends: unknown[] = [];
  const deps: UploadDeps = {
    rest: {
      serverUrl: () => 'http://srv',
      token: () => 'tok',
      fetch: (async (url: string, init: RequestInit) => {
        const form = init.body as FormData;
        requests.push({ url, auth: (init.headers as Record<string, string>).Authorization ?? null, file: form.get('file') as File | null });
        if (answer === 'network') throw new TypeError('Failed to fetch');
        const body = typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body ?? null);
        return new Response(body, { status: answer.status });
      }) as typeof fetch,
    },
    serverSettings: settings,
    channels: [ROOM, DM],
    currentUser: { differentCountryLogin: flag },
    e2e,
    send: (payload) => void sends.push(payload),
    notice: (message, kind) => void notices.push(`${kind}: ${message}`),
  };
  return { deps, requests, notices, sends };
}

const file = (name: string, type: string, size = 4) => new File([new Uint8Array(size)], name, { type });

test('the upload limit is max_upload_mb, else 25', () => {
  const cases: Array<[unknown, number]> = [[undefined, 25], ['', 25], ['abc', 25], [null, 25], ['10', 10], [2.5, 2.5], ['0', 0]];
  for (const [value, mb] of cases) assert.equal(uploadLimitMb({ max_upload_mb: value }), mb, String(value));
});

test('a file exactly at the limit is sent; one byte more is refused before any upload', async () => {
  const at = harness({ settings: { max_upload_mb: '1' } });
  assert.equal(await uploadAttachment(file('a.png', 'image/png', 1024 * 1024), 'lobby', at.deps), '/uploads/a.png');
  assert.deepEqual(at.sends, [{ code: 'lobby', content: '/uploads/a.png' }]);
  const over = harness({ settings: { max_upload_mb: '1' } });
  assert.equal(await uploadAttachment(file('a.png', 'image/png', 1024 * 1024 + 1), 'lobby', over.deps), null);
  assert.deepEqual([over.notices, over.requests.length, over.sends.length], [['error: File too large (max 1MB)'], 0, 0]);
});

test('the plain path uploads the file with the token and sends an image or a file card', async () => {
  const image = harness();
  await uploadAttachment(file('cat.png', 'image/png'), 'lobby', image.deps);
  assert.deepEqual(image.requests.map((r) => [r.url, r.auth, r.file?.name, r.file?.size]), [['http://srv/api/upload-file', 'Bearer tok', 'cat.png', 4]]);

  const pdf = harness({ answer: { status: 200, body: { url: '/uploads/r.pdf', isImage: false, originalName: 'report.pdf', fileSize: 2048 } } });
  assert.equal(await uploadAttachment(file('report.pdf', 'application/pdf'), 'dm-1', pdf.deps), '[file:report.pdf](/uploads/r.pdf|2.0 KB)');
  assert.deepEqual(pdf.sends, [{ code: 'dm-1', content: '[file:report.pdf](/uploads/r.pdf|2.0 KB)' }]);
});

test('upload failures show the server text, else their own', async () => {
  const cases: Array<[string, Answer, string]> = [
    ['a refusal with a text', { status: 413, body: { error: 'Too large for this room' } }, 'Too large for this room'],
    ['a refusal without a text', { status: 500, body: 'oops' }, 'Upload failed'],
    ['an error text in a 200 answer', { status: 200, body: { error: 'Blocked type' } }, 'Blocked type'],
    ['an answer that is not JSON', { status: 200, body: '<html>' }, 'Upload failed.'],
    ['an answer without a URL', { status: 200, body: { isImage: true } }, 'Upload failed.'],
    ['no connection', 'network', 'Upload failed.'],
  ];
  for (const [name, answer, text] of cases) {
    const h = harness({ answer });
    assert.equal(await uploadAttachment(file('a.png', 'image/png'), 'lobby', h.deps), null, name);
    assert.deepEqual([h.notices, h.sends], [[`error: ${text}`], []], name);
  }
});

function fakeCrypto({ ready = true, key = 'KEY' as string | null, fail = false } = {}): AttachmentCrypto & { texts: string[] } {
  const texts: string[] = [];
  return {
    texts,
    isReady: () => ready,
    partnerKey: async (channel) => (channel.code === 'dm-1' ? key : null),
    encryptBytes: async (bytes) => {
      if (fail) throw new Error('bad key');
      return new Uint8Array([...new Uint8Array(12), ...new Uint8Array(bytes).map((b) => b + 1)]).buffer;
    },
    encryptText: async (text, k) => {
      texts.push(text);
      return `{"e2e":"${k}:${text.length}"}`;
    },
  };
}

test('with the encryption flag a DM image is encrypted, uploaded as an opaque blob and sent as an envelope', async () => {
  const e2e = fakeCrypto();
  const h = harness({ flag: true, e2e, answer: { status: 200, body: { url: '/uploads/x.enc', isImage: false } } });
  const envelope = await uploadAttachment(file('me.jpg', 'image/jpeg'), 'dm-1', h.deps);
  assert.equal(envelope, '{"e2e":"KEY:33"}');
  const sent = h.requests[0]!.file!;
  assert.deepEqual([sent.name, sent.type, sent.size], ['e2e-image.enc', 'application/octet-stream', 16]);
  assert.deepEqual(e2e.texts, ['e2e-img:image/jpeg:/uploads/x.enc']);
  assert.deepEqual(h.sends, [{ code: 'dm-1', content: envelope, encrypted: true }]);
  // Rooms never take the encrypted path.
  const room = harness({ flag: true, e2e: fakeCrypto() });
  assert.equal(await uploadAttachment(file('a.png', 'image/png'), 'lobby', room.deps), '/uploads/a.png');
});

test('the encrypted path refuses what it cannot send safely', async () => {
  const cases: Array<[string, AttachmentCrypto | null, File, Answer | undefined, string]> = [
    ['no end-to-end client', null, file('a.png', 'image/png'), undefined, "Encryption isn't ready yet — file not sent."],
    ['client not ready', fakeCrypto({ ready: false }), file('a.png', 'image/png'), undefined, "Encryption isn't ready yet — file not sent."],
    ['no partner key', fakeCrypto({ key: null }), file('a.png', 'image/png'), undefined, "Couldn't fetch encryption key — file not sent."],
    ['a PDF', fakeCrypto(), file('a.pdf', 'application/pdf'), undefined, "Encrypted file attachments aren't supported yet in DMs — only images can be sent here."],
    ['encryption throws', fakeCrypto({ fail: true }), file('a.png', 'image/png'), undefined, 'Encryption failed — file not sent.'],
    ['the upload is refused', fakeCrypto(), file('a.png', 'image/png'), { status: 403, body: { error: 'No uploads' } }, 'No uploads'],
    ['no connection', fakeCrypto(), file('a.png', 'image/png'), 'network', 'Upload failed'],
  ];
  for (const [name, e2e, f, answer, text] of cases) {
    const h = harness({ flag: true, e2e, ...(answer ? { answer } : {}) });
    assert.equal(await uploadAttachment(f, 'dm-1', h.deps), null, name);
    assert.deepEqual([h.notices, h.sends], [[`error: ${text}`], []], name);
  }
});
