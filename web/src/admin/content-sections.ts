// The admin panel's sections that open the content managers and the account tools.
import { element } from '../ui/element';
import type { SectionKit } from './section-kit';

export function buildContentSections(doc: Document, k: SectionKit): HTMLElement[] {
  return [
    k.section('section-emojis', 'Custom Emojis', [k.hint('Upload images for custom server emojis.'), k.button('open-emoji-manager-btn', 'Manage Emojis')]),
    k.section('section-fonts', 'Chat Fonts', [k.button('open-font-manager-btn', 'Manage Fonts')]),
    k.section('section-gifts', 'Mic Gifts', [k.button('open-gift-manager-btn', 'Manage Gifts')]),
    k.section('section-sounds-admin', 'Custom Sounds', [k.button('open-sound-manager-btn', 'Manage Sounds')]),
    k.section('section-bots', 'Webhooks / Bots', [
      k.button('open-bot-editor-btn', 'Manage Bots'),
      element(doc, 'div', { className: 'webhooks-list', attrs: { id: 'webhooks-list' } }),
    ]),
    k.section('section-create-account', 'Create Account', [
      k.hint('Provision a new account directly'),
      k.button('open-create-account-btn', 'Create Account'),
      k.hint('Admin/Dev only — usernames may be 1-50 characters and may contain special characters, bypassing the normal signup rules.'),
    ]),
    k.section('section-elite-bots', 'Elite Bots', [k.button('open-elite-bots-btn', 'Manage Elite Bots')]),
    k.section('section-import', 'Import', [k.button('open-import-btn', '📦 Import from Discord')]),
  ];
}

/** Their navigation entries. */
export const CONTENT_NAV: ReadonlyArray<[string, string]> = [
  ['Custom Emojis', 'section-emojis'], ['Chat Fonts', 'section-fonts'], ['Mic Gifts', 'section-gifts'], ['Custom Sounds', 'section-sounds-admin'], ['Webhooks / Bots', 'section-bots'],
  ['Create Account', 'section-create-account'], ['Elite Bots', 'section-elite-bots'], ['Import', 'section-import'],
];
