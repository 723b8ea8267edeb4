// Wires the content managers and the account tools to their panel buttons, each opened only for
// those it is meant for, and to the server's answers and announcements.
import { canManageEmojis, isAdmin, isDeveloper, isStaff } from '../session/permissions';
import { DisposableStore, listenDom, type Disposer } from '../util/disposable';
import { BansView } from './bans-view';
import { CreateAccountForm } from './create-account';
import { EliteBots } from './elite-bots';
import { EmojiManager } from './emoji-manager';
import { FontManager } from './font-manager';
import { GiftManager, type GiftPreview } from './gift-manager';
import { ImportView } from './import-view';
import { SoundManager } from './sound-manager';
import type { ToolDeps } from './tool-modal';
import { WebhookManager } from './webhook-manager';

const MODAL_IDS = ['emoji-modal', 'font-modal', 'gift-modal', 'sound-manager-modal', 'webhook-modal', 'bans-modal', 'deleted-users-modal', 'create-account-modal', 'elite-bots-modal', 'discord-import-modal'];

export interface ContentTools {
  /** The sound manager; in user mode it only lists and plays. */
  openSounds(userMode: boolean): void;
  dispose: Disposer;
}

export function wireContentTools(panel: HTMLElement, deps: ToolDeps, previewGift: GiftPreview): ContentTools {
  const store = new DisposableStore();
  const user = () => deps.state.account.currentUser;
  const emoji = new EmojiManager(deps);
  const fonts = new FontManager(deps);
  const gifts = new GiftManager(deps, previewGift);
  const sounds = new SoundManager(deps);
  const webhooks = new WebhookManager(deps, () => panel.querySelector<HTMLElement>('#webhooks-list'));
  const bans = new BansView(deps);
  const account = new CreateAccountForm(deps);
  const elite = new EliteBots(deps);
  const importer = new ImportView(deps);

  const staff = (): boolean => isStaff(user());
  const buttons: Array<[string, () => boolean, () => void]> = [
    ['open-emoji-manager-btn', () => canManageEmojis(user()), () => emoji.open()],
    ['open-font-manager-btn', staff, () => fonts.open()],
    ['open-gift-manager-btn', staff, () => gifts.open()],
    ['open-sound-manager-btn', () => true, () => sounds.open(false)],
    ['open-bot-editor-btn', staff, () => webhooks.open()],
    ['view-bans-btn', staff, () => bans.openBans()],
    ['view-deleted-users-btn', staff, () => bans.openDeleted()],
    ['open-create-account-btn', () => isAdmin(user()) || isDeveloper(user()), () => account.open()],
    ['open-elite-bots-btn', staff, () => elite.open()],
    ['open-import-btn', staff, () => importer.open()],
  ];
  for (const [id, allowed, open] of buttons) {
    const button = panel.querySelector<HTMLElement>(`#${id}`);
    if (button) store.add(listenDom(button, 'click', () => { if (allowed()) open(); }));
  }

  const on = deps.socket.on;
  const emojiChanged = (): void => { if (emoji.isOpen) void emoji.load(); };
  store.add(on('emoji-updated', emojiChanged));
  store.add(on('emoji-categories-updated', emojiChanged));
  store.add(on('fonts-updated', () => { if (fonts.isOpen) void fonts.render(); }));
  store.add(on('gifts-updated', () => { if (gifts.isOpen) void gifts.render(); }));
  store.add(on('webhooks-list', (payload) => webhooks.draw(payload)));
  store.add(on('ban-list', (list) => bans.drawBans(list)));
  store.add(on('deleted-users-list', (list) => bans.drawDeleted(list)));
  store.add(on('admin-username-availability', (payload) => account.availability(payload)));
  store.add(on('account-created', () => account.created()));
  store.add(on('admin-success', (message) => deps.notice(message, 'success')));
  store.add(on('admin-error', (message) => {
    deps.notice(message, 'error');
    account.refused(message);
  }));
  store.add(() => {
    for (const id of MODAL_IDS) deps.doc.getElementById(id)?.remove();
  });
  return { openSounds: (userMode) => sounds.open(userMode), dispose: () => store.dispose() };
}
