/*
 * Backs InstallSystem with Linux system calls and this platform's process, signature and file
 * helpers. SystemInstall holds no state, so nothing needs to be set up before a method is called.
 * Listing a folder and testing a path do not follow a link in the last part, so links are judged
 * as themselves.
 */
#include "platform/install_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/os_error.h"
#include "platform/code_signature.h"
#include "platform/files.h"
#include "platform/process.h"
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

    Result<void> write_probe(const std::string& path) override {
        // Tests for write access by making the file and taking it away again. A file already at
        // this path would be emptied and removed, so the name must be an unused one.
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!fd) return os_error(errno);
        ::unlink(path.c_str());
        return {};
    }

    Result<void> create_dir(const std::string& path) override {
        // Fails when the path exists or its parent is missing; the new folder is open to its owner
        // alone.
        if (::mkdir(path.c_str(), 0700) != 0) return os_error(errno);
        return {};
    }

    Result<std::vector<std::optional<DirEntry>>> list_dir(const std::string& path) override {
        UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder) return os_error(errno);
        // fdopendir takes over the descriptor when it succeeds, so it is released after that
        // check: doing so earlier would leak it on failure, and not at all would close it twice.
        std::unique_ptr<DIR, DirCloser> dir(::fdopendir(folder.get()));
        if (!dir) return os_error(errno);
        (void)folder.release();  // the listing owns it now
        std::vector<std::optional<DirEntry>> entries;
        for (;;) {
            // readdir returns null both at the end and on an error, and errno, cleared first,
            // tells the two apart.
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                if (errno != 0) entries.push_back(std::nullopt);  // an entry that could not be read ends the listing
                break;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat info {};
            // An entry that cannot be examined, such as one deleted meanwhile, is listed as empty
            // and the listing goes on.
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                entries.push_back(std::nullopt);
                continue;
            }
            entries.push_back(DirEntry{std::string(name), S_ISDIR(info.st_mode)});
        }
        return entries;
    }

    bool path_exists(const std::string& path) override {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }

    Result<void> remove_tree(const std::string& path) override {
        std::error_code ec;
        // A missing path is no error here, and links are removed without touching their targets.
        std::filesystem::remove_all(path, ec);
        if (ec) return os_error(ec.value());
        return {};
    }

    void remove_empty_dir(const std::string& path) override { ::rmdir(path.c_str()); }

    Result<void> exchange(const std::string& a, const std::string& b) override {
        // Swaps the two paths in one step; both must exist.
        return rename_with(a, b, RENAME_EXCHANGE);
    }

    Result<void> rename_new(const std::string& from, const std::string& to) override {
        // Fails when the target exists instead of replacing it.
        return rename_with(from, to, RENAME_NOREPLACE);
    }

    Result<ToolOutcome> run_and_wait(const LaunchCommand& command) override { return platform::run_and_wait(command); }

    Result<void> verify_signature(const std::string& bundle) override {
        return verify_bundle_signature(bundle, running_signing_key());
    }
};

}  // namespace

std::unique_ptr<InstallSystem> make_install_system() { return std::make_unique<SystemInstall>(); }

}  // namespace velmorin::platform
