// The report dialog of a user, a room or an issue, shared with the room's Help menu and the DM
// window.
import { element } from '../ui/element';
import type { OutgoingEvent } from '../net/socket-events';
import { dialogButton, field, openDialogFrame } from './dialog-frame';
import { REPORT_DETAILS_MAX, reportForm } from './dialog-rules';

const P = 'room-mod-dialog-';

export interface ReportOptions {
  targetUserId?: unknown;
  targetUsername?: string | null;
  channelCode?: string | null;
}

export function openReportDialog(doc: Document, send: (...event: OutgoingEvent) => void, kind: unknown, options: ReportOptions = {}): void {
  const form = reportForm(kind, options.targetUsername);
  const select = element(doc, 'select', { className: `${P}select`, attrs: { id: 'report-category' } },
    form.categories.map((c) => element(doc, 'option', { text: c.label, attrs: { value: c.value } })));
  const details = element(doc, 'textarea', {
    className: `${P}textarea`, attrs: { id: 'report-details', rows: '4', maxlength: String(REPORT_DETAILS_MAX), placeholder: form.placeholder },
  });
  const cancel = dialogButton(doc, 'Cancel', `${P}btn ${P}cancel`);
  const submit = dialogButton(doc, 'Submit Report', `${P}btn ${P}submit`);
  const frame = openDialogFrame(doc, 'report-dialog', P, [
    element(doc, 'h3', { className: `${P}title` }, [element(doc, 'span', { className: `${P}icon`, text: '🚩' }), form.title]),
    form.subject === null ? null : element(doc, 'p', { className: `${P}subject`, text: form.subject }),
    field(doc, 'Category', select, P),
    field(doc, 'Details', details, P),
    element(doc, 'div', { className: `um-actions ${P}actions` }, [cancel, submit]),
  ]);
  cancel.addEventListener('click', () => frame.close());
  submit.addEventListener('click', () => {
    const reason = details.value.trim();
    if (reason === '') return void details.focus();
    const channelCode = typeof options.channelCode === 'string' && options.channelCode !== '' ? options.channelCode : undefined;
    send('submit-report', {
      type: form.kind,
      category: select.value || 'other',
      reason,
      ...(form.kind === 'user' ? { targetUserId: options.targetUserId } : {}),
      ...(channelCode ? { channelCode } : {}),
    });
    frame.close();
  });
  details.focus();
}
