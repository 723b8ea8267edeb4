// The call's blur pipeline and its compositor, injected into a page of the client by the blur benchmark.
import { BlurCompositor, glRenderer, loadSegmenter, startBlurPipe } from '../../web/src/dmcall/blur-pipe';
import { isSoftwareGl } from '../../web/src/dmcall/blur-rules';

/** Whether the pipeline copies frames out rather than drawing them, as it decides on this page. */
const copiesFrames = (): boolean => isSoftwareGl(glRenderer());

Object.assign(window, { velmorinBench: { BlurCompositor, copiesFrames, loadSegmenter, startBlurPipe } });
