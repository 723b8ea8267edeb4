// The administrators' shared content: custom emoji uploads and their size, category, code and
// deletion; chat fonts (all of them for staff, with upload, label, switch, order and deletion);
// mic gifts; notification sounds; and webhook bots. Every change tells every window, as the server does,
// and writes an audit entry. Uploads are kept byte for byte and served back.
import { multipartParts } from './settings.mjs';

const isStaff = (user) => user?.isAdmin === true || user?.isDev === true;
const mayManageEmojis = (user) => isStaff(user)
  || (Array.isArray(user?.permissions) && user.permissions.some((p) => p === 'manage_emojis' || p === '*'));
const EMOJI_TYPES = { 'image/png': 'png', 'image/gif': 'gif', 'image/webp': 'webp', 'image/jpeg': 'jpg' };
const FONT_FORMATS = { ttf: 'truetype', otf: 'opentype', woff: 'woff', woff2: 'woff2' };
const SIZES = ['xxs', 'xs', 's', 'm', 'l', 'xl', 'xxl'];
const FALLBACKS = ['cursive', 'sans-serif', 'serif', 'monospace'];

export default function adminContent({ state, reply, bearer, userOf, parseJson, scripted }) {
  /** Sounds: { name, url }; only "/uploads/" ones may be deleted. */
  state.sounds = [{ name: 'chime', url: '/sounds/chime.mp3' }];
  /** Mic gifts as GiftKind records. */
  /** Webhook bots: { id, name, is_active, channel_id, channel_name }. */
  state.webhooks = [];
  let io = null;
  let nextFont = 1;
  let nextWebhook = 1;
  let nextGift = 1;

  const fontList = () => (Array.isArray(state.fonts?.fonts) ? state.fonts.fonts : null);
  const broadcast = (event, payload) => io?.emit(event, payload);
  const audit = (user, action, extra = {}) => state.recordAudit?.({ action, category: 'content', actor_name: user.username, ...extra });
  const allowed = (rule, handler) => (request, ...rest) => {
    const user = userOf(bearer(request.headers));
    if (!user) return reply(401, { error: 'Unauthorized' });
    if (!rule(user)) return reply(403, { error: 'Not allowed.' });
    return handler(request, user, ...rest);
  };
  const staff = (handler) => allowed(isStaff, handler);
  const partsOf = (request) => multipartParts(request.bytes, request.headers['content-type']);
  const field = (parts, name) => parts.find((p) => p.name === name && p.filename === null)?.data.toString('utf8');
  const decoded = (text) => {
    try {
      return decodeURIComponent(text);
    } catch {
      return null;
    }
  };

  const emojiNamed = (name) => state.emoji.list.find((e) => e.name === name);
  const emojiChanged = (payload) => broadcast('emoji-updated', payload);

  function uploadEmojis(request, user) {
    const uploaded = [];
    const errors = [];
    for (const part of partsOf(request).filter((p) => p.name === 'emojis' && p.filename !== null)) {
      const ext = EMOJI_TYPES[part.type];
      const name = part.filename.replace(/\.[^.]*$/, '').toLowerCase().replace(/[^a-z0-9_]+/g, '_').replace(/^_+|_+$/g, '').slice(0, 32);
      if (!ext) errors.push(`${part.filename}: not an image`);
      else if (!name || emojiNamed(name)) errors.push(`${part.filename}: name taken`);
      else {
        const url = `/uploads/emojis/${name}.${ext}`;
        state.uploads.set(url, { type: part.type, bytes: part.data });
        state.emoji.list.push({ name, url, code: '', size: 'm', category: '' });
        uploaded.push(name);
      }
    }
    if (uploaded.length) {
      audit(user, 'emoji_upload', { metadata: { names: uploaded.join(', ') } });
      emojiChanged({ added: uploaded });
    }
    return reply(200, { uploaded, errors });
  }

  function changeEmoji(method, name, change, request, user) {
    const emoji = emojiNamed(name);
    if (!emoji) return reply(404, { error: 'No such emoji.' });
    if (method === 'DELETE') {
      state.emoji.list = state.emoji.list.filter((e) => e !== emoji);
      audit(user, 'emoji_delete', { metadata: { name } });
      emojiChanged({ name });
      return reply(200, { success: true });
    }
    const body = parseJson(request.body) ?? {};
    if (change === 'size') {
      if (!SIZES.includes(body.size)) return reply(400, { error: 'Invalid size.' });
      emoji.size = body.size;
      emojiChanged({ name, size: emoji.size });
    } else if (change === 'category') {
      if (typeof body.category !== 'string') return reply(400, { error: 'Invalid category.' });
      emoji.category = body.category;
      emojiChanged({ name });
    } else if (change === 'code') {
      const code = typeof body.code === 'string' ? body.code.replace(/\s+/g, '') : '';
      if (code.length > 20) return reply(400, { error: 'Code too long.' });
      emoji.code = code;
      emojiChanged({ name, code });
    } else return reply(404, { error: 'Not found' });
    return reply(200, { success: true });
  }

  function uploadFont(request, user) {
    const parts = partsOf(request);
    const file = parts.find((p) => p.name === 'font' && p.filename !== null);
    const ext = file ? (/\.([a-z0-9]+)$/i.exec(file.filename)?.[1] ?? '').toLowerCase() : '';
    if (!file || !FONT_FORMATS[ext]) return reply(400, { error: 'Only TTF, OTF, WOFF or WOFF2 fonts.' });
    const label = (field(parts, 'label') ?? '').trim().slice(0, 40) || file.filename.replace(/\.[^.]*$/, '');
    const fallback = FALLBACKS.includes(field(parts, 'fallback')) ? field(parts, 'fallback') : 'cursive';
    const key = `custom-${nextFont++}`;
    const url = `/uploads/fonts/${key}.${ext}`;
    state.uploads.set(url, { type: `font/${ext}`, bytes: file.data });
    const fonts = fontList() ?? [];
    const family = label.replace(/[^\p{L}\p{N} _.-]/gu, '').trim() || key;
    fonts.push({ key, label, family, fallback, src_url: url, format: FONT_FORMATS[ext], is_system: false, enabled: true,
      sort_order: Math.max(0, ...fonts.map((f) => Number(f.sort_order) || 0)) + 1 });
    state.fonts = { fonts };
    audit(user, 'font_upload', { metadata: { label } });
    broadcast('fonts-updated');
    return reply(200, { success: true, key });
  }

  function changeFont(method, key, request, user) {
    const fonts = fontList() ?? [];
    const font = fonts.find((f) => f.key === key);
    if (!font) return reply(404, { error: 'No such font.' });
    if (method === 'DELETE') {
      if (font.is_system) return reply(400, { error: 'Built-in fonts can\'t be deleted.' });
      state.fonts = { fonts: fonts.filter((f) => f !== font) };
      audit(user, 'font_delete', { metadata: { label: font.label } });
    } else {
      const body = parseJson(request.body) ?? {};
      if (typeof body.label === 'string' && body.label.trim()) font.label = body.label.trim().slice(0, 40);
      if (typeof body.enabled === 'boolean') font.enabled = body.enabled;
      if (Number.isInteger(body.sort_order)) font.sort_order = body.sort_order;
    }
    broadcast('fonts-updated');
    return reply(200, { success: true });
  }

  function uploadSound(request, user) {
    const parts = partsOf(request);
    const file = parts.find((p) => p.name === 'sound' && p.filename !== null);
    if (!file || !file.type.startsWith('audio/')) return reply(400, { error: 'Audio files only.' });
    const name = ((field(parts, 'name') ?? '').trim() || file.filename.replace(/\.[^.]*$/, '')).slice(0, 32);
    const url = `/uploads/sounds/${encodeURIComponent(name)}`;
    state.uploads.set(url, { type: file.type, bytes: file.data });
    state.sounds = [...state.sounds.filter((s) => s.name !== name), { name, url }];
    audit(user, 'sound_upload', { metadata: { name } });
    return reply(200, { success: true });
  }

  function giftFields(request, gift) {
    const parts = partsOf(request);
    const text = (name) => field(parts, name);
    const icon = parts.find((p) => p.name === 'icon' && p.filename !== null);
    if (icon) {
      if (!EMOJI_TYPES[icon.type]) return 'Icons are JPEG, PNG, GIF or WebP.';
      const url = `/uploads/gifts/${gift.id}-${nextGift++}.${EMOJI_TYPES[icon.type]}`;
      state.uploads.set(url, { type: icon.type, bytes: icon.data });
      gift.iconUrl = url;
    }
    if (text('name') !== undefined) gift.name = text('name').trim().slice(0, 40);
    if (text('emoji') !== undefined) gift.emoji = text('emoji').slice(0, 16);
    if (text('cost') !== undefined) {
      const cost = Number(text('cost'));
      if (!Number.isInteger(cost) || cost < 1 || cost > 100000) return 'Cost must be between 1 and 100000 QN';
      gift.cost = cost;
    }
    for (const [key, name] of [['enabled', 'enabled'], ['fxAnimate', 'fx_animate'], ['fxConfetti', 'fx_confetti']]) {
      if (text(name) !== undefined) gift[key] = text(name) === 'true';
    }
    if (text('fx_size') !== undefined) gift.fxSize = Math.min(300, Math.max(25, Number(text('fx_size')) || 100));
    if (text('fx_duration') !== undefined) gift.fxDuration = Math.min(30, Math.max(1, Number(text('fx_duration')) || 5));
    if (!gift.name) return 'Enter a name';
    if (!gift.emoji && !gift.iconUrl) return 'Provide an emoji or upload an icon image';
    return null;
  }

  function addGift(request, user) {
    const gift = { id: `g${nextGift++}`, name: '', emoji: '', iconUrl: '', cost: 0, enabled: true, isSystem: false, fxAnimate: true, fxConfetti: true, fxSize: 100, fxDuration: 5 };
    const problem = giftFields(request, gift);
    if (problem) return reply(400, { error: problem });
    state.micGifts.push(gift);
    audit(user, 'gift_create', { metadata: { name: gift.name } });
    broadcast('gifts-updated');
    return reply(200, { success: true, id: gift.id });
  }

  function changeGift(method, id, request, user) {
    const gift = state.micGifts.find((g) => g.id === id);
    if (!gift) return reply(404, { error: 'No such gift.' });
    if (method === 'DELETE') {
      if (gift.isSystem) return reply(400, { error: 'Built-in gifts can\'t be deleted' });
      state.micGifts = state.micGifts.filter((g) => g !== gift);
      audit(user, 'gift_delete', { metadata: { name: gift.name } });
    } else {
      const edited = { ...gift };
      const problem = giftFields(request, edited);
      if (problem) return reply(400, { error: problem });
      Object.assign(gift, edited);
    }
    broadcast('gifts-updated');
    return reply(200, { success: true });
  }

  const routes = {
    'POST /api/admin/gifts': staff(addGift),
    'POST /api/upload-emojis': allowed(mayManageEmojis, uploadEmojis),
    // `all=1` is the staff's list, disabled fonts too; everyone else gets the enabled ones.
    'GET /api/fonts': async (request) => {
      const fonts = fontList();
      if (request.query.all === '1') {
        const user = userOf(bearer(request.headers));
        if (!isStaff(user)) return reply(403, { error: 'Not allowed.' });
        if (fonts) return reply(200, { fonts });
      }
      if (fonts) return reply(200, { fonts: fonts.filter((f) => f.enabled !== false) });
      return scripted(state.fonts, request);
    },
    'POST /api/upload-font': staff(uploadFont),
    'GET /api/sounds': async (request) => (userOf(bearer(request.headers)) ? reply(200, { sounds: state.sounds }) : reply(401, { error: 'Unauthorized' })),
    'POST /api/upload-sound': staff(uploadSound),
  };

  function match(method, pathname) {
    let m = /^\/api\/emojis\/([^/]+)(?:\/(size|category|code))?$/.exec(pathname);
    if (m && ((method === 'PUT' && m[2]) || (method === 'DELETE' && !m[2]))) {
      const name = decoded(m[1]);
      return name === null ? null : allowed(mayManageEmojis, (request, user) => changeEmoji(method, name, m[2], request, user));
    }
    m = /^\/api\/fonts\/([^/]+)$/.exec(pathname);
    if (m && (method === 'PUT' || method === 'DELETE')) {
      const key = decoded(m[1]);
      return key === null ? null : staff((request, user) => changeFont(method, key, request, user));
    }
    m = /^\/api\/admin\/gifts\/([^/]+)$/.exec(pathname);
    if (m && (method === 'PUT' || method === 'DELETE')) {
      const id = decoded(m[1]);
      return id === null ? null : staff((request, user) => changeGift(method, id, request, user));
    }
    m = /^\/api\/sounds\/([^/]+)$/.exec(pathname);
    if (m && method === 'DELETE') {
      const name = decoded(m[1]);
      return staff((request, user) => {
        const sound = state.sounds.find((s) => s.name === name);
        if (!sound || !sound.url.startsWith('/uploads/')) return reply(404, { error: 'No such sound.' });
        state.sounds = state.sounds.filter((s) => s !== sound);
        audit(user, 'sound_delete', { metadata: { name } });
        return reply(200, { success: true });
      });
    }
    return null;
  }

  function connection(socket, server) {
    io = server;
    const me = () => socket.data.user;
    const staffOnly = (handler) => (payload) => {
      if (!isStaff(me())) return socket.emit('admin-error', 'Staff only.');
      handler(payload);
    };
    const sendList = () => {
      for (const s of io.of('/').sockets.values()) if (isStaff(s.data.user)) s.emit('webhooks-list', { webhooks: state.webhooks });
    };
    socket.on('get-webhooks', staffOnly(() => socket.emit('webhooks-list', { webhooks: state.webhooks })));
    socket.on('create-webhook', staffOnly((payload) => {
      const room = state.rooms.find((r) => r.id === payload?.channel_id);
      const name = String(payload?.name ?? '').trim().slice(0, 32);
      if (!room || !name) return socket.emit('admin-error', 'Name and room are required.');
      state.webhooks.push({ id: nextWebhook++, name, is_active: true, channel_id: room.id, channel_name: room.code });
      audit(me(), 'webhook_create', { target_channel_name: room.code, metadata: { name } });
      sendList();
    }));
    socket.on('toggle-webhook', staffOnly((payload) => {
      const hook = state.webhooks.find((w) => w.id === payload?.id);
      if (hook) hook.is_active = !hook.is_active;
      sendList();
    }));
    socket.on('delete-webhook', staffOnly((payload) => {
      const hook = state.webhooks.find((w) => w.id === payload?.id);
      state.webhooks = state.webhooks.filter((w) => w !== hook);
      if (hook) audit(me(), 'webhook_delete', { metadata: { name: hook.name } });
      sendList();
    }));
  }

  return { routes, match, connection };
}
