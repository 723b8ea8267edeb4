// The Edit Profile view: picture and frame, display name and bio. A rename counts as done only
// when the server confirms it; a refusal keeps the view open with the server's reason.
import { element, initialOf } from '../ui/element';
import type { User } from '../net/records';
import { shownName } from '../net/records';
import type { Clock, TimerHandle } from '../util/clock';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { absoluteUrl } from '../util/urls';
import { avatarFileError, BIO_LIMIT, bioToSend, isShape, nameError, nameHint, nameLimit, normaliseName, SHAPES } from './profile-rules';

const NOT_CONNECTED = 'Not connected to the server.';
/** How long a rename waits for the server's answer before the view lets the user try again. */
const RENAME_ANSWER_MS = 10_000;
const SAVED_MS = 3_000;

export interface EditProfileDeps {
  doc: Document;
  clock: Clock;
  serverUrl(): string;
  user(): User | null;
  storedShape(): string | null;
  connected(): boolean;
  emit(event: 'rename-user', payload: { username: string }): void;
  emit(event: 'set-bio', payload: { bio: string }): void;
  emit(event: 'remove-display-name'): void;
  emit(event: 'get-user-profile', payload: { userId: unknown }): void;
  notice(message: string, kind: 'warning' | 'error'): void;
  /** Uploads the picture: its address, or the server's reason. */
  uploadAvatar(file: File): Promise<{ url: string } | { error: string }>;
  saveShape(shape: string): Promise<boolean>;
  /** The user's new picture or frame, saved and redrawn; tells the server when connected. */
  avatarSaved(avatar: string): void;
  shapeSaved(shape: string): void;
  close(): void;
  minimize(): void;
}

function part<T extends HTMLElement = HTMLElement>(doc: Document, id: string): T | null {
  return doc.getElementById(id) as T | null;
}

export class EditProfileView {
  private pendingFile: File | null = null;
  private shape = 'circle';
  private renamePending = false;
  /** The stored bio has filled the field; the user has typed in it. */
  private bio = { loaded: false, typed: false };
  private renameTimer: TimerHandle | null = null;

  constructor(private readonly deps: EditProfileDeps) {}

  private build(): HTMLElement {
    const { doc } = this.deps;
    const btn = (id: string, label: string, className: string): HTMLButtonElement => element(doc, 'button', { className, text: label, attrs: { id, type: 'button' } });
    const root = element(doc, 'div', { className: 'rename-overlay', attrs: { id: 'rename-modal' } }, [
      element(doc, 'div', { className: 'rename-modal-box', attrs: { role: 'dialog', 'aria-modal': 'true' } }, [
        element(doc, 'header', { className: 'rename-header', attrs: { 'data-drag-region': '' } }, [
          element(doc, 'h2', { className: 'rename-title', text: 'Edit Profile', attrs: { 'data-drag-region': '' } }),
          btn('edit-profile-modal-min', '–', 'window-control window-control-min'),
          btn('edit-profile-modal-close', '×', 'window-control window-control-close'),
        ]),
        element(doc, 'div', { className: 'profile-avatar-row' }, [
          element(doc, 'div', { className: 'avatar-upload-preview', attrs: { id: 'avatar-upload-preview' } }),
          element(doc, 'div', { className: 'profile-avatar-tools' }, [
            btn('avatar-upload-btn', 'Upload', 'profile-btn'),
            btn('avatar-save-btn', 'Save', 'profile-btn profile-btn-accent'),
            element(doc, 'input', { attrs: { id: 'avatar-file-input', type: 'file', accept: 'image/jpeg,image/png,image/gif,image/webp', hidden: '' } }),
            element(doc, 'p', { className: 'profile-hint', text: 'JPG, PNG, GIF, WebP · Max 5 MB' }),
            element(doc, 'p', { className: 'avatar-save-status', attrs: { id: 'avatar-save-status' } }),
          ]),
        ]),
        element(doc, 'div', { className: 'avatar-shape-picker', attrs: { id: 'avatar-shape-picker' } },
          SHAPES.map(([shape, title]) => element(doc, 'button', { className: 'profile-shape-btn', attrs: { type: 'button', 'data-shape': shape, title } }, [
            element(doc, 'span', { className: `profile-shape-sample avatar-${shape}` }),
          ]))),
        element(doc, 'label', { className: 'profile-label', text: 'Display name', attrs: { for: 'rename-input' } }),
        element(doc, 'div', { className: 'rename-line' }, [
          element(doc, 'input', { className: 'rename-input', attrs: { id: 'rename-input', type: 'text', placeholder: 'Enter your display name...', spellcheck: 'false', autocomplete: 'off' } }),
          btn('remove-display-name-btn', 'Remove', 'profile-btn'),
        ]),
        element(doc, 'p', { className: 'rename-hint', attrs: { id: 'rename-hint' } }),
        element(doc, 'label', { className: 'profile-label', text: 'Bio', attrs: { for: 'edit-profile-bio' } }),
        element(doc, 'textarea', { className: 'edit-profile-bio', attrs: { id: 'edit-profile-bio', placeholder: 'Tell people about yourself…', maxlength: String(BIO_LIMIT) } }),
        element(doc, 'p', { className: 'bio-count' }, [element(doc, 'span', { attrs: { id: 'bio-char-count' }, text: '0' }), `/${BIO_LIMIT}`]),
        element(doc, 'div', { className: 'rename-actions' }, [
          btn('cancel-rename-btn', 'Cancel', 'profile-btn'),
          btn('save-rename-btn', 'Save', 'profile-btn profile-btn-accent'),
        ]),
      ]),
    ]);
    root.style.display = 'none';
    doc.body.append(root);
    return root;
  }

  bind(): Disposer {
    const { doc } = this.deps;
    const store = new DisposableStore();
    const root = part(doc, 'rename-modal') ?? this.build();
    const on = (id: string, event: string, run: (e: Event) => void): void => {
      const el = part(doc, id);
      if (el) store.add(listenDom(el, event as 'click', run));
    };
    on('edit-profile-modal-close', 'click', () => this.deps.close());
    on('cancel-rename-btn', 'click', () => this.deps.close());
    on('edit-profile-modal-min', 'click', () => this.deps.minimize());
    store.add(listenDom(root, 'click', (event) => {
      if (event.target === root) this.deps.close();
    }));
    const file = part<HTMLInputElement>(doc, 'avatar-file-input')!;
    on('avatar-upload-btn', 'click', () => {
      file.value = '';
      file.click();
    });
    on('avatar-file-input', 'change', () => this.chooseFile(file.files?.[0] ?? null));
    on('avatar-shape-picker', 'click', (event) => {
      const button = (event.target as Element | null)?.closest?.<HTMLElement>('.profile-shape-btn');
      if (button?.dataset.shape && isShape(button.dataset.shape)) this.markShape(button.dataset.shape);
    });
    on('edit-profile-bio', 'input', () => {
      this.bio.typed = true;
      this.countBio();
    });
    on('avatar-save-btn', 'click', () => void this.saveAvatar());
    on('save-rename-btn', 'click', () => this.saveProfile());
    on('rename-input', 'keydown', (event) => {
      if ((event as KeyboardEvent).key === 'Enter') this.saveProfile();
    });
    on('remove-display-name-btn', 'click', () => {
      if (!this.deps.connected()) return;
      part<HTMLButtonElement>(doc, 'remove-display-name-btn')!.disabled = true;
      this.deps.emit('remove-display-name');
    });
    store.add(() => this.stopRenameWait());
    return () => store.dispose();
  }

  private countBio(): void {
    const bio = part<HTMLTextAreaElement>(this.deps.doc, 'edit-profile-bio');
    const count = part(this.deps.doc, 'bio-char-count');
    if (bio && count) count.textContent = String(bio.value.length);
  }

  private markShape(shape: string): void {
    this.shape = shape;
    this.deps.doc.querySelectorAll<HTMLElement>('.profile-shape-btn').forEach((b) => b.classList.toggle('active', b.dataset.shape === shape));
  }

  private drawPreview(src: string | null): void {
    const { doc } = this.deps;
    const preview = part(doc, 'avatar-upload-preview');
    if (!preview) return;
    const user = this.deps.user();
    const letter = initialOf(user?.displayName || shownName(user), '?');
    if (src) {
      const img = element(doc, 'img', { attrs: { src, alt: '' } });
      img.addEventListener('error', () => {
        img.remove();
        preview.textContent = letter;
      }, { once: true });
      preview.replaceChildren(img);
    } else preview.replaceChildren(letter);
  }

  private refreshRemove(): void {
    const user = this.deps.user();
    const remove = part<HTMLButtonElement>(this.deps.doc, 'remove-display-name-btn');
    if (!remove) return;
    remove.style.display = user?.displayName && user.displayName !== user.username ? '' : 'none';
    remove.disabled = false;
  }

  /** `showEditProfileView`. */
  show(): void {
    const { doc } = this.deps;
    const user = this.deps.user();
    const input = part<HTMLInputElement>(doc, 'rename-input')!;
    input.maxLength = nameLimit(user);
    input.value = user?.displayName || String(user?.username ?? '');
    const hint = part(doc, 'rename-hint')!;
    hint.textContent = nameHint(user);
    hint.classList.remove('rename-error');
    input.disabled = !user?.subTier;
    this.refreshRemove();
    const bio = part<HTMLTextAreaElement>(doc, 'edit-profile-bio')!;
    bio.value = '';
    this.bio = { loaded: false, typed: false };
    this.countBio();
    if (this.deps.connected() && user?.id !== undefined) this.deps.emit('get-user-profile', { userId: user.id });
    this.drawPreview(absoluteUrl(this.deps.serverUrl(), user?.avatar));
    this.pendingFile = null;
    const shape = [user?.avatarShape, this.deps.storedShape()].find(isShape) ?? 'circle';
    this.markShape(shape);
    part(doc, 'avatar-save-status')!.textContent = '';
    const save = part<HTMLButtonElement>(doc, 'save-rename-btn')!;
    save.disabled = false;
    save.textContent = 'Save';
    part(doc, 'rename-modal')!.style.display = 'flex';
  }

  /** The user's own profile arrived: its bio fills the field. */
  fillBio(bio: unknown): void {
    const field = part<HTMLTextAreaElement>(this.deps.doc, 'edit-profile-bio');
    // What the user typed before the profile came is theirs to keep.
    if (!field || this.bio.typed) return;
    field.value = typeof bio === 'string' ? bio : '';
    this.bio.loaded = true;
    this.countBio();
  }

  private chooseFile(file: File | null): void {
    if (!file) return;
    const error = avatarFileError(file);
    if (error) {
      this.deps.notice(error, 'error');
      return;
    }
    this.pendingFile = file;
    const reader = new FileReader();
    reader.addEventListener('load', () => this.drawPreview(typeof reader.result === 'string' ? reader.result : null));
    reader.readAsDataURL(file);
  }

  /** `saveAvatar`. */
  async saveAvatar(): Promise<void> {
    const { doc } = this.deps;
    const status = part(doc, 'avatar-save-status')!;
    let saved = false;
    try {
      if (this.pendingFile) {
        status.textContent = 'Saving…';
        status.style.color = '';
        const answer = await this.deps.uploadAvatar(this.pendingFile);
        if ('error' in answer) throw new Error(answer.error);
        this.pendingFile = null;
        this.deps.avatarSaved(answer.url);
        this.drawPreview(absoluteUrl(this.deps.serverUrl(), answer.url));
        saved = true;
      }
      const current = this.deps.user()?.avatarShape || 'circle';
      if (this.shape !== current) {
        if (!(await this.deps.saveShape(this.shape))) throw new Error('Failed to save shape');
        this.deps.shapeSaved(this.shape);
        saved = true;
      }
      if (saved) {
        status.textContent = '✅ Saved!';
        status.style.color = 'var(--success)';
        this.deps.clock.setTimeout(() => {
          if (status.textContent === '✅ Saved!') status.textContent = '';
        }, SAVED_MS);
      }
    } catch {
      status.textContent = 'Failed to save';
      status.style.color = 'var(--danger)';
      this.deps.notice('Failed to save avatar settings', 'error');
    }
  }

  /** `saveProfile`. */
  saveProfile(): void {
    const { doc } = this.deps;
    if (!this.deps.connected()) {
      this.deps.notice(NOT_CONNECTED, 'warning');
      return;
    }
    const user = this.deps.user();
    let rename: string | null = null;
    if (user?.subTier) {
      const name = normaliseName(part<HTMLInputElement>(doc, 'rename-input')!.value);
      const error = nameError(name, nameLimit(user));
      if (error) {
        this.deps.notice(error, 'error');
        return;
      }
      if (name !== normaliseName(user.displayName || String(user.username ?? ''))) rename = name;
    }
    if (rename !== null) this.deps.emit('rename-user', { username: rename });
    const bio = bioToSend(part<HTMLTextAreaElement>(doc, 'edit-profile-bio')!.value, this.bio);
    if (bio !== null) this.deps.emit('set-bio', { bio });
    if (rename === null) {
      this.deps.close();
      return;
    }
    this.renamePending = true;
    const save = part<HTMLButtonElement>(doc, 'save-rename-btn')!;
    save.disabled = true;
    save.textContent = 'Saving…';
    this.stopRenameWait();
    this.renameTimer = this.deps.clock.setTimeout(() => this.renameRefused('No answer from the server. Try again.'), RENAME_ANSWER_MS);
  }

  private stopRenameWait(): void {
    if (this.renameTimer !== null) this.deps.clock.clearTimeout(this.renameTimer);
    this.renameTimer = null;
  }

  /** "renamed": the new name in the field; a rename this view asked for is done. */
  renamed(displayName: string): boolean {
    const input = part<HTMLInputElement>(this.deps.doc, 'rename-input');
    if (input) input.value = displayName;
    this.refreshRemove();
    const wasPending = this.renamePending;
    this.renamePending = false;
    this.stopRenameWait();
    return wasPending;
  }

  /** The server refused the rename: the view stays open with its reason. */
  renameRefused(reason: string): void {
    if (!this.renamePending) return;
    this.renamePending = false;
    this.stopRenameWait();
    const { doc } = this.deps;
    const save = part<HTMLButtonElement>(doc, 'save-rename-btn')!;
    save.disabled = false;
    save.textContent = 'Save';
    const hint = part(doc, 'rename-hint')!;
    hint.textContent = reason;
    hint.classList.add('rename-error');
  }

  get awaitingRename(): boolean {
    return this.renamePending;
  }
}
