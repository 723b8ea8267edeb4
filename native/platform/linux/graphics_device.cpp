#include "platform/graphics_device.h"

#include <filesystem>
#include <system_error>

namespace velmorin::platform {

bool graphics_device_present() {
    std::error_code error;
    // Kernel mode-setting drivers show their devices under /dev/dri; the proprietary NVIDIA driver
    // may show only its own nodes.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return std::filesystem::exists("/dev/nvidiactl", error);
}

}  // namespace velmorin::platform
