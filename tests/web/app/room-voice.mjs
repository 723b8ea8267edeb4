// A room window's voice as its user sees it, for the app tests: the app embeds the production
// client, which puts nothing on `window` for tests.

/** Waits until the room window is in voice: its Snatch control, off outside voice, turns on. */
export function waitInVoice(room, code, { timeout = 60_000 } = {}) {
  const id = JSON.stringify(`room-float-sb-jump-${code}`);
  return room.waitFor(`the ${code}'s voice joined`, () => room.evaluate(`(() => {
    const snatch = document.getElementById(${id});
    return !!snatch && !snatch.disabled && snatch.getBoundingClientRect().height > 0;
  })()`), { timeout });
}

/**
 * Whether member `id`'s connection reaches the room window: its audio element holds the member's
 * track. A member without the microphone sends nothing, so it need not play yet.
 */
export function soundWired(room, code, id) {
  const audio = JSON.stringify(`voice-audio-${code}-${id}`);
  return room.evaluate(`(() => {
    const stream = document.getElementById(${audio})?.srcObject;
    return !!stream && stream.getAudioTracks().length > 0;
  })()`);
}
