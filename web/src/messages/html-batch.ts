// Rendered message contents of a whole page, parsed in one go: one parse of all the HTML costs far
// less than one per message.

export class HtmlBatch {
  private readonly html: string[] = [];
  private readonly places: Array<{ target: Element; before: Node | null }> = [];

  /** `html`, which must be safe HTML without a template tag, goes into `target` before `before` (or at its end). */
  add(target: Element, html: string, before: Node | null = null): void {
    this.html.push(html);
    this.places.push({ target, before });
  }

  /**
   * Parses every fragment and puts each in its place. Each one is parsed inside a template of its
   * own, whose end closes whatever the fragment left open (formatting tags included), so that no
   * fragment reaches into the next. The parse happens in the template's inert document: nothing
   * loads before the nodes are in their place.
   */
  parse(doc: Document): void {
    if (!this.html.length) return;
    const holder = doc.createElement('template');
    holder.innerHTML = this.html.map((html) => `<template>${html}</template>`).join('');
    const parsed = holder.content.children;
    this.places.forEach(({ target, before }, i) => {
      target.insertBefore((parsed[i] as HTMLTemplateElement).content, before);
    });
    this.html.length = 0;
    this.places.length = 0;
  }
}
