// DM video calls: the page's call engine (from the `dm-call` script's global), bound to this
// window's socket, bus and DM windows.
import { setUpDmCallPage, type BlurAssets, type DmCallClass } from '../../dmcall/dmcall';
import { shell } from '../../shell/bridge';
import type { FeatureContext } from './context';

/** The blur library and model, served from the app's own pages. */
const BLUR_ASSETS: BlurAssets = { module: new URL('vision/vision_bundle.mjs', document.baseURI).href, wasm: new URL('vision/wasm', document.baseURI).href, model: new URL('vision/selfie_segmentation.tflite', document.baseURI).href };

export function wireDmCall(ctx: FeatureContext): void {
  const { state } = ctx;
  const page = setUpDmCallPage({
    doc: ctx.doc,
    clock: ctx.clock,
    state,
    events: ctx.events,
    bus: ctx.bus,
    bridge: shell,
    token: () => ctx.store.token(),
    socket: ctx.socket,
    openCallWindow: (code, call) => ctx.popouts.openDmCallWindow(code, call),
    bringForward: () => ctx.chrome.bringForward(),
    notice: ctx.notice,
    dialog: ctx.dialog,
    blurAssets: BLUR_ASSETS,
  }, (window.DmCall as DmCallClass | undefined) ?? null);
  ctx.teardown.add(page.dispose);
}
