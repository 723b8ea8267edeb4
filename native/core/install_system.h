#pragma once
// What installing an update needs of the system: files, the disk-image and copy tools, and the
// code-signature check. The platform implements it; tests use a recording fake.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bundle.h"
#include "core/result.h"

namespace velmorin {

// How a tool that ran to its end ended.
struct ToolOutcome {
    bool succeeded = false;    // ended normally with exit code 0
    std::string error_output;  // every byte it wrote to its standard error
};

// One entry of a folder listing, its type read without following a link.
struct DirEntry {
    std::string name;
    bool is_directory = false;  // a folder itself, not a link to one
    bool operator==(const DirEntry&) const = default;
};

class InstallSystem {
public:
    virtual ~InstallSystem() = default;

    // The running executable's path as the system reports it, not resolved further.
    virtual Result<std::string> executable_path() = 0;
    virtual std::int64_t process_id() = 0;

    // Creates the file (write-only, created or truncated, 0666 less the mask), removes it by name
    // and closes it. Fails with the system's error (kind Denied for no permission or a read-only
    // disk) when it cannot be created.
    virtual Result<void> write_probe(const std::string& path) = 0;
    // Creates the folder (mode 0700) where nothing is, not even a link; fails with the system's
    // error otherwise.
    virtual Result<void> create_dir(const std::string& path) = 0;
    // The folder's entries in the order the file system returns them; none for one that cannot
    // be read.
    virtual Result<std::vector<std::optional<DirEntry>>> list_dir(const std::string& path) = 0;
    // Whether anything is at the path, a link included (it is not followed).
    virtual bool path_exists(const std::string& path) = 0;
    // Removes the folder and everything in it; a link at the path is removed itself.
    virtual Result<void> remove_tree(const std::string& path) = 0;
    // Removes the folder if it is empty; the outcome is not looked at.
    virtual void remove_empty_dir(const std::string& path) = 0;
    // Trades the entries at two existing paths in one step, so each path always holds one of them.
    virtual Result<void> exchange(const std::string& a, const std::string& b) = 0;
    // Moves `from` to `to`, where nothing may be.
    virtual Result<void> rename_new(const std::string& from, const std::string& to) = 0;

    // Runs the tool with standard input from the null device, reads its output to the end and
    // waits for it; fails with the system error text when it cannot be started. The launch tool
    // returns once the app has started, or fails when it could not.
    virtual Result<ToolOutcome> run_and_wait(const LaunchCommand& command) = 0;

    // Whether the bundle, a folder and not a link, is signed with the running app's key and holds
    // exactly what was signed, links not followed; the error says what is wrong.
    virtual Result<void> verify_signature(const std::string& bundle) = 0;
};

}  // namespace velmorin
