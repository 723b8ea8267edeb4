// DM video calls: the engine class (exposed by the `dm-call` script) and the page's side of it.
export { DmCall } from './call-engine';
export { setUpDmCallPage, type DmCallClass, type DmCallPage, type DmCallPageDeps } from './call-page';
export type { BlurAssets } from './blur-pipe';
