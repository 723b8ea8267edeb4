// The update gate screen and the update-available modal.
import { byId, hide, show } from '../util/dom';
import type { DownloadControls } from './update-download';
import type { GateView } from './update-gate';

interface UpdateViewDeps {
  doc: Document;
  /** Fits the window to the card and reveals it. */
  reveal(): void;
  download(url: string | undefined, controls: DownloadControls): void;
  /** The gate's Quit button. */
  quit(): void;
}

function el<K extends keyof HTMLElementTagNameMap>(doc: Document, tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const node = doc.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function resetStatus(status: HTMLElement | null): void {
  if (!status) return;
  status.textContent = '';
  status.classList.remove('error');
  hide(status);
}

export function createUpdateView({ doc, reveal, download, quit }: UpdateViewDeps): GateView {
  const screen = (): HTMLElement | null => byId('update-gate-screen');
  const modal = (): HTMLElement | null => byId('update-available-modal');
  const displayed = (node: HTMLElement | null): boolean => !!node && node.style.display === 'flex';

  const versionCell = (label: string, version: string): HTMLElement => {
    const cell = el(doc, 'div', 'update-gate-ver');
    cell.append(el(doc, 'span', 'update-gate-ver-label', label), el(doc, 'span', 'update-gate-ver-num', version));
    return cell;
  };

  return {
    showChecking() {
      show(screen());
    },

    leave() {
      hide(screen());
      show(byId('auth-screen'));
      reveal();
    },

    showRequired(info, installed) {
      const gate = screen();
      if (gate) gate.className = 'native-content state-blocked';
      hide(byId('update-gate-spinner'));
      const badge = byId('update-gate-badge');
      if (badge) {
        badge.hidden = false;
        show(badge, 'block');
      }
      const title = byId('update-gate-title');
      if (title) title.textContent = 'Update Required';
      const text = byId('update-gate-text');
      if (text) text.textContent = 'A newer version of Velmorin Native is required to continue.';
      const versions = byId('update-gate-versions');
      if (versions) {
        const arrow = el(doc, 'span', 'update-gate-ver-arrow', '→');
        arrow.setAttribute('aria-hidden', 'true');
        versions.replaceChildren(versionCell('Installed', installed), arrow, versionCell('Required', info.minVersion ?? ''));
        versions.hidden = false;
        show(versions);
      }
      const notes = byId('update-gate-notes');
      if (notes) {
        if (info.releaseNotes) {
          notes.textContent = info.releaseNotes;
          notes.hidden = false;
          show(notes, 'block');
        } else {
          hide(notes);
        }
      }
      const status = byId('update-gate-status');
      resetStatus(status);
      const actions = byId('update-gate-actions');
      if (actions) {
        const primary = el(doc, 'button', 'btn-primary update-gate-download-btn', info.downloadUrl ? 'Update Now' : 'Open Download Page');
        primary.type = 'button';
        primary.id = 'update-gate-download-btn';
        const quitButton = el(doc, 'button', 'update-gate-quit-btn', 'Quit');
        quitButton.type = 'button';
        quitButton.id = 'update-gate-quit-btn';
        primary.addEventListener('click', () => download(info.downloadUrl, { button: primary, status, otherButton: quitButton }));
        quitButton.addEventListener('click', quit);
        actions.replaceChildren(primary, quitButton);
      }
      reveal();
    },

    showAvailable(info) {
      const box = modal();
      if (!box) return;
      const text = byId('update-available-text');
      if (text) text.textContent = `Version ${info.latestVersion ?? ''} is available${info.releaseNotes ? `: ${info.releaseNotes}` : '.'}`;
      const status = byId('update-available-status');
      resetStatus(status);
      const downloadButton = byId<HTMLButtonElement>('update-available-download');
      const later = byId<HTMLButtonElement>('update-available-dismiss');
      if (downloadButton) {
        downloadButton.disabled = false;
        downloadButton.textContent = 'Update Now';
        downloadButton.onclick = () => download(info.downloadUrl, { button: downloadButton, status, otherButton: later });
      }
      if (later) {
        later.disabled = false;
        later.onclick = () => hide(box);
      }
      show(box);
    },

    busy() {
      return displayed(screen()) || displayed(modal());
    },
  };
}
