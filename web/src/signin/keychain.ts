// Saved passwords in the system keychain, through the shell's commands. Without the shell, or when
// the keychain fails, nothing is offered and saving and deleting do nothing.
import type { Bridge } from '../shell/bridge';

export class Keychain {
  constructor(private readonly bridge: Pick<Bridge, 'hasShell' | 'invoke'>) {}

  async get(username: string): Promise<string | null> {
    if (!this.bridge.hasShell()) return null;
    try {
      const answer = await this.bridge.invoke('get_saved_password', { username });
      return typeof answer === 'string' ? answer : null;
    } catch {
      // Nothing saved to offer; the user types it.
      return null;
    }
  }

  // Failures stay silent: their text is the keychain's, and nobody needs to hear of them.
  save(username: string, password: string): void {
    if (this.bridge.hasShell()) this.bridge.invoke('save_saved_password', { username, password }).catch(() => undefined);
  }

  delete(username: string): void {
    if (this.bridge.hasShell()) this.bridge.invoke('delete_saved_password', { username }).catch(() => undefined);
  }
}
