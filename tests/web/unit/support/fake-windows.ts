// A shell whose windows record every operation: pop-out and chrome tests drive the page's window
// code against it and read back what the shell was asked, in order, as "label op args".
import type { BridgeWindow, VelmorinBridge, WindowOptions } from '../../../../web/src/shell/bridge-types.ts';

export interface FakeWindowState {
  visible?: boolean;
  minimized?: boolean | 'error';
  maximized?: boolean;
  fullscreen?: boolean;
  position?: { x: number; y: number };
  scale?: number;
}

export interface FakeWindows {
  shell: VelmorinBridge;
  log: string[];
  created: Array<{ label: string; options: WindowOptions }>;
  windows: Map<string, FakeWindowState>;
  /** Fires a one-shot window event ("focus", "created-error") on a window. */
  fire(label: string, event: string, payload?: unknown): void;
  /** Fires this window's focus change. */
  focusChanged(focused: boolean): void;
  resized(): void;
  emitted: Array<[string, unknown]>;
  invoked: Array<[string, unknown]>;
  lookupFails: boolean;
}

export function fakeWindows({ current = 'main', states = {} as Record<string, FakeWindowState>, commands = {} as Record<string, unknown> } = {}): FakeWindows {
  const log: string[] = [];
  const created: FakeWindows['created'] = [];
  const emitted: FakeWindows['emitted'] = [];
  const invoked: FakeWindows['invoked'] = [];
  const windows = new Map<string, FakeWindowState>(Object.entries(states));
  if (!windows.has(current)) windows.set(current, { visible: true });
  const once = new Map<string, Array<(event: unknown) => void>>();
  const focus: Array<(event: unknown) => void> = [];
  const resize: Array<(event: unknown) => void> = [];

  const handle = (label: string): BridgeWindow => {
    const state = (): FakeWindowState => windows.get(label) ?? {};
    const op = (name: string, ...args: unknown[]) => {
      log.push([label, name, ...args.map((a) => JSON.stringify(a))].join(' '));
      return Promise.resolve();
    };
    return {
      label,
      show: () => { state().visible = true; return op('show'); },
      hide: () => op('hide'),
      close: () => op('close'),
      destroy: () => op('destroy'),
      minimize: () => op('minimize'),
      unminimize: () => op('unminimize'),
      isMinimized: async () => {
        const minimized = state().minimized;
        if (minimized === 'error') throw new Error('no such query');
        return minimized ?? false;
      },
      isVisible: async () => state().visible ?? true,
      toggleMaximize: () => { state().maximized = !state().maximized; return op('toggleMaximize'); },
      unmaximize: () => { state().maximized = false; return op('unmaximize'); },
      isMaximized: async () => state().maximized ?? false,
      setFullscreen: (on: boolean) => { state().fullscreen = on; return op('setFullscreen', on); },
      isFullscreen: async () => state().fullscreen ?? false,
      setFocus: () => op('setFocus'),
      setAlwaysOnTop: (on: boolean) => op('setAlwaysOnTop', on),
      requestUserAttention: (kind: number | null) => op('requestUserAttention', kind),
      setTitle: (title: string) => op('setTitle', title),
      setTheme: (theme: unknown) => op('setTheme', theme),
      setBackgroundColor: (color: unknown) => op('setBackgroundColor', color),
      setSize: (size: unknown) => op('setSize', size),
      setMinSize: (size: unknown) => op('setMinSize', size),
      setPosition: (position: { x: number; y: number }) => { state().position = position; return op('setPosition', position); },
      center: () => op('center'),
      outerPosition: async () => state().position ?? { x: 0, y: 0 },
      scaleFactor: async () => state().scale ?? 1,
      startDragging: () => op('startDragging'),
      startResizeDragging: (direction: string) => op('startResizeDragging', direction),
      onCloseRequested: async () => () => {},
      onFocusChanged: async (handler) => {
        if (label === current) focus.push(handler as (event: unknown) => void);
        return () => {};
      },
      onResized: async (handler) => {
        if (label === current) resize.push(handler as (event: unknown) => void);
        return () => {};
      },
      once: async (event: string, handler: (event: never) => void) => {
        const key = `${label} ${event}`;
        const list = once.get(key) ?? [];
        const wrapped = (e: unknown) => (handler as (e: unknown) => void)(e);
        list.push(wrapped);
        once.set(key, list);
        return () => {
          const remaining = (once.get(key) ?? []).filter((h) => h !== wrapped);
          once.set(key, remaining);
          log.push(`${label} unlisten ${event}`);
        };
      },
    } as BridgeWindow;
  };

  const fake: FakeWindows = {
    log,
    created,
    windows,
    emitted,
    invoked,
    lookupFails: false,
    shell: {
      invoke: async (command: string, args?: unknown) => {
        invoked.push([command, args]);
        if (!(command in commands)) throw `Command ${command} not found`;
        return commands[command];
      },
      event: {
        emit: async (event: string, payload: unknown) => void emitted.push([event, payload]),
        listen: async () => () => {},
      },
      window: { getCurrent: () => handle(current), currentMonitor: async () => null },
      webview: {
        create: (label: string, options: WindowOptions) => {
          // As the shell does: a taken label is refused, and only this creator hears why.
          if (windows.has(label)) {
            const payload = `a window with the label \`${label}\` already exists`;
            return {
              ...handle(label),
              once: async (event: string, handler: (event: never) => void) => {
                if (event === 'created-error') setTimeout(() => (handler as (e: unknown) => void)({ event, payload }), 0);
                return () => {};
              },
            } as BridgeWindow;
          }
          created.push({ label, options });
          windows.set(label, { visible: options.visible !== false });
          return handle(label);
        },
        getByLabel: async (label: string) => {
          if (fake.lookupFails) throw 'lookup refused';
          return windows.has(label) ? handle(label) : null;
        },
        getAll: async () => [...windows.keys()].map(handle),
        getCurrent: () => handle(current),
      },
      UserAttentionType: { Critical: 1, Informational: 2 },
    } as unknown as VelmorinBridge,
    fire(label, event, payload) {
      const list = once.get(`${label} ${event}`) ?? [];
      once.delete(`${label} ${event}`);
      for (const handler of list) handler({ event, payload });
    },
    focusChanged(focused) {
      for (const handler of focus) handler({ event: 'focus-changed', payload: focused });
    },
    resized() {
      for (const handler of resize) handler({ event: 'resized', payload: null });
    },
  };
  return fake;
}
