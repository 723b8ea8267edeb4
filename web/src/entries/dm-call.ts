// DM call engine. The window global is what the application script looks for.
import { DmCall } from '../dmcall/dmcall';

window.DmCall = DmCall;
