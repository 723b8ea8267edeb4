#pragma once
#include <string>
#include <string_view>

#include "core/result.h"

namespace velmorin::platform {

// The temporary folder: TMPDIR when set; else the per-user temporary folder the system reports
// (macOS has one; this machine reports none); else "/tmp". Not created here.
std::string temporary_folder();

// A folder that only this user may enter (mode 0700), made new under an unguessable name
// `<prefix>XXXXXX` in `parent`, and removed with everything in it when dropped. What is made in
// it cannot be prepared or redirected by anyone else, as a shared temporary folder can.
class PrivateFolder {
public:
    static Result<PrivateFolder> create(const std::string& parent, std::string_view prefix);
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    PrivateFolder(const PrivateFolder&) = delete;
    ~PrivateFolder();

    const std::string& path() const { return path_; }

private:
    explicit PrivateFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace velmorin::platform
