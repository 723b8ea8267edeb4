// Named moments of a window's start, on the page's performance timeline, where the window
// benchmarks read them (`performance.getEntriesByName('velmorin:<name>')`).

/** Marks the first time `name` happens in this page. */
export function markOnce(name: string): void {
  try {
    const full = `velmorin:${name}`;
    if (performance.getEntriesByName(full).length === 0) performance.mark(full);
  } catch {
    // No timeline: nothing to mark.
  }
}
