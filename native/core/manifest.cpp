/*
 * Looks up a window definition by label with a linear scan; the pointer leads into the manifest's
 * own vector, so it must not outlive the manifest.
 */
#include "core/manifest.h"

#include <algorithm>

namespace velmorin {

const WindowDefinition* find_window_definition(const AppManifest& manifest, std::string_view label) {
    auto it = std::find_if(manifest.windows.begin(), manifest.windows.end(),
                           [&](const WindowDefinition& w) { return w.label == label; });
    return it == manifest.windows.end() ? nullptr : &*it;
}

}  // namespace velmorin
