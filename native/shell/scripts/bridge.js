// The page bridge: window.__VELMORIN__, talking to the shell over the web channel.
(() => {
  'use strict';
  if (window.__VELMORIN__) return;
  const LABEL = "__VELMORIN_LABEL__";

  let backend = null;
  const queued = [];
  const pending = new Map();
  const listeners = new Map(); // event name -> Map(id, handler)
  let nextId = 1;

  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      setTimeout(connect, 5);
      return;
    }
    new QWebChannel(qt.webChannelTransport, (channel) => {
      const b = channel.objects.velmorin;
      b.settled.connect((id, ok, json) => {
        const entry = pending.get(id);
        if (!entry) return;
        pending.delete(id);
        let value = null;
        try { value = JSON.parse(json); } catch (_) { value = json; }
        if (ok) entry.resolve(value); else entry.reject(value);
      });
      b.delivered.connect((event, json, source) => {
        const handlers = listeners.get(event);
        if (!handlers) return;
        let payload = null;
        try { payload = JSON.parse(json); } catch (_) { payload = null; }
        const message = source ? { event, payload, source } : { event, payload };
        for (const handler of [...handlers.values()]) {
          try { handler(message); } catch (err) { console.error(err); }
        }
      });
      backend = b;
      for (const send of queued.splice(0)) send();
    });
  }

  function request(send) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      const go = () => send(id);
      if (backend) go(); else queued.push(go);
    });
  }

  function bytesToBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function invoke(command, args) {
    if (args instanceof ArrayBuffer) args = new Uint8Array(args);
    if (args instanceof Uint8Array) return request((id) => backend.invoke(id, String(command), bytesToBase64(args), true));
    const json = JSON.stringify(args === undefined ? {} : args);
    return request((id) => backend.invoke(id, String(command), json === undefined ? '{}' : json, false));
  }

  function op(operation, target, args) {
    return request((id) => backend.call(id, operation, target || '', JSON.stringify(args || {})));
  }

  async function listen(event, handler) {
    let handlers = listeners.get(event);
    const first = !handlers;
    if (first) listeners.set(event, (handlers = new Map()));
    const id = nextId++;
    handlers.set(id, handler);
    if (first) {
      try { await op('event:listen', '', { event }); } catch (err) { handlers.delete(id); throw err; }
    }
    return () => {
      const current = listeners.get(event);
      if (!current || !current.delete(id) || current.size) return;
      listeners.delete(event);
      op('event:unlisten', '', { event }).catch(() => {});
    };
  }

  async function once(event, handler) {
    let unlisten = null;
    unlisten = await listen(event, (message) => { if (unlisten) unlisten(); handler(message); });
    return unlisten;
  }

  const noop = () => {};

  // Close requests of this page's own window: every handler runs, and unless one prevents it the
  // shell is told to go on closing. Other windows' close requests are theirs to decide.
  const closeHandlers = new Map(); // id -> handler
  let closeUnlisten = null;
  async function onCloseRequested(label, handler) {
    if (label !== LABEL) return listen('window:close-requested:' + label, handler);
    const id = nextId++;
    closeHandlers.set(id, handler);
    if (!closeUnlisten) {
      closeUnlisten = listen('window:close-requested:' + LABEL, async () => {
        let prevented = false;
        const event = { preventDefault() { prevented = true; } };
        for (const h of [...closeHandlers.values()]) {
          try { await h(event); } catch (err) { console.error(err); }
        }
        if (!prevented) backend.confirmClose();
      });
    }
    await closeUnlisten;
    return () => {
      closeHandlers.delete(id);
      if (closeHandlers.size || !closeUnlisten) return;
      const pending = closeUnlisten;
      closeUnlisten = null;
      pending.then((unlisten) => unlisten());
    };
  }

  function windowHandle(label) {
    const target = label === LABEL ? '' : label;
    const call = (operation, args) => op(operation, target, args);
    const asVoid = (promise) => promise.then(noop);
    return Object.freeze({
      label,
      show: () => asVoid(call('window:show')),
      hide: () => asVoid(call('window:hide')),
      close: () => asVoid(call('window:close')),
      destroy: () => asVoid(call('window:destroy')),
      minimize: () => asVoid(call('window:minimize')),
      unminimize: () => asVoid(call('window:unminimize')),
      isMinimized: () => call('window:is_minimized'),
      isVisible: () => call('window:is_visible'),
      toggleMaximize: () => asVoid(call('window:toggle_maximize')),
      unmaximize: () => asVoid(call('window:unmaximize')),
      isMaximized: () => call('window:is_maximized'),
      setFullscreen: (on) => asVoid(call('window:set_fullscreen', { fullscreen: !!on })),
      isFullscreen: () => call('window:is_fullscreen'),
      setFocus: () => asVoid(call('window:set_focus')),
      setAlwaysOnTop: (on) => asVoid(call('window:set_always_on_top', { alwaysOnTop: !!on })),
      requestUserAttention: (kind) => asVoid(call('window:request_user_attention', { kind: kind ?? null })),
      setTitle: (title) => asVoid(call('window:set_title', { title: String(title) })),
      setTheme: (theme) => asVoid(call('window:set_theme', { theme: theme ?? null })),
      setBackgroundColor: (color) => asVoid(call('window:set_background_color', { color: color ?? null })),
      setSize: (size) => asVoid(call('window:set_size', { width: size.width, height: size.height })),
      setMinSize: (size) => asVoid(call('window:set_min_size', size ? { width: size.width, height: size.height } : {})),
      setPosition: (pos) => asVoid(call('window:set_position', { x: pos.x, y: pos.y })),
      center: () => asVoid(call('window:center')),
      outerPosition: () => call('window:outer_position'),
      scaleFactor: () => call('window:scale_factor'),
      startDragging: () => asVoid(call('window:start_dragging')),
      startResizeDragging: (direction) => asVoid(call('window:start_resize_dragging', { direction })),
      onCloseRequested: (handler) => onCloseRequested(label, handler),
      onFocusChanged: (handler) => listen('window:focus-changed:' + label, handler),
      onResized: (handler) => listen('window:resized:' + label, handler),
      once: (event, handler) => once('window:' + event + ':' + label, handler),
    });
  }

  const current = windowHandle(LABEL);

  async function byLabel(label) {
    const labels = await op('window:list');
    return labels.includes(label) ? windowHandle(label) : null;
  }

  Object.defineProperty(window, '__VELMORIN__', {
    value: Object.freeze({
      invoke,
      app: Object.freeze({
        getVersion: () => op('app:version'),
        getName: () => op('app:name'),
        getIdentifier: () => op('app:identifier'),
      }),
      event: Object.freeze({
        emit: (event, payload) => op('event:emit', '', { event, payload: payload ?? null }).then(noop),
        emitTo: (target, event, payload) => op('event:emit_to', '', { target, event, payload: payload ?? null }).then(noop),
        listen,
        once,
      }),
      window: Object.freeze({
        getCurrent: () => current,
        currentMonitor: () => op('window:current_monitor'),
      }),
      webview: Object.freeze({
        create: (label, options) => {
          // Sent after the caller's own code has run, so listeners it adds to the returned
          // handle (created-error, destroyed) are registered first.
          setTimeout(() => op('webview:create', '', { label, options }).catch(() => {}), 0);
          return windowHandle(label);
        },
        getByLabel: byLabel,
        getAll: async () => (await op('window:list')).map(windowHandle),
        getCurrent: () => current,
      }),
      opener: Object.freeze({
        openUrl: (url) => op('opener:open_url', '', { url: String(url) }).then(noop),
      }),
      UserAttentionType: Object.freeze({ Critical: 1, Informational: 2 }),
    }),
    writable: false,
    configurable: false,
  });

  // Elements marked with data-drag-region move the window when dragged with the primary button.
  window.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.defaultPrevented) return;
    const target = event.target;
    if (!(target instanceof Element) || !target.hasAttribute('data-drag-region')) return;
    event.preventDefault();
    op('window:start_dragging').catch(() => {});
  });

  // What the registered facilities reach of the bridge.
  const internal = Object.freeze({
    dialog: (kind, message) => request((id) => backend.dialog(id, kind, String(message ?? ''))),
  });
  void internal;

  /* facilities */

  connect();
})();
