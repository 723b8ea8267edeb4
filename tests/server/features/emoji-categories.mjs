// The custom emoji categories an emoji manager (staff, or the "manage_emojis" permission) adds,
// renames, gives a tab icon, orders and deletes. Every change tells every window with
// "emoji-categories-updated"; a deleted category's emoji move to Others. Tests script a slow
// answer (`state.emoji.categoryDelayMs`: the change is made, the answer waits) or replace the
// answer to every change (`state.emoji.answers.categoryChange`, a Reply for an error).
const mayManageEmojis = (user) => user?.isAdmin === true || user?.isDev === true
  || (Array.isArray(user?.permissions) && user.permissions.some((p) => p === 'manage_emojis' || p === '*'));

export default function emojiCategories({ state, reply, bearer, userOf, parseJson, scripted }) {
  let io = null;
  const delayed = (status, body) => reply(status, body, { delayMs: state.emoji.categoryDelayMs ?? 0 });
  const sorted = () => {
    state.emoji.categories.sort((a, b) => (a.sort_order ?? 0) - (b.sort_order ?? 0));
  };
  const changed = () => {
    sorted();
    io?.emit('emoji-categories-updated');
  };
  const manager = (handler) => async (request) => {
    const user = userOf(bearer(request.headers));
    if (!user) return reply(401, { error: 'Unauthorized' });
    if (!mayManageEmojis(user)) return reply(403, { error: 'Not allowed.' });
    const script = state.emoji.answers.categoryChange;
    if (script !== undefined && script !== null) return scripted(script, request);
    return handler(parseJson(request.body) ?? {});
  };
  const nameOf = (value) => (typeof value === 'string' ? value.trim() : '');

  function add(body) {
    const name = nameOf(body.name);
    if (!name) return delayed(400, { error: 'Category name is required' });
    if (name.length > 30) return delayed(400, { error: 'Category name is too long (max 30)' });
    const key = name.toLowerCase().replace(/[^a-z0-9]+/g, '_').replace(/^_+|_+$/g, '') || `category_${state.emoji.categories.length + 1}`;
    if (state.emoji.categories.some((c) => c.key.toLowerCase() === key)) return delayed(409, { error: 'A category with that name already exists' });
    const last = Math.max(-1, ...state.emoji.categories.map((c) => c.sort_order ?? 0));
    const category = { key, name, icon: '', is_system: false, sort_order: last + 1 };
    state.emoji.categories.push(category);
    changed();
    return delayed(200, { success: true, category });
  }

  function change(category, body) {
    if ('name' in body) {
      const name = nameOf(body.name);
      if (!name || name.length > 30) return delayed(400, { error: 'Invalid category name' });
      category.name = name;
    } else if ('icon_code' in body) {
      if (typeof body.icon_code !== 'string' || body.icon_code.length > 64) return delayed(400, { error: 'Invalid icon' });
      category.icon = body.icon_code.trim();
    } else if ('sort_order' in body) {
      if (!Number.isInteger(body.sort_order)) return delayed(400, { error: 'Invalid order' });
      category.sort_order = body.sort_order;
    } else {
      return delayed(400, { error: 'Nothing to change' });
    }
    changed();
    return delayed(200, { success: true });
  }

  function remove(category) {
    if (category.is_system) return delayed(400, { error: 'System categories cannot be deleted' });
    state.emoji.categories = state.emoji.categories.filter((c) => c !== category);
    for (const emoji of state.emoji.list) if (emoji.category === category.key) emoji.category = 'others';
    changed();
    return delayed(200, { success: true });
  }

  return {
    routes: {
      'POST /api/emoji-categories': manager(add),
    },
    match(method, pathname) {
      const m = /^\/api\/emoji-categories\/([^/]+)$/.exec(pathname);
      if (!m || (method !== 'PUT' && method !== 'DELETE')) return null;
      let key;
      try {
        key = decodeURIComponent(m[1]);
      } catch {
        return null;
      }
      return manager((body) => {
        const category = state.emoji.categories.find((c) => c.key === key);
        if (!category) return delayed(404, { error: 'No such category' });
        return method === 'PUT' ? change(category, body) : remove(category);
      });
    },
    connection(socket, server) {
      io = server;
    },
  };
}
