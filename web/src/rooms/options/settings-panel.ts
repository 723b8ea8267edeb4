// The Settings tab of Room Options: the feature switches, the category and the creator's rename.
// Drawn again whenever the room's settings change on the server; what the user has changed and not
// saved stays, so a Save never sends boxes that undo another manager's change.
import { element } from '../../ui/element';
import { mergeIntoForm } from '../../util/form-merge-rules';
import { button } from '../owner/modal';
import type { RoomOptionsDeps } from './options-deps';
import { categoryOf, ROOM_SWITCHES, settingsPayload, switchOn, type RoomCategory } from './options-rules';

const SAVING_MS = 2500;
const CATEGORY = 'room_category';

/** The values each drawn tab was filled with, as text: "1"/"0" per switch and the category. */
const filledValues = new WeakMap<HTMLElement, Record<string, string>>();

/** What a drawn tab shows now; empty when it is not drawn. */
function shownValues(panel: HTMLElement): Record<string, string> {
  const shown: Record<string, string> = {};
  for (const { key } of ROOM_SWITCHES) {
    const box = panel.querySelector<HTMLInputElement>(`.room-opts-toggle[data-key="${key}"]`);
    if (box) shown[key] = box.checked ? '1' : '0';
  }
  const category = panel.querySelector<HTMLElement>('.room-opts-category-btn.active')?.dataset.category;
  if (category) shown[CATEGORY] = category;
  return shown;
}

const capitalized = (text: string): string => (text === '' ? text : text[0]!.toUpperCase() + text.slice(1));

function showFor(deps: RoomOptionsDeps, status: HTMLElement, text: string, error = false): void {
  status.textContent = text;
  status.classList.toggle('error', error);
  deps.clock.setTimeout(() => {
    if (status.textContent === text) status.textContent = '';
  }, SAVING_MS);
}

/** `renderRoomSettingsPanel`: draws the tab from the room's known settings. */
export function renderRoomSettingsPanel(deps: RoomOptionsDeps, code: string, panel: HTMLElement): void {
  const { doc } = deps;
  const settings = deps.settings(code);
  const channel = deps.channel(code);
  const server: Record<string, string> = { [CATEGORY]: categoryOf(settings?.room_category ?? channel?.room_category) };
  for (const { key } of ROOM_SWITCHES) server[key] = switchOn(settings, key) ? '1' : '0';
  const filled = filledValues.get(panel);
  // Switches have two values: one changed on both sides has the same value on both, so there is
  // never a clash to tell about here.
  const merged = filled ? mergeIntoForm(filled, shownValues(panel), server) : { values: server };
  filledValues.set(panel, server);
  // A redraw keeps the save's status and a name being typed for the rename.
  const savedStatus = panel.querySelector('.room-opts-save-status')?.textContent ?? '';
  const typedName = panel.querySelector<HTMLInputElement>('.room-opts-rename-input')?.value ?? '';
  let category: RoomCategory = categoryOf(merged.values[CATEGORY]);
  const categoryButtons = (['general', 'adult'] as const).map((value) => {
    const btn = button(doc, `room-opts-category-btn${value === category ? ' active' : ''}`, value === 'general' ? 'General' : 'Adult');
    btn.dataset.category = value;
    btn.addEventListener('click', () => {
      category = value;
      for (const other of categoryButtons) other.classList.toggle('active', other === btn);
    });
    return btn;
  });
  const boxes = new Map<string, HTMLInputElement>();
  const rows = ROOM_SWITCHES.map((entry) => {
    const box = element(doc, 'input', { className: 'room-opts-toggle', attrs: { type: 'checkbox', id: `room-opt-${code}-${entry.key}`, 'data-key': entry.key } });
    box.checked = merged.values[entry.key] === '1';
    boxes.set(entry.key, box);
    return element(doc, 'label', { className: 'room-opts-row', attrs: { for: box.id } }, [
      element(doc, 'span', { className: 'room-opts-icon', text: entry.icon, attrs: { 'aria-hidden': 'true' } }),
      element(doc, 'span', { className: 'room-opts-text' }, [
        element(doc, 'span', { className: 'room-opts-label', text: entry.label }),
        element(doc, 'span', { className: 'room-opts-desc', text: entry.description }),
      ]),
      box,
    ]);
  });
  const status = element(doc, 'span', { className: 'room-opts-save-status', attrs: { id: `room-opts-save-status-${code}` } });
  const save = button(doc, 'room-opts-save', 'Save Settings');
  save.id = `room-opts-save-${code}`;
  save.addEventListener('click', () => {
    deps.emit('room-save-settings', settingsPayload(code, (key) => boxes.get(key)?.checked === true, category));
    showFor(deps, status, 'Saving…');
  });
  panel.replaceChildren(
    element(doc, 'h3', { className: 'room-opts-heading', text: 'Room Feature Toggles' }),
    element(doc, 'p', { className: 'room-opts-hint', text: 'Control which features are available to users in this room.' }),
    element(doc, 'h3', { className: 'room-opts-heading', text: 'Room Category' }),
    element(doc, 'p', { className: 'room-opts-hint', text: "Shown in the room browser's General / Adult tabs." }),
    element(doc, 'div', { className: 'room-opts-category', attrs: { id: `room-opts-category-${code}` } }, categoryButtons),
    element(doc, 'div', { className: 'room-opts-list' }, rows),
    element(doc, 'div', { className: 'room-opts-actions' }, [save, status]),
  );
  const rename = renameSection(deps, code);
  if (rename) panel.append(rename);
  if (savedStatus) showFor(deps, status, savedStatus);
  const renameInput = rename?.querySelector<HTMLInputElement>('.room-opts-rename-input');
  if (renameInput && typedName) renameInput.value = typedName;
}

function renameSection(deps: RoomOptionsDeps, code: string): HTMLElement | null {
  const { doc } = deps;
  const channel = deps.channel(code);
  const allowance = deps.renameAllowance(code);
  if (!deps.rights(code).creator || !channel || (channel.parent_channel_id !== undefined && channel.parent_channel_id !== null) || !allowance) return null;
  const tier = capitalized(allowance.tierName);
  const input = element(doc, 'input', {
    className: 'room-opts-rename-input',
    attrs: { id: `room-opts-rename-input-${code}`, type: 'text', maxlength: String(allowance.limit), placeholder: typeof channel.name === 'string' ? channel.name : '' },
  });
  const go = button(doc, 'room-opts-rename-btn', 'Rename');
  go.id = `room-opts-rename-btn-${code}`;
  const status = element(doc, 'span', { className: 'room-opts-rename-status', attrs: { id: `room-opts-rename-status-${code}` } });
  go.addEventListener('click', () => {
    const name = input.value.trim();
    if (name === '') {
      showFor(deps, status, 'Enter a name first.', true);
      return;
    }
    deps.emit('rename-channel', { code, name });
    showFor(deps, status, 'Saving…');
    input.value = '';
  });
  input.addEventListener('keydown', (event) => { if (event.key === 'Enter') go.click(); });
  return element(doc, 'div', { className: 'room-opts-rename' }, [
    element(doc, 'h3', { className: 'room-opts-heading', text: 'Rename Room ' }, [
      element(doc, 'span', { className: 'room-opts-tier', text: tier, style: { color: allowance.color || '#888' } }),
    ]),
    element(doc, 'p', { className: 'room-opts-hint', text: `Change the name of your room. Your ${tier} subscription allows special characters, up to ${allowance.limit} characters.` }),
    element(doc, 'div', { className: 'room-opts-rename-row' }, [input, go]),
    status,
  ]);
}
