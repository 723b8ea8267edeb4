// Reading a screenshot's pixels: a page decodes the PNG (node has no decoder here) and hands back
// the RGBA bytes of one rectangle of it.

/**
 * Runs in a page: the RGBA bytes, as a plain array, of the rectangle `x`, `y`, `width`, `height`
 * (the whole image when `width` is null) of the base64 PNG `png`. Decoded from bytes: the app's
 * pages may fetch no data: address.
 */
export async function pngPixelsInPage([png, x = 0, y = 0, width = null, height = null]) {
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
  const canvas = new OffscreenCanvas(image.width, image.height);
  const ctx = canvas.getContext('2d');
  ctx.drawImage(image, 0, 0);
  return Array.from(ctx.getImageData(x, y, width ?? image.width, height ?? image.height).data);
}

/** The same as a page expression, for a page driven by a DevTools client. */
export const pngPixelsExpression = (args) => `(${pngPixelsInPage})(${JSON.stringify(args)})`;
