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

/**
 * The file name a download takes: the last path segment before any "?", or "image". A page-made
 * image (blob or data URL) has no name of its own, only a random id: it is "image" with the
 * extension of its type (`type`), so the saved file opens as a picture.
 */
export function downloadNameOf(src: string, type = ''): string {
  if (/^(?:blob|data):/i.test(src)) {
    const ext = IMAGE_EXTENSIONS[type.split(';')[0]!.trim().toLowerCase()];
    return ext ? `image.${ext}` : 'image';
  }
  return src.split('?')[0]!.split('/').pop() || 'image';
}

const IMAGE_EXTENSIONS: Readonly<Record<string, string>> = {
  'image/jpeg': 'jpg', 'image/png': 'png', 'image/gif': 'gif', 'image/webp': 'webp', 'image/bmp': 'bmp', 'image/svg+xml': 'svg',
};

