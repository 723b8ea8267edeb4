// The blobs behind the page's object URLs. The app's own scheme cannot fetch a blob URL back,
// so saving or copying a picture shown by one (a decrypted DM image) reads its blob here.

const blobs = new Map<string, Blob>();

/** An object URL for `blob`, remembered until `releaseObjectUrl`. */
export function objectUrlFor(win: Window & typeof globalThis, blob: Blob): string {
  const url = win.URL.createObjectURL(blob);
  blobs.set(url, blob);
  return url;
}

export function releaseObjectUrl(win: Window & typeof globalThis, url: string): void {
  win.URL.revokeObjectURL(url);
  blobs.delete(url);
}

/** The blob an object URL of this page stands for, while it is not released. */
export function blobBehind(url: string): Blob | undefined {
  return blobs.get(url);
}
