// Changes to a stored message that DMs and rooms make alike.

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
