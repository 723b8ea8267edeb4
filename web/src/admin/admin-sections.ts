// The admin panel's sections as elements: fixed labels and hints, ids the panel's wiring reads.
import { element } from '../ui/element';
import { buildForceUpdateManager } from './force-update';
import { sectionKit } from './section-kit';
import { buildTurnSection } from './turn-section';

/** The sections this panel owns, in the order of the navigation. */
export function buildAdminSections(doc: Document): HTMLElement[] {
  const k = sectionKit(doc);
  const number = (id: string, min: number, max: number): HTMLInputElement => k.input(id, { type: 'number', min: String(min), max: String(max) });
  return [
    k.section('section-branding', 'Server Branding', [
      k.row('Server Name', k.input('server-name-input', { maxlength: '32' })),
      k.row('Login Title', k.input('server-title-input', { maxlength: '40' }), 'Custom title displayed on the login screen below the VelmORIN logo.'),
      element(doc, 'div', { className: 'server-icon-row' }, [
        element(doc, 'div', { className: 'server-icon-preview', attrs: { id: 'server-icon-preview' } }),
        element(doc, 'input', { className: 'server-icon-file', attrs: { id: 'server-icon-file', type: 'file', accept: 'image/*' } }),
        k.button('server-icon-upload-btn', 'Upload'),
        k.button('server-icon-remove-btn', 'Remove', 'btn-secondary'),
      ]),
      k.hint('Server icon (square, max 2 MB)'),
      k.row('Default Theme', k.select('default-theme-select', [['', 'None (user\'s choice)'], ['nord', 'Nord (Dark)'], ['daylight', 'Daylight (Light)']]),
        'New users see this theme on first visit.'),
      k.checkbox('dark-theme-enabled-toggle', 'Enable Dark Theme',
        'When disabled, everyone is locked to the Daylight (Light) theme and the dark quick-switch is hidden.'),
      k.checkbox('username-prefix-enabled', 'Username Prefix', 'When enabled, messages are prefixed with the sender\'s username.'),
    ]),
    k.section('section-members', 'Members', [
      k.row('Show Members', k.select('member-visibility-select', [['online', 'Online Only'], ['all', 'All Members'], ['none', 'Hidden']])),
      k.checkbox('update-banner-admin-only', 'Update banner (admins only)', 'When enabled, the "update available" banner is only shown to admins.'),
      k.button('settings-open-reports-btn', 'Open Reports ↗', 'btn-secondary'),
      k.button('view-all-members-btn', 'View All Members', 'btn-secondary'),
      k.button('view-bans-btn', 'Banned Users', 'btn-secondary'),
      k.button('view-deleted-users-btn', 'Deleted Users', 'btn-secondary'),
    ]),
    k.section('section-whitelist', 'Whitelist', [
      k.checkbox('whitelist-enabled', 'Enabled', 'When enabled, only pre-approved usernames can register.'),
      element(doc, 'div', { className: 'whitelist-add-row' }, [
        k.input('whitelist-username-input', { placeholder: 'Username...', maxlength: '20' }),
        k.button('whitelist-add-btn', 'Add'),
      ]),
      element(doc, 'div', { className: 'whitelist-list', attrs: { id: 'whitelist-list' } }),
    ]),
    k.section('section-gatekeeper', 'Gatekeeper', [
      k.checkbox('gatekeeper-enabled', 'Enabled',
        'When enabled, only the admin and invited users can sign in. Everyone else is blocked — including existing sessions.'),
      element(doc, 'div', { className: 'gk-add-row' }, [
        element(doc, 'div', { className: 'gk-search' }, [
          k.input('gatekeeper-username-input', { placeholder: 'Search username to invite...', maxlength: '26', autocomplete: 'off' }),
          element(doc, 'div', { className: 'gk-search-results', attrs: { id: 'gatekeeper-search-results' }, style: { display: 'none' } }),
        ]),
        k.button('gatekeeper-invite-btn', 'Invite'),
      ]),
      element(doc, 'div', { className: 'gatekeeper-list', attrs: { id: 'gatekeeper-list' } }),
    ]),
    k.section('section-invite', 'Server Invite Code', [
      k.hint('A single code that adds people to every room on the server.'),
      element(doc, 'div', { className: 'server-code-row' }, [
        element(doc, 'code', { className: 'server-code-value', attrs: { id: 'server-code-value' }, text: '—' }),
        k.button('server-code-copy-btn', 'Copy', 'btn-secondary'),
        k.button('server-code-generate-btn', 'Generate'),
        k.button('server-code-clear-btn', 'Clear', 'btn-danger'),
      ]),
    ]),
    k.section('section-cleanup', 'Auto-Cleanup', [
      k.checkbox('cleanup-enabled', 'Enabled'),
      k.row('Max Age (days)', number('cleanup-max-age', 0, 3650), 'Delete messages older than N days (0 = off).'),
      k.row('Max DB Size (MB)', number('cleanup-max-size', 0, 100000), 'Trim oldest messages when DB exceeds N MB (0 = off).'),
      k.button('run-cleanup-now-btn', 'Run Cleanup Now', 'btn-secondary'),
    ]),
    k.section('section-limits', 'Uploads & Limits', [
      k.row('Max Upload (MB)', number('max-upload-mb', 1, 2048), 'Maximum file size users can upload.'),
      k.row('Max Sound (KB)', number('max-sound-kb', 256, 10240), 'Max soundboard upload size.'),
      k.row('Max Emoji (KB)', number('max-emoji-kb', 64, 1024), 'Max custom emoji upload size.'),
      k.row('Max Poll Options', number('max-poll-options', 2, 25), 'Maximum answer choices per poll.'),
    ]),
    k.section('section-tunnel', 'Tunnel', [
      k.row('Provider', k.select('tunnel-provider-select', [['localtunnel', 'LocalTunnel'], ['cloudflared', 'Cloudflared']])),
      element(doc, 'div', { className: 'admin-tunnel-row' }, [
        element(doc, 'span', { className: 'admin-tunnel-status', attrs: { id: 'tunnel-status' }, text: 'Inactive' }),
        k.button('tunnel-toggle-btn', 'Start Tunnel'),
      ]),
    ]),
    k.section('section-dm-features', 'Direct Message Controls', [
      k.hint('Control DM behaviour for all users on this server.'),
      k.checkbox('dm-auto-popup-toggle', 'Auto-Popup on Incoming DM', 'Automatically open the DM window when a user receives a new direct message.'),
      k.checkbox('dm-sound-alerts-toggle', 'Sound Alerts', 'Play a sound when a new DM arrives.'),
      k.checkbox('dm-read-status-toggle', 'Read Status (Read Receipts)', 'Show delivery / read tick marks on DM messages.'),
      k.checkbox('dm-attachments-toggle', 'Allow Attachments in DMs', 'When disabled, users cannot send files inside direct messages.'),
    ]),
    k.section('section-media-perms', 'Media & Voice Permissions', [
      k.hint('Globally enable or disable voice, camera, and screen sharing for all users.'),
      k.checkbox('voice-global-toggle', 'Voice Enabled', 'Allow users to join voice channels and transmit audio.'),
      k.checkbox('camera-global-toggle', 'Camera Enabled', 'Allow users to share their webcam in voice channels.'),
      k.checkbox('screen-share-global-toggle', 'Screen Sharing Enabled', 'Allow users to share their screen in voice channels.'),
    ]),
    k.section('section-link-previews', 'Link Previews', [
      k.hint('Show a small preview card (title, description, image) when a message contains a link.'),
      k.checkbox('link-preview-toggle', 'Link Previews Enabled',
        'Only the page\'s title/description/image are fetched server-side — nothing is downloaded to or run in anyone\'s browser, and internal/private network addresses are never fetched.'),
    ]),
    k.section('section-remote-control', 'Remote Control', [
      k.checkbox('remote-control-toggle', 'Remote Control Enabled',
        'Lets one native-app user request full mouse/keyboard control of another\'s screen (right-click a user in a room\'s user list). Off by default — only the admin can change this. The controlled user always gets an explicit, expiring accept/decline prompt first; there is no "always allow." Native desktop app only — never available in the web app.'),
    ]),
    k.section('section-services', 'Subscription Services', [
      k.hint('Enable or disable the colored nickname subscription system.'),
      k.checkbox('services-enabled-toggle', 'Enable Subscription Services', 'Shows the "Services" menu and allows users to claim colored nickname subscriptions.'),
      k.row('QN per ₱1 (conversion rate)', k.input('qn-conversion-rate'), 'e.g. 2 = ₱100 top-up gives 200 QN'),
      k.row('QN Coins per hour of stay', k.input('points-per-hour'), 'Regular logged-in users earn this many QN Coins per hour. Bots never earn this. 0 = disabled'),
      element(doc, 'h4', { className: 'admin-subtitle', text: 'Referrals' }),
      k.hint('New users can enter who invited them when creating an account. The inviter is paid automatically once enough of their invitees stay active.'),
      k.checkbox('referral-enabled-toggle', 'Enable Referrals'),
      k.row('Referral reward (QN Coins)', k.input('referral-reward-qn'), 'QN paid to the inviter for each full batch of qualified referrals. 0 = no payouts'),
      k.row('Referrals per reward', k.input('referral-batch-size'), 'Qualified referrals needed for one reward (e.g. 10 = reward on every 10th)'),
      k.row('Days active before a referral counts', k.input('referral-active-days'), 'Invited account must be this many days old and still active after that'),
      k.button('services-manage-items-btn', 'Manage Service Items ↗', 'btn-secondary'),
      k.hint('Add, edit, or retire the User/Room/Crown tiers and Badges sold in the room ✨ Services menu. Opens in your browser.'),
      k.button('settings-open-subscriptions-btn', 'Manage Active Subscriptions', 'btn-secondary'),
    ]),
    k.section('section-force-update', 'Force Updates', [
      ...buildForceUpdateManager(doc, k),
      element(doc, 'h4', { className: 'admin-subtitle', text: 'Velmorin Native' }),
      k.hint('Governs the update gate every Velmorin Native install checks before it can be used — separate from the web client version above.'),
      k.row('Latest version', k.input('native-latest-version-input')),
      k.row('Minimum version', k.input('native-min-version-input')),
      k.row('Download URL', k.input('native-download-url-input', { type: 'url', placeholder: 'https://' })),
      k.row('Release notes', element(doc, 'textarea', { className: 'admin-input', attrs: { id: 'native-release-notes-input', maxlength: '500', rows: '3' } })),
    ]),
    k.section('section-audit-logs', 'Audit Logs', [
      k.hint('Every administrative and moderation action, with who did it and when.'),
      k.button('settings-open-audit-logs-btn', '📜 Open Audit Logs', 'btn-secondary'),
    ]),
    buildTurnSection(doc, k),
  ];
}

/** The navigation entries of the sections above. */
export const ADMIN_NAV: ReadonlyArray<[string, string]> = [
  ['Branding', 'section-branding'], ['Members', 'section-members'], ['Whitelist', 'section-whitelist'],
  ['Gatekeeper', 'section-gatekeeper'], ['Invite Code', 'section-invite'], ['Cleanup', 'section-cleanup'],
  ['Limits', 'section-limits'], ['Roles', 'section-roles'], ['Tunnel', 'section-tunnel'], ['Direct Messages', 'section-dm-features'],
  ['Media Permissions', 'section-media-perms'], ['Services', 'section-services'], ['Force Updates', 'section-force-update'],
  ['TURN / Voice Relay', 'section-turn'], ['Audit Logs', 'section-audit-logs'],
];
