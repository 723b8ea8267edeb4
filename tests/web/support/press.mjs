// Presses a control the way a user does: with trusted mouse input at the centre of what is visible
// of it. Fails when the control has no size or another element covers that point, so a button that
// is laid out away or hidden under an overlay cannot pass a test that a user could not.

/**
 * Runs in the page: scrolls the element into view and answers its visible centre, or the reason a
 * user could not press it. Kept as a string so both Playwright and a DevTools client can run it.
 */
export function locateScript(selector) {
  return `(() => {
    const el = document.querySelector(${JSON.stringify(selector)});
    if (!el) return { error: 'no element matches' };
    // Centred, as a user scrolls it into plain view, clear of sticky bars at the edges; instant,
    // since a smooth-scrolling container would still be moving when the box is measured.
    el.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
    const box = el.getBoundingClientRect();
    const left = Math.max(box.left, 0);
    const top = Math.max(box.top, 0);
    const right = Math.min(box.right, innerWidth);
    const bottom = Math.min(box.bottom, innerHeight);
    if (box.width < 1 || box.height < 1) return { error: 'it has no size (' + box.width + 'x' + box.height + ')' };
    if (right - left < 1 || bottom - top < 1) return { error: 'it is outside the window' };
    const x = (left + right) / 2;
    const y = (top + bottom) / 2;
    const hit = document.elementFromPoint(x, y);
    if (!hit || (hit !== el && !el.contains(hit))) {
      const name = hit ? hit.tagName.toLowerCase() + (hit.id ? '#' + hit.id : '') + (hit.className && typeof hit.className === 'string' ? '.' + hit.className.trim().split(/\\s+/).join('.') : '') : 'nothing';
      // What the cover says names it (a dialog's title and text).
      const says = hit ? (hit.textContent || '').replace(/\\s+/g, ' ').trim().slice(0, 160) : '';
      return { error: 'another element is on top of it: ' + name + (says ? ' ("' + says + '")' : '') };
    }
    if (el.disabled) return { error: 'it is disabled' };
    return { x, y };
  })()`;
}

function refuse(selector, found) {
  return new Error(`cannot press ${selector}: ${found.error}`);
}

/**
 * Playwright: a trusted click at the visible centre of `selector`; `clickCount` 2 is a double
 * click, its second click `gapMs` after the first (a hand takes a moment; none by default).
 */
export async function press(page, selector, { button = 'left', clickCount = 1, gapMs = 0 } = {}) {
  const found = await page.evaluate(locateScript(selector));
  if (found.error) throw refuse(selector, found);
  if (!gapMs) return page.mouse.click(found.x, found.y, { button, clickCount });
  await page.mouse.move(found.x, found.y);
  for (let count = 1; count <= clickCount; count++) {
    if (count > 1) await new Promise((resolve) => setTimeout(resolve, gapMs));
    await page.mouse.down({ button, clickCount: count });
    await page.mouse.up({ button, clickCount: count });
  }
}

/** The same for a page of the real app, driven by a DevTools client (`page.client`, `page.evaluate`). */
export async function pressInApp(page, selector, { button = 'left', clickCount = 1 } = {}) {
  const found = await page.evaluate(locateScript(selector));
  if (found.error) throw refuse(selector, found);
  const { Input } = page.client;
  const at = { x: found.x, y: found.y, button, clickCount };
  await Input.dispatchMouseEvent({ type: 'mouseMoved', x: at.x, y: at.y });
  await Input.dispatchMouseEvent({ type: 'mousePressed', ...at, buttons: button === 'left' ? 1 : 2 });
  await Input.dispatchMouseEvent({ type: 'mouseReleased', ...at, buttons: 0 }).catch((err) => {
    // A press that closes its own window (a close button) may take the page before the release is
    // acknowledged: that is the press's effect, which the caller then checks.
    if (!/WebSocket connection closed/.test(String(err?.message))) throw err;
  });
  await reportMove(page, selector, found);
}

/**
 * A control found elsewhere after the press either moved because of it or moved while it was
 * aimed at (a late layout shift, an opening animation), which loses the press: said in the log,
 * since a caller whose press did nothing sees no more than that.
 */
async function reportMove(page, selector, found) {
  const now = await page.evaluate(`(() => {
    const el = document.querySelector(${JSON.stringify(selector)});
    if (!el) return null;
    const box = el.getBoundingClientRect();
    return { x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2 };
  })()`).catch(() => null); // the press may have closed the page
  if (now && (Math.abs(now.x - found.x) > 1 || Math.abs(now.y - found.y) > 1)) {
    console.log(`# ${selector} moved around the press: aimed at ${found.x},${found.y}, then at ${now.x},${now.y}`);
  }
}
