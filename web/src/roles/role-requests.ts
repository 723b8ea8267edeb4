// What the role views need of the window: acknowledged requests (each waited for 8 s), the in-page
// dialog and notices.
import type { AckAnswerOf, AckEvent, ClientEvents } from '../net/socket-events';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';

export interface RoleViewDeps {
  doc: Document;
  emitAck<E extends AckEvent>(event: E, payload: ClientEvents[E]): Promise<AckAnswerOf<E>>;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  notice(message: string, kind: NoticeKind): void;
}
