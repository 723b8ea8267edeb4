// One key set-up at a time per key database. Two windows that set up at once would each make a
// pair; the later upload would win on the server while the later save won locally, and the backup
// and this profile's database could hold different pairs.

export type SetupLock = <T>(name: string, run: () => Promise<T>) => Promise<T>;

const tails = new Map<string, Promise<unknown>>();

/** Within this page: each run waits for the one before it. */
export const pageLock: SetupLock = (name, run) => {
  const before = tails.get(name) ?? Promise.resolve();
  // A run's failure is its own caller's; the next run starts regardless.
  const mine = before.catch(() => undefined).then(run);
  const tail = mine.catch(() => undefined);
  tails.set(name, tail);
  void tail.then(() => {
    if (tails.get(name) === tail) tails.delete(name);
  });
  return mine;
};

/** Across the windows of this profile with the Web Locks API, within the page without it. */
export function localLock(locks: LockManager | undefined = globalThis.navigator?.locks): SetupLock {
  if (!locks) return pageLock;
  // The lock is held until the run's promise settles, and the request answers with its value.
  return <T>(name: string, run: () => Promise<T>) => locks.request(`e2e-setup:${name}`, () => run()) as unknown as Promise<T>;
}
