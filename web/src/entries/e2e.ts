// End-to-end encryption of direct messages. The window global is what the application script looks for.
import { ZarnChatE2E } from '../e2e/client';

window.ZarnChatE2E = ZarnChatE2E;
