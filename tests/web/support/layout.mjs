// What a user sees of a row or a stack of controls: each stands apart from the next.

function gaps(page, selectors, stacked) {
  return page.evaluate(([list, down]) => {
    const boxes = list.map((selector) => document.querySelector(selector)?.getBoundingClientRect() ?? null);
    if (boxes.some((box) => !box)) throw new Error(`not found: ${list.filter((_, i) => !boxes[i]).join(', ')}`);
    return boxes.slice(1).map((box, i) => Math.round(down ? box.top - boxes[i].bottom : box.left - boxes[i].right));
  }, [selectors, stacked]);
}

/** The horizontal gaps, in px, between the boxes of `selectors` in that order, in `page`. */
export const gapsBetween = (page, selectors) => gaps(page, selectors, false);

/** The vertical gaps, in px, between the boxes of `selectors` stacked in that order, in `page`. */
export const stackGapsBetween = (page, selectors) => gaps(page, selectors, true);
