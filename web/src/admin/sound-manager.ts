// The sound manager: the server's notification sounds with a preview, and for staff the upload
// and the deletion of the server's own uploads.
import { element } from '../ui/element';
import { isStaff } from '../session/permissions';
import { listenDom } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import { deletableSound, SOUND_NAME_MAX } from './content-rules';
import { openToolModal, setStatus, type ToolDeps, type ToolModal } from './tool-modal';

interface Sound {
  name: string;
  url: string;
}

export class SoundManager {
  private modal: ToolModal | null = null;
  private list: HTMLElement | null = null;
  private playing: HTMLAudioElement | null = null;
  private userMode = false;

  constructor(private readonly deps: ToolDeps) {}

  /** Staff manage the sounds; in user mode (the user's Sounds settings) everyone only browses. */
  open(userMode: boolean): void {
    this.userMode = userMode;
    const { doc } = this.deps;
    this.modal = openToolModal(doc, 'sound-manager-modal', 'Sound Manager', 'Browse, preview, and manage notification sounds', () => {
      this.playing?.pause();
      this.modal = null;
    });
    const file = element(doc, 'input', { attrs: { id: 'sound-upload-input', type: 'file', accept: 'audio/*' } });
    const name = element(doc, 'input', { className: 'admin-input', attrs: { id: 'sound-upload-name', type: 'text', maxlength: String(SOUND_NAME_MAX), placeholder: 'Name (optional)' } });
    const upload = element(doc, 'button', { className: 'admin-btn btn-accent', text: 'Upload', attrs: { id: 'sound-upload-btn', type: 'button' } });
    const status = element(doc, 'div', { className: 'sound-upload-status', attrs: { id: 'sound-upload-status' } });
    listenDom(upload, 'click', () => void this.upload(file, name, status));
    const row = element(doc, 'div', { className: 'sound-upload-row', attrs: { id: 'sound-upload-row' } }, [file, name, upload, status]);
    if (!this.manages()) row.style.display = 'none';
    this.list = element(doc, 'div', { className: 'sound-list', attrs: { id: 'sound-manager-list' } });
    this.modal.body.append(row, this.list);
    void this.load();
  }

  private async load(): Promise<void> {
    const { doc } = this.deps;
    const list = this.list;
    if (!list) return;
    list.replaceChildren(element(doc, 'div', { className: 'sound-empty', text: 'Loading...' }));
    const result = await this.deps.api('GET', '/api/sounds');
    const listed = (result.data as { sounds?: unknown } | null)?.sounds;
    if (!result.ok || !Array.isArray(listed)) {
      list.replaceChildren(element(doc, 'div', { className: 'sound-empty', text: 'Failed to load sounds.' }));
      return;
    }
    const sounds = listed.filter((s): s is Sound => !!s && typeof (s as Sound).name === 'string' && typeof (s as Sound).url === 'string');
    if (!sounds.length) {
      list.replaceChildren(element(doc, 'div', { className: 'sound-empty', text: 'No sounds available.' }));
      return;
    }
    const staff = this.manages();
    list.replaceChildren(...sounds.map((sound) => {
      const play = element(doc, 'button', { className: 'sound-play-btn', text: '▶️', attrs: { type: 'button', title: 'Preview' } });
      listenDom(play, 'click', () => this.play(sound.url));
      let remove: HTMLButtonElement | null = null;
      if (staff && deletableSound(sound.url)) {
        remove = element(doc, 'button', { className: 'sound-delete-btn aml-action-btn aml-btn-ban', text: '🗑️', attrs: { type: 'button', title: 'Delete' } });
        listenDom(remove, 'click', () => void this.remove(sound.name));
      }
      return element(doc, 'div', { className: 'custom-sound-item', attrs: { 'data-name': sound.name } }, [
        element(doc, 'span', { className: 'custom-sound-name', text: sound.name }), play, remove,
      ]);
    }));
  }

  private manages(): boolean {
    return !this.userMode && isStaff(this.deps.state.account.currentUser);
  }

  private play(url: string): void {
    const src = absoluteUrl(this.deps.state.serverUrl, url);
    if (!src) return;
    this.playing?.pause();
    this.playing = new Audio(src);
    void this.playing.play().catch((err: { name?: string }) => {
      // A newer preview aborts this one; anything else is a sound that will not play.
      if (err?.name !== 'AbortError') this.deps.notice('Could not play that sound.', 'error');
    });
  }

  private async remove(name: string): Promise<void> {
    const answer = await this.deps.dialog({ title: 'Delete Sound', text: `Delete "${name}"?`, okLabel: 'Delete', danger: true });
    if (answer !== true) return;
    const result = await this.deps.api('DELETE', `/api/sounds/${encodeURIComponent(name)}`);
    if (!result.ok) this.deps.notice('Failed to delete.', 'error');
    await this.load();
  }

  private async upload(file: HTMLInputElement, name: HTMLInputElement, status: HTMLElement): Promise<void> {
    const chosen = file.files?.[0];
    if (!chosen) return setStatus(status, 'Choose an audio file.', 'error');
    const form = new FormData();
    form.append('sound', chosen, chosen.name);
    const typed = name.value.trim();
    if (typed) form.append('name', typed);
    const result = await this.deps.api('POST', '/api/upload-sound', { form });
    if (result.status === 0) return setStatus(status, 'Network error.', 'error');
    if (!result.ok) return setStatus(status, result.error ?? 'Upload failed.', 'error');
    file.value = '';
    name.value = '';
    setStatus(status, 'Sound uploaded.', 'success');
    await this.load();
  }
}
