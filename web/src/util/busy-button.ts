// A button whose press asks the server for something that must not happen twice (a broadcast, a
// new set of codes, a saved record): it stays disabled from the press until the answer, and a
// press meanwhile does nothing; nor does the second click of a double click (`press`), which a
// fast answer would otherwise let through.

const running = new WeakSet<HTMLButtonElement>();

export function runWhileBusy(button: HTMLButtonElement, work: () => Promise<unknown>, press?: Event): void {
  if (running.has(button) || (press && (press as MouseEvent).detail > 1)) return;
  running.add(button);
  button.disabled = true;
  button.setAttribute('aria-busy', 'true');
  const done = (): void => {
    running.delete(button);
    button.disabled = false;
    button.removeAttribute('aria-busy');
  };
  void work().then(done, done);
}
