// What the role views need of the window: acknowledged requests (each waited for 8 s), the in-page
// dialog and notices.
import type { SocketPort } from '../net/socket-port';
import type { NativeDialogOptions } from '../ui/native-dialog';
import type { NoticeKind } from '../ui/notices';

export interface RoleViewDeps {
  doc: Document;
  socket: Pick<SocketPort, 'request'>;
  dialog(options: NativeDialogOptions): Promise<string | true | null>;
  notice(message: string, kind: NoticeKind): void;
}
