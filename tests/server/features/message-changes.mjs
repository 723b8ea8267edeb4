// What DMs and rooms do alike to the messages they store.

/** A new message by the user, with the next id and the name shown for them; `extra` adds or overrides fields. */
export function newMessage(id, user, username, content, extra = {}) {
  return { id, user_id: user.id, username, avatar: user.avatar ?? null, content, created_at: new Date().toISOString(), edited_at: null, reactions: [], ...extra };
}

/** Puts the new text in and stamps the edit; answers what "message-edited" carries. */
export function applyEdit(code, message, content) {
  message.content = content;
  message.edited_at = new Date().toISOString();
  return { channelCode: code, messageId: message.id, content: message.content };
}

/** Removes the message when the user wrote it or may moderate; answers the removed id, else null. */
export function removeMessage(list, messageId, user, mayModerate) {
  const id = Number(messageId);
  const index = list.findIndex((m) => m.id === id);
  if (index < 0 || (list[index].user_id !== user.id && !mayModerate)) return null;
  list.splice(index, 1);
  return id;
}

/** Adds the user's reaction, or takes it back; answers the message, else null. */
export function toggleReaction(list, messageId, emoji, user) {
  const message = list.find((m) => m.id === Number(messageId));
  if (!message || typeof emoji !== 'string' || emoji === '') return null;
  const mine = message.reactions.findIndex((r) => r.emoji === emoji && r.user_id === user.id);
  if (mine >= 0) message.reactions.splice(mine, 1);
  else message.reactions.push({ emoji, user_id: user.id, username: user.username });
  return message;
}
