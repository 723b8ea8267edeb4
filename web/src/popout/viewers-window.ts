// The viewers window of a room: who watches the user's camera and screen there, as the window
// that holds the room's voice publishes it.
import { BUS, type WindowBus } from '../shell/bus';
import { nameColorOf } from '../util/colors';
import { paintLetterBubble } from '../ui/letter-bubble';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { mergeViewers, viewerInitial } from './stream-rules';

const ASK_AT_MS = [0, 300, 900];

export interface ViewersWindowDeps {
  doc: Document;
  clock: Clock;
  code: string;
  roomName: string | null;
  bus: WindowBus;
  setWindowTitle(title: string): void;
  close(): void;
}

export function initViewersWindow(deps: ViewersWindowDeps): Disposer {
  const { doc, code, bus, clock } = deps;
  const store = new DisposableStore();
  deps.setWindowTitle(deps.roomName || 'Viewers');
  const view = doc.createElement('div');
  view.id = 'viewers-popout-view';
  view.className = 'viewers-popout-view';
  const header = doc.createElement('div');
  header.className = 'svm-header';
  header.setAttribute('data-drag-region', '');
  const title = doc.createElement('span');
  title.className = 'svm-title';
  title.textContent = 'Viewers';
  const close = doc.createElement('button');
  close.type = 'button';
  close.className = 'svm-close';
  close.textContent = '✕';
  close.title = 'Close';
  store.add(listenDom(close, 'click', () => deps.close()));
  header.append(title, close);
  const body = doc.createElement('div');
  body.className = 'svm-body';
  body.textContent = 'Loading…';
  view.append(header, body);
  doc.body.append(view);

  store.add(bus.listen(BUS.roomViewersData, (data) => {
    if (!data.sharingCam && !data.sharingScreen) {
      body.textContent = 'Not sharing';
      return;
    }
    const viewers = mergeViewers(data.cam, data.screen);
    if (!viewers.length) {
      body.textContent = 'No viewers';
      return;
    }
    body.replaceChildren(...viewers.map((viewer) => {
      const row = doc.createElement('div');
      row.className = 'svm-row';
      const color = nameColorOf(viewer);
      const initial = doc.createElement('span');
      initial.className = 'svm-initial';
      initial.textContent = viewerInitial(viewer.username);
      paintLetterBubble(initial, color);
      const name = doc.createElement('span');
      name.className = 'svm-name';
      name.textContent = typeof viewer.username === 'string' ? viewer.username : '';
      name.style.color = color;
      row.append(initial, name);
      return row;
    }));
  }));
  for (const at of ASK_AT_MS) {
    const handle = clock.setTimeout(() => bus.emit(BUS.roomViewersRequest, { code }), at);
    store.add(() => clock.clearTimeout(handle));
  }
  return () => {
    store.dispose();
    view.remove();
  };
}
