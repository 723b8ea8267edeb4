// A capture's track and stream as the voice code uses them, with no browser behind them.
export class FakeTrack extends EventTarget {
  readonly kind = 'audio';
  readyState: 'live' | 'ended' = 'live';
  muted = false;
  enabled = true;
  clone(): FakeTrack {
    return new FakeTrack();
  }
  stop(): void {
    this.readyState = 'ended';
  }
}

export class FakeStream {
  constructor(private readonly tracks: FakeTrack[] = []) {}
  getTracks(): FakeTrack[] {
    return this.tracks;
  }
  getAudioTracks(): FakeTrack[] {
    return this.tracks;
  }
  getVideoTracks(): FakeTrack[] {
    return [];
  }
}
(globalThis as { MediaStream?: unknown }).MediaStream ??= FakeStream;
