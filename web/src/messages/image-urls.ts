// Image sources that the viewer and the image menu may load, fetch, save or open: web images,
// and the page's own blob and data images. Anything else (a script URL) is never touched.

export function isViewableImageUrl(src: unknown): src is string {
  if (typeof src !== 'string' || src === '') return false;
  let url: URL;
  try {
    url = new URL(src);
  } catch {
    // Not a URL.
    return false;
  }
  if (url.protocol === 'http:' || url.protocol === 'https:' || url.protocol === 'blob:') return true;
  return url.protocol === 'data:' && /^data:image\//i.test(src);
}

/** A GIF keeps its animation: ".gif" at the end or before a query, case-blind. */
export function isGifUrl(src: string): boolean {
  return /\.gif(?:\?|$)/i.test(src);
}

/** The file name a download takes: the last path segment before any "?", or "image". */
export function downloadNameOf(src: string): string {
  return src.split('?')[0]!.split('/').pop() || 'image';
}

