// "Set Room Topic": the room's topic in a text area; saving sends it trimmed (empty clears it).
import { element } from '../../ui/element';
import { button, toggleModal } from './modal';

export interface TopicDeps {
  doc: Document;
  topic(code: string): string;
  connected(): boolean;
  send(code: string, topic: string): void;
}

export function openSetTopic(deps: TopicDeps, code: string): void {
  const { doc } = deps;
  const modal = toggleModal(doc, 'room-set-topic-modal', 'room-set-topic-', ['Set Room Topic']);
  if (!modal) return;
  const area = element(doc, 'textarea', { className: 'room-set-topic-input', attrs: { placeholder: 'Enter a topic for this room…', rows: '3' } });
  area.value = deps.topic(code);
  const clear = button(doc, 'room-set-topic-clear', 'Clear');
  const save = button(doc, 'room-set-topic-save', 'Save');
  modal.card.append(
    area,
    element(doc, 'div', { className: 'room-set-topic-hint', text: 'Ctrl+Enter to save · Esc to cancel' }),
    element(doc, 'div', { className: 'room-set-topic-actions' }, [clear, save]),
  );
  const commit = (): void => {
    if (deps.connected()) deps.send(code, area.value.trim());
    modal.close();
  };
  clear.addEventListener('click', () => {
    area.value = '';
    area.focus();
  });
  save.addEventListener('click', commit);
  area.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      commit();
    } else if (event.key === 'Escape') {
      modal.close();
    }
  });
  area.focus();
  area.select();
}
