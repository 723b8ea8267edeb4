// The page's notices as a user finds them: a window with the bell on screen lists them behind it
// (opened with a press, as a user does) and pops nothing up; a window without a bell (the sign-in
// card, a pop-out) shows them briefly in its notice stack. For Playwright pages.
import { press } from './press.mjs';

const bellShown = (page) => page.evaluate(() => {
  const bell = document.getElementById('home-notif-btn');
  return !!bell && bell.getClientRects().length > 0;
});

const stacked = (page) => page.$$eval('#notice-stack .notice', (items) => items.map((i) => i.textContent));
const listed = (page) => page.$$eval('#notification-list .nc-item:not([hidden]) .nc-item-msg', (items) => items.map((i) => i.textContent));

/**
 * Waits until a notice whose text includes `text` is shown in `page`; answers every text shown.
 * Beside the bell the panel is opened for it and closed again (Escape) once it is found.
 */
export async function waitForNotice(page, text, { timeout = 10_000 } = {}) {
  const bell = await bellShown(page);
  const opened = bell && !(await page.isVisible('#notification-center-modal.is-open'));
  if (opened) await press(page, '#home-notif-btn');
  try {
    const deadline = Date.now() + timeout;
    for (;;) {
      const texts = await (bell ? listed(page) : stacked(page));
      if (texts.some((t) => t.includes(text))) return texts;
      if (Date.now() > deadline) throw new Error(`no notice "${text}" shown; shown: ${JSON.stringify(texts)}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  } finally {
    if (opened && !page.isClosed()) await page.keyboard.press('Escape');
  }
}
