// What a user can read: each text's contrast against what is drawn behind it, and the check that
// every one of them reads at 4.5 to 1 or better.
import assert from 'node:assert/strict';
import { pngPixelsInPage } from './png-pixels.mjs';

/**
 * Each text inside `selector` with its contrast ratio against what is drawn behind it: the
 * backgrounds of its own box and its ancestors, laid one over another from the page up.
 */
export const textContrasts = (page, selector) => page.evaluate(async (rootSelector) => {
  // What is read is the settled page: a window still fading or sliding in is measured once it is in.
  await Promise.all(document.getAnimations().filter((a) => a.effect?.getTiming().iterations !== Infinity).map((a) => a.finished.catch(() => undefined)));
  const rgb = (text) => text.match(/[\d.]+/g).map(Number);
  const luminance = ([r, g, b]) => [r, g, b].map((v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
  const over = (back, [r, g, b, a = 1]) => [r, g, b].map((c, i) => c * a + back[i] * (1 - a));
  const backdrop = (el) => {
    const layers = [];
    for (let at = el; at; at = at.parentElement) layers.unshift(rgb(getComputedStyle(at).backgroundColor));
    return layers.reduce(over, [255, 255, 255]);
  };
  const root = document.querySelector(rootSelector);
  const texts = [...root.querySelectorAll('*')].filter((el) => el.getClientRects().length && [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()));
  return texts.map((el) => {
    const back = backdrop(el);
    const [r, g, b, a = 1] = rgb(getComputedStyle(el).color);
    // A faded ancestor fades its text too.
    let opacity = 1;
    for (let at = el; at; at = at.parentElement) opacity *= Number(getComputedStyle(at).opacity);
    const seen = over(back, [r, g, b, a * opacity]);
    const [l1, l2] = [luminance(seen), luminance(back)].sort((x, y) => y - x);
    return [el.className, Math.round(((l1 + 0.05) / (l2 + 0.05)) * 10) / 10];
  });
}, selector);

export const readable = (ratios) => {
  assert.ok(ratios.length > 0);
  assert.deepEqual(ratios.filter(([, ratio]) => ratio < 4.5), [], JSON.stringify(ratios));
};

/**
 * The contrast of what the screen shows in the box of `selector`: its lightest pixels against its
 * darkest (a glyph against its ground), for a text on a picture or a gradient, which no computed
 * colour names.
 */
export async function screenContrast(page, selector) {
  const shot = await page.screenshot({ clip: await page.locator(selector).boundingBox() });
  const bytes = await page.evaluate(pngPixelsInPage, [shot.toString('base64')]);
  const luminance = ([r, g, b]) => [r, g, b].map((v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
  const levels = [];
  for (let i = 0; i < bytes.length; i += 4) levels.push(luminance(bytes.slice(i, i + 3)));
  return (Math.max(...levels) + 0.05) / (Math.min(...levels) + 0.05);
}
