// The client's request ids of paid sends: the first send of an id is carried out, a repeat of it
// (a retry after a reconnect or a second click) is not charged again. A repeat only gets the
// answer the first one got. A send that was refused (nothing charged) leaves its id free, so the
// same action may be tried again.

export function requestLedger(record) {
  /** `${userId}|${requestId}` -> the first answer's replay, or null while it is under way. */
  const seen = new Map();
  return {
    /**
     * Runs `first(remember)` for a new id (or a send without one); `remember(replay)`, called
     * when the send is carried out, keeps how to answer a repeat. A repeated id runs only that replay.
     */
    once(userId, requestId, event, first) {
      if (typeof requestId !== 'string' || requestId === '') return first(() => {});
      const key = `${userId}|${requestId}`;
      if (seen.has(key)) {
        record({ kind: 'repeat-refused', event, userId, requestId });
        return seen.get(key)?.();
      }
      seen.set(key, null);
      let carriedOut = false;
      const result = first((replay) => {
        carriedOut = true;
        seen.set(key, replay);
      });
      if (!carriedOut) seen.delete(key);
      return result;
    },
  };
}
