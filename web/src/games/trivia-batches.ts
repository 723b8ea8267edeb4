// The Manage panel of Trivia: the room's uploaded question batches, their deletion, the upload
// of a new batch and the template download.
import type { ApiResult, RequestOptions } from '../net/rest';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { Clock } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { batchMeta, readBatches, TEMPLATE_NAME, TEMPLATE_TEXT, uploadSummary, type TriviaBatch } from './trivia-rules';
import { element } from '../ui/element';
import { NO_FILE_LABEL, UPLOAD_LABEL, type TriviaElements } from './trivia-view';

export const TEMPLATE_URL_LIFETIME_MS = 1000;

export interface BatchDeps {
  doc: Document;
  clock: Clock;
  api<T = unknown>(method: string, path: string, options?: RequestOptions): Promise<ApiResult<T>>;
  dialog(options: NativeDialogOptions): Promise<unknown>;
}

const batchesPath = (code: string): string => `/api/rooms/${encodeURIComponent(code)}/trivia/batches`;

export class TriviaBatches {
  /** Each load's number: a late answer to an older load draws nothing. */
  private loadSeq = 0;

  constructor(private readonly deps: BatchDeps, private readonly code: string, private readonly els: TriviaElements) {}

  wire(): Disposer {
    const { els } = this;
    const store = new DisposableStore();
    store.add(listenDom(els.file, 'change', () => this.fileChosen()));
    store.add(listenDom(els.upload, 'click', () => void this.upload()));
    store.add(listenDom(els.template, 'click', () => this.downloadTemplate()));
    return () => store.dispose();
  }

  async load(): Promise<void> {
    const { els, deps } = this;
    const seq = ++this.loadSeq;
    els.batchList.replaceChildren(element(deps.doc, 'div', { className: 'trivia-batch-empty', text: 'Loading…' }));
    const result = await deps.api('GET', batchesPath(this.code));
    if (seq !== this.loadSeq) return;
    // A refusal is a failure too: the room may well have batches the list could not show.
    if (!result.ok) {
      els.batchList.replaceChildren(element(deps.doc, 'div', { className: 'trivia-batch-empty trivia-batch-error', text: 'Failed to load batches' }));
      return;
    }
    const batches = readBatches(result.data);
    if (batches.length === 0) {
      els.batchList.replaceChildren(element(deps.doc, 'div', { className: 'trivia-batch-empty', text: 'No custom batches yet. Upload one below to get started.' }));
      return;
    }
    els.batchList.replaceChildren(...batches.map((batch) => this.row(batch)));
  }

  private row(batch: TriviaBatch): HTMLElement {
    const { doc } = this.deps;
    const remove = element(doc, 'button', { className: 'trivia-batch-delete', text: '🗑', attrs: { type: 'button', title: 'Delete', 'aria-label': 'Delete' } });
    remove.addEventListener('click', () => void this.remove(batch.id));
    return element(doc, 'div', { className: 'trivia-batch-row', attrs: { 'data-batch-id': batch.id } }, [
      element(doc, 'div', { className: 'trivia-batch-info' }, [
        element(doc, 'div', { className: 'trivia-batch-name', text: batch.name }),
        element(doc, 'div', { className: 'trivia-batch-meta', text: batchMeta(batch, (date) => date.toLocaleDateString()) }),
      ]),
      remove,
    ]);
  }

  private async remove(id: string): Promise<void> {
    const yes = await this.deps.dialog({
      title: 'Delete Batch',
      text: 'Delete this trivia batch and all its questions? This cannot be undone.',
      okLabel: 'Delete',
      danger: true,
    });
    if (yes !== true) return;
    const result = await this.deps.api('DELETE', `${batchesPath(this.code)}/${encodeURIComponent(id)}`);
    if (result.ok) await this.load();
  }

  private fileChosen(): void {
    const file = this.els.file.files?.[0] ?? null;
    this.els.fileLabel.textContent = file ? file.name : NO_FILE_LABEL;
    this.els.upload.disabled = !file;
  }

  private async upload(): Promise<void> {
    const { els, deps } = this;
    const file = els.file.files?.[0];
    if (!file) return;
    const form = new FormData();
    form.append('file', file);
    const name = els.batchName.value.trim();
    if (name) form.append('name', name);
    els.upload.disabled = true;
    els.upload.textContent = 'Uploading…';
    els.uploadStatus.className = 'trivia-upload-status';
    const result = await deps.api<{ inserted?: unknown; errors?: unknown }>('POST', batchesPath(this.code), { form });
    if (result.ok) {
      els.uploadStatus.textContent = uploadSummary(result.data?.inserted, result.data?.errors);
      els.uploadStatus.classList.add('success');
      els.file.value = '';
      els.batchName.value = '';
      els.fileLabel.textContent = NO_FILE_LABEL;
      void this.load();
    } else {
      els.uploadStatus.textContent = result.error ?? 'Upload failed';
      els.uploadStatus.classList.add('error');
    }
    els.upload.textContent = UPLOAD_LABEL;
    els.upload.disabled = !els.file.files?.[0];
  }

  private downloadTemplate(): void {
    const { doc, clock } = this.deps;
    const url = URL.createObjectURL(new Blob([TEMPLATE_TEXT], { type: 'text/csv' }));
    const link = element(doc, 'a', { attrs: { href: url, download: TEMPLATE_NAME } });
    link.style.display = 'none';
    doc.body.append(link);
    link.click();
    link.remove();
    clock.setTimeout(() => URL.revokeObjectURL(url), TEMPLATE_URL_LIFETIME_MS);
  }
}
