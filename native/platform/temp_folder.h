#pragma once
#include <string>

namespace velmorin::platform {

// The temporary folder: TMPDIR when set; else the per-user temporary folder the system reports
// (macOS has one; this machine reports none); else "/tmp". Not created here.
std::string temporary_folder();

}  // namespace velmorin::platform
