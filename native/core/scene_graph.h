#pragma once
// Which scene graph draws the windows. A GL scene graph on a software rasteriser keeps a GL
// context and its buffers per window and costs several times the memory and CPU of the software
// scene graph, with the same pixels; on a GPU, GL serves better.

#include <string_view>

namespace velmorin {

enum class SceneGraph { Gpu, Software };

// `gl_renderer` is GL_RENDERER of a context on the display, empty when no context could be made.
SceneGraph scene_graph_for(std::string_view gl_renderer);

// Whether the environment already names a scene graph or graphics backend (QT_QUICK_BACKEND,
// QMLSCENE_DEVICE, QSG_RHI_BACKEND): then the shell leaves the choice to it.
bool scene_graph_named_by_environment(const char* (*getenv)(const char*));

// How the graphics start, decided before the application object exists, which loads the GL driver.
enum class GraphicsStart {
    AsEnvironmentSays,  // the environment names a scene graph or backend
    FollowGlRenderer,   // a graphics device: `scene_graph_for` the shared context's renderer
    SoftwareWithoutGl,  // no graphics device: GL could only be a CPU rasteriser, so it is never loaded
};

GraphicsStart graphics_start(bool named_by_environment, bool graphics_device_present);

}  // namespace velmorin
