// The "Video calls" switch against the server's confirmations. Each flip is one request that the
// server confirms with the stored value; the switch keeps the user's latest choice while any of
// the user's flips is unconfirmed, and takes the server's word once the last one is.

export class CallPrefSync {
  private pending = 0;

  constructor(private confirmed: boolean) {}

  /** Whether a flip of the user still awaits its confirmation. */
  get waiting(): boolean {
    return this.pending > 0;
  }

  /** What the server holds, as far as this window has heard. */
  get stored(): boolean {
    return this.confirmed;
  }

  /** The user flipped the switch: one more confirmation to wait for. */
  flipped(): void {
    this.pending += 1;
  }

  /** A confirmation: the value to show now, or null while a later flip of the user is still on its way. */
  confirmedAs(off: boolean): boolean | null {
    this.confirmed = off;
    if (this.pending > 0) this.pending -= 1;
    return this.pending === 0 ? off : null;
  }

  /** The server's value from elsewhere (the session's record), with nothing of the user's in flight. */
  follow(off: boolean): void {
    this.confirmed = off;
  }

  /** No confirmation came in time: the switch goes back to what the server last said. */
  timedOut(): boolean {
    this.pending = 0;
    return this.confirmed;
  }
}
