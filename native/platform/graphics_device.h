#pragma once

namespace velmorin::platform {

// Whether the machine has a graphics device a GL driver could draw on. Without one, GL is a CPU
// rasteriser that the windows never use, and loading it only delays the start.
bool graphics_device_present();

}  // namespace velmorin::platform
