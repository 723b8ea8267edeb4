#pragma once
// Disk images on this machine, for the hdiutil stand-in. An image is a header and a tar archive
// of the volume's contents:
//
//   offset  0   8 bytes   "VLMNDMG1"
//   offset  8   8 bytes   the archive's length in bytes, unsigned, big-endian
//   offset 16  32 bytes   SHA-256 of the archive
//   offset 48             the archive (POSIX pax)
//
// Attaching unpacks the archive into the mount point, which is then the "volume"; detaching
// empties it again. A marker file in the volume tells a mount point from any other folder, so a
// detach never empties a folder that no attach filled.

#include <string>

#include "core/result.h"

namespace velmorin::disk_image {

inline constexpr const char* kVolumeMarker = ".velmorin-volume";

// Makes an image whose volume holds the folder's contents; an app bundle (a folder named with
// the extension "app") is put in the volume whole, under its own name. Replaces `image`.
Result<void> create(const std::string& source_folder, const std::string& image);

// Unpacks the image into the mount point, which must be empty or missing. Unless `verify` is
// false, the archive's length and checksum are checked first, and nothing is unpacked from an
// image that fails. The archive's names may not leave the volume. Works inside the mount point,
// so the process's working folder changes while it runs: one attach at a time per process.
Result<void> attach(const std::string& image, const std::string& mount_point, bool verify);

// Empties a mount point that attach filled; the folder itself stays.
Result<void> detach(const std::string& mount_point);

}  // namespace velmorin::disk_image
