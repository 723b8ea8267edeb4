// What a user sees of a row of controls: each stands apart from the next.

/** The horizontal gaps, in px, between the boxes of `selectors` in that order, in `page`. */
export function gapsBetween(page, selectors) {
  return page.evaluate((list) => {
    const boxes = list.map((selector) => document.querySelector(selector)?.getBoundingClientRect() ?? null);
    if (boxes.some((box) => !box)) throw new Error(`not found: ${list.filter((_, i) => !boxes[i]).join(', ')}`);
    return boxes.slice(1).map((box, i) => Math.round(box.left - boxes[i].right));
  }, selectors);
}
