// The call's blur pipeline and its compositor, injected into a page of the client by the blur benchmark.
import { BlurCompositor, loadSegmenter, startBlurPipe } from '../../web/src/dmcall/blur-pipe';

Object.assign(window, { velmorinBench: { BlurCompositor, loadSegmenter, startBlurPipe } });
