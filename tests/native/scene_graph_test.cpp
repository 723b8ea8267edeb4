/*
 * Checks the choice between software and GPU drawing at start-up. One function judges the renderer
 * name that GL reports, another asks whether the environment already names a backend, and a third
 * turns that answer and the presence of a graphics device into the way to start.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/scene_graph.h"

namespace velmorin {
namespace {

TEST(SceneGraph, SoftwareOnACpuRasteriserOrWithoutGl) {
    // The AMD name contains LLVM as llvmpipe's does, so that word alone must not mean software. An
    // empty name counts as software.
    const std::pair<const char*, SceneGraph> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", SceneGraph::Software},
        {"softpipe", SceneGraph::Software},
        {"Software Rasterizer", SceneGraph::Software},
        {"Mesa Offscreen SWRast", SceneGraph::Software},
        {"Google SwiftShader", SceneGraph::Software},
        {"", SceneGraph::Software},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", SceneGraph::Gpu},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", SceneGraph::Gpu},
        {"NVIDIA GeForce GTX 1080/PCIe/SSE2", SceneGraph::Gpu},
    };
    for (const auto& [renderer, expected] : cases) EXPECT_EQ(scene_graph_for(renderer), expected) << renderer;
}

// Kept outside the test because a plain function pointer cannot capture it; the returned pointers
// stay good only until the map is next assigned.
std::map<std::string, std::string> environment;
const char* fake_getenv(const char* name) {
    auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
}

TEST(SceneGraph, AnEnvironmentThatNamesABackendDecides) {
    // A variable that is set but empty decides nothing, just like an absent one.
    const std::pair<std::map<std::string, std::string>, bool> cases[] = {
        {{}, false},
        {{{"QT_QUICK_BACKEND", "software"}}, true},
        {{{"QSG_RHI_BACKEND", "opengl"}}, true},
        {{{"QMLSCENE_DEVICE", "softwarecontext"}}, true},
        {{{"QT_QUICK_BACKEND", ""}}, false},
        {{{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}}, false},
    };
    for (const auto& [env, expected] : cases) {
        environment = env;
        EXPECT_EQ(scene_graph_named_by_environment(fake_getenv), expected);
    }
}

TEST(SceneGraph, GlIsLoadedOnlyWithAGraphicsDeviceUnlessTheEnvironmentDecides) {
    // Once the environment decides, the second argument makes no difference.
    EXPECT_EQ(graphics_start(true, false), GraphicsStart::AsEnvironmentSays);
    EXPECT_EQ(graphics_start(true, true), GraphicsStart::AsEnvironmentSays);
    EXPECT_EQ(graphics_start(false, true), GraphicsStart::FollowGlRenderer);
    EXPECT_EQ(graphics_start(false, false), GraphicsStart::SoftwareWithoutGl);
}

}  // namespace
}  // namespace velmorin
