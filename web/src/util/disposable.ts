// Every listener registration hands back a disposer; a window's teardown calls them all.

export type Disposer = () => void;

/** Collects disposers and runs each once, newest first. */
export class DisposableStore {
  private items: Disposer[] = [];

  add(disposer: Disposer): Disposer {
    this.items.push(disposer);
    return disposer;
  }

  dispose(): void {
    const items = this.items.splice(0).reverse();
    for (const dispose of items) {
      try {
        dispose();
      } catch (err) {
        console.error('[dispose]', err);
      }
    }
  }
}

/** addEventListener with a disposer. */
export function listenDom<K extends keyof WindowEventMap>(target: Window, type: K, handler: (event: WindowEventMap[K]) => void, options?: AddEventListenerOptions): Disposer;
export function listenDom<K extends keyof DocumentEventMap>(target: Document, type: K, handler: (event: DocumentEventMap[K]) => void, options?: AddEventListenerOptions): Disposer;
export function listenDom<K extends keyof HTMLElementEventMap>(target: HTMLElement, type: K, handler: (event: HTMLElementEventMap[K]) => void, options?: AddEventListenerOptions): Disposer;
export function listenDom(target: EventTarget, type: string, handler: (event: Event) => void, options?: AddEventListenerOptions): Disposer {
  target.addEventListener(type, handler, options);
  return () => target.removeEventListener(type, handler, options);
}
