#include "core/scene_graph.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmorin {

SceneGraph scene_graph_for(std::string_view gl_renderer) {
    if (gl_renderer.empty()) return SceneGraph::Software;
    std::string lower(gl_renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Mesa's rasterisers and the names other drivers give a CPU fallback.
    constexpr std::string_view software[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe", "swiftshader"};
    for (std::string_view name : software)
        if (lower.find(name) != std::string::npos) return SceneGraph::Software;
    return SceneGraph::Gpu;
}

bool scene_graph_named_by_environment(const char* (*getenv)(const char*)) {
    for (const char* name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"}) {
        const char* value = getenv(name);
        if (value && *value) return true;
    }
    return false;
}

GraphicsStart graphics_start(bool named_by_environment, bool graphics_device_present) {
    if (named_by_environment) return GraphicsStart::AsEnvironmentSays;
    return graphics_device_present ? GraphicsStart::FollowGlRenderer : GraphicsStart::SoftwareWithoutGl;
}

}  // namespace velmorin
