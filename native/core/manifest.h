#pragma once
// The application manifest: the program's configuration, built once at start-up and immutable.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/access.h"
#include "core/documents.h"

namespace velmorin {

struct ProductIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

struct PackageInfo {
    std::string name;
    std::string description;
    std::vector<std::string> authors;
    std::string frontend_folder;
    std::vector<std::string> bundle_icons;
};

enum class Theme { Light, Dark };

// A window as the configuration defines it; sizes are logical pixels.
struct WindowDefinition {
    std::string label;
    bool create = true;
    std::string url;
    bool center = false;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    bool resizable = true;
    bool maximizable = true;
    std::string title;
    bool transparent = false;
    bool visible = true;
    bool decorations = true;
    std::optional<Theme> theme;
    bool shadow = true;
    bool background_throttling = true;
    // Set only by windows that pages create.
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool focus = true;
};

inline constexpr std::size_t kIconSide = 32;
using RgbaIcon = std::array<std::uint8_t, kIconSide * kIconSide * 4>;

struct AppManifest {
    ProductIdentity identity;
    PackageInfo package;
    std::vector<WindowDefinition> windows;  // manifest order
    AccessTable access;
    DocumentTable documents;
    std::vector<std::string> script_digests;  // one per script document
    RgbaIcon default_icon{};
};

// Builds the manifest around the given documents. Same result on every launch.
AppManifest create_app_context(DocumentTable documents);

// The first definition labelled exactly `label`, or null.
const WindowDefinition* find_window_definition(const AppManifest& manifest, std::string_view label);

}  // namespace velmorin
