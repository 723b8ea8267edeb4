// A stand-in for the native shell in headless Chromium: every page of one browser context is a
// window with a label and a fake `window.__VELMORIN__` injected before the page's scripts. It
// records every command and window operation, answers commands as a test scripts them, relays
// bus events to every page with the sender's label, and opens and closes pages for the window
// operations.

/** Runs in the page before its scripts; talks to the node side through exposed bindings. */
function installBridge({ label, version }) {
  const listeners = new Map();
  let nextId = 1;
  const call = (kind, name, args) => window.__fakeShellCall({ label, kind, name, args: args ?? null });
  const listen = async (event, handler) => {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Map()));
    const id = nextId++;
    set.set(id, handler);
    return () => set.delete(id);
  };
  window.__fakeShellDeliver = (message) => {
    for (const handler of [...(listeners.get(message.event)?.values() ?? [])]) {
      try { handler(message); } catch (err) { console.error(err); }
    }
  };
  const windowHandle = (target) => {
    const op = (name, args) => call('window', name, { target, ...(args ?? {}) });
    const handle = { label: target };
    for (const name of ['show', 'hide', 'close', 'destroy', 'minimize', 'unminimize', 'toggleMaximize', 'unmaximize',
      'setFocus', 'center', 'startDragging', 'isMinimized', 'isVisible', 'isMaximized', 'isFullscreen', 'outerPosition', 'scaleFactor']) {
      handle[name] = () => op(name);
    }
    for (const name of ['setFullscreen', 'setAlwaysOnTop', 'requestUserAttention', 'setTitle', 'setTheme',
      'setBackgroundColor', 'setSize', 'setMinSize', 'setPosition', 'startResizeDragging']) {
      handle[name] = (value) => op(name, { value });
    }
    handle.onCloseRequested = (handler) => listen(`window:close-requested:${target}`, (message) => handler({
      preventDefault() { message.prevented = true; },
    }));
    handle.onFocusChanged = (handler) => listen(`window:focus-changed:${target}`, handler);
    handle.onResized = (handler) => listen(`window:resized:${target}`, handler);
    handle.once = (event, handler) => listen(`window:${event}:${target}`, handler);
    return handle;
  };
  const current = windowHandle(label);
  window.__VELMORIN__ = {
    invoke: (command, args) => call('command', command, args),
    app: { getVersion: async () => version, getName: async () => 'Velmorin', getIdentifier: async () => 'com.velmorin.native' },
    event: {
      emit: (event, payload) => call('emit', event, { payload: payload ?? null }),
      emitTo: (target, event, payload) => call('emit', event, { payload: payload ?? null, target }),
      listen,
      once: async (event, handler) => {
        let stop = null;
        stop = await listen(event, (message) => { stop?.(); handler(message); });
        return stop;
      },
    },
    window: { getCurrent: () => current, currentMonitor: async () => null },
    webview: {
      create: (target, options) => {
        // As the shell's bridge: sent after the caller's code has run, so a page that closes
        // itself at once never sends it.
        setTimeout(() => call('create', target, options), 0);
        return windowHandle(target);
      },
      getByLabel: async (target) => ((await call('list', 'labels')).includes(target) ? windowHandle(target) : null),
      getAll: async () => (await call('list', 'labels')).map(windowHandle),
      getCurrent: () => current,
    },
    opener: { openUrl: (url) => call('command', 'opener.openUrl', { url }) },
    UserAttentionType: { Critical: 1, Informational: 2 },
  };
}

import { newLoopbackContext } from './browser.mjs';

/** Stores a session in the page's session storage, once (a reload keeps what the page did). */
export function seedSession({ token, user, wrap }) {
  if (sessionStorage.getItem('__seeded')) return;
  sessionStorage.setItem('__seeded', '1');
  sessionStorage.setItem('jorvo_token', token);
  sessionStorage.setItem('jorvo_user', JSON.stringify(user));
  // The wrap secret a sign-in with the password leaves for the key set-up.
  if (wrap) sessionStorage.setItem('jorvo_e2e_wrap', wrap);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class FakeShell {
  /**
   * `commands` maps a command name to its answer: a value, or a function ({ label, args, shell })
   * giving a value or a promise; throwing or rejecting rejects the page's call. Unknown commands
   * reject with the shell's not-found text.
   */
  constructor(browser, { baseUrl, version = '4.3.4', commands = {} }) {
    this.browser = browser;
    this.baseUrl = baseUrl;
    this.version = version;
    this.commands = {
      default_server_url: () => baseUrl,
      os_perf_tier: 'modern',
      show_main_window: null,
      release_login_lock: null,
      acquire_login_lock: true,
      ...commands,
    };
    /** Everything the pages asked of the shell, in order: { label, kind, name, args }. */
    this.calls = [];
    /** label -> { page, visible, errors } */
    this.windows = new Map();
    this.context = null;
  }

  async start() {
    this.context = await newLoopbackContext(this.browser);
    await this.context.exposeBinding('__fakeShellCall', ({ page }, request) => this.handle(page, request));
    return this;
  }

  async close() {
    if (!this.context) return;
    // Closing a page while it navigates (a sign-out reloads it), or a context around such a page,
    // can hang in the browser. Each close gets a few seconds; what is left goes with the browser.
    const settled = (promise, ms) => Promise.race([promise.catch(() => {}), new Promise((resolve) => setTimeout(resolve, ms).unref())]);
    for (const page of this.context.pages()) await settled(page.close(), 5_000);
    await settled(this.context.close(), 10_000);
  }

  /**
   * Opens a window's page: `main` is created hidden, as the shell does. `session` seeds the
   * window's session storage once ({ token, user, wrap? }).
   */
  async open(label, path, { visible = label !== 'main', init, session } = {}) {
    const page = await this.context.newPage();
    const entry = { page, visible, errors: [], label };
    this.windows.set(label, entry);
    page.on('pageerror', (err) => entry.errors.push(err.message));
    page.on('console', (msg) => { if (msg.type() === 'error') entry.errors.push(msg.text()); });
    page.on('close', () => { if (this.windows.get(label) === entry) this.windows.delete(label); });
    await page.addInitScript(installBridge, { label, version: this.version });
    if (session) await page.addInitScript(seedSession, session);
    if (init) await page.addInitScript(init.fn, init.arg);
    await page.goto(new URL(path, this.baseUrl).href);
    return page;
  }

  page(label) {
    return this.windows.get(label)?.page ?? null;
  }

  /** The names of the commands (or other calls) made, optionally of one window. */
  names(kind = 'command', label = null) {
    return this.calls.filter((c) => c.kind === kind && (!label || c.label === label)).map((c) => c.name);
  }

  /** Sends an event to every window, as the bus or the shell itself does. */
  async deliver(event, payload, source) {
    const message = source ? { event, payload, source } : { event, payload };
    await Promise.all([...this.windows.values()].map(({ page }) => page.evaluate(
      (m) => window.__fakeShellDeliver?.(m), message).catch(() => {})));
  }

  async handle(page, request) {
    request.at = Date.now();
    const { label, kind, name, args } = request;
    // A closed window's page may still run a moment; the shell no longer takes its calls.
    if (this.windows.get(label)?.page !== page) throw `window ${label} is closed`;
    this.calls.push(request);
    switch (kind) {
      case 'command': {
        if (!(name in this.commands)) throw `Command ${name} not found`;
        const answer = this.commands[name];
        return typeof answer === 'function' ? answer({ label, args, shell: this }) : answer;
      }
      case 'emit':
        // Delivered after the emitter's call settles, as a real bus does.
        setTimeout(() => this.deliver(name, args.payload, label), 0);
        return null;
      case 'list':
        return [...this.windows.keys()];
      case 'create':
        setTimeout(() => this.open(name, args.url, { visible: args.visible !== false }).catch(() => {}), 0);
        return null;
      case 'window':
        return this.windowOp(args.target, name, args);
      default:
        throw `unknown call ${kind}`;
    }
  }

  windowOp(target, name) {
    const entry = this.windows.get(target);
    if (!entry) throw `no window ${target}`;
    switch (name) {
      case 'isVisible': return entry.visible;
      case 'show': entry.visible = true; return null;
      case 'hide': entry.visible = false; return null;
      case 'close':
      case 'destroy':
        return this.closeWindow(target, entry);
      case 'isMinimized': case 'isMaximized': case 'isFullscreen': return false;
      case 'scaleFactor': return 1;
      case 'outerPosition': return { x: 0, y: 0 };
      default: return null;
    }
  }

  /**
   * Closes a window as the shell does: at once, so its page runs nothing more and the window is
   * gone from the list before the caller goes on. A page that closes its own window never gets
   * the answer.
   */
  async closeWindow(label, entry) {
    if (this.windows.get(label) === entry) this.windows.delete(label);
    await entry.page.close().catch(() => {});
    return null;
  }

  /** Waits until `probe` gives a truthy value. */
  async waitFor(what, probe, { timeout = 10_000 } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await probe();
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await sleep(50);
    }
  }
}

/** Runs `run` with a started fake shell serving `server`'s pages, and closes the shell afterwards. */
export async function withFakeShell(browser, server, commands, run) {
  const shell = await new FakeShell(browser, { baseUrl: server.url, commands }).start();
  try {
    await run(shell);
  } finally {
    await shell.close();
  }
}
