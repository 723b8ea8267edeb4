#include "platform/install_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/os_error.h"
#include "platform/code_signature.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/temp_folder.h"
#include "platform/tool_runner.h"
#include "platform/unique_fd.h"

namespace velmorin::platform {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

Result<void> rename_with(const std::string& from, const std::string& to, unsigned int flags) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) != 0) return os_error(errno);
    return {};
}

class SystemInstall final : public InstallSystem {
public:
    Result<std::string> executable_path() override { return platform::executable_path(); }
    std::int64_t process_id() override { return ::getpid(); }
    std::string temporary_folder() override { return platform::temporary_folder(); }

    Result<void> write_probe(const std::string& path) override {
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!fd) return os_error(errno);
        ::unlink(path.c_str());
        return {};
    }

    void create_dir_all(const std::string& path) override { (void)platform::create_dir_all(path); }

    Result<std::vector<std::optional<std::string>>> list_dir(const std::string& path) override {
        std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
        if (!dir) return os_error(errno);
        std::vector<std::optional<std::string>> entries;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                if (errno != 0) entries.push_back(std::nullopt);  // an entry that could not be read ends the listing
                break;
            }
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") entries.emplace_back(name);
        }
        return entries;
    }

    bool path_exists(const std::string& path) override { return platform::path_exists(path); }

    Result<void> remove_tree(const std::string& path) override {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        if (ec) return os_error(ec.value());
        return {};
    }

    void remove_empty_dir(const std::string& path) override { ::rmdir(path.c_str()); }

    Result<void> exchange(const std::string& a, const std::string& b) override {
        return rename_with(a, b, RENAME_EXCHANGE);
    }

    Result<void> rename_new(const std::string& from, const std::string& to) override {
        return rename_with(from, to, RENAME_NOREPLACE);
    }

    Result<ToolOutcome> run_and_wait(const LaunchCommand& command) override { return platform::run_and_wait(command); }

    Result<void> start(const LaunchCommand& command) override { return start_alone(command); }

    Result<std::string> signing_identity() override { return running_signing_identity(); }

    Result<void> verify_signature(const std::string& bundle, const std::string& identity) override {
        return verify_bundle_signature(bundle, identity);
    }
};

}  // namespace

std::unique_ptr<InstallSystem> make_install_system() { return std::make_unique<SystemInstall>(); }

}  // namespace velmorin::platform
