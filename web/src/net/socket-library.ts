// The packaged Socket.IO client, loaded once per window when the first connection needs it.
import type { SocketFactory } from './socket-types';
import { markOnce } from '../util/marks';

const SOCKET_LIBRARY_SRC = 'js/socket.io.min.js';

type IoWindow = Window & { io?: SocketFactory };

let loading: Promise<SocketFactory | null> | null = null;

/** The library's `io`, or null when the script fails to load or defines no client. */
export function loadSocketLibrary(doc: Document = document, win: IoWindow = window as IoWindow): Promise<SocketFactory | null> {
  if (typeof win.io === 'function') return Promise.resolve(win.io);
  loading ??= new Promise<SocketFactory | null>((resolve) => {
    const script = doc.createElement('script');
    script.src = SOCKET_LIBRARY_SRC;
    script.async = true;
    script.addEventListener('load', () => resolve(typeof win.io === 'function' ? win.io : null), { once: true });
    script.addEventListener('error', () => resolve(null), { once: true });
    doc.head.append(script);
  }).then((io) => {
    // A failed load is tried again by the next connect.
    if (!io) loading = null;
    else markOnce('client');
    return io;
  });
  return loading;
}
