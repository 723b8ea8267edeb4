#pragma once
#include <string_view>

namespace velmorin {

// The product's bundle identifier. The application-data folder is named after it and the
// keychain items carry it as their service; both must be the same on every launch.
inline constexpr std::string_view kBundleIdentifier = "com.velmorin.native";

}  // namespace velmorin
