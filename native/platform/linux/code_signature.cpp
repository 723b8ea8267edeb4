#include "platform/code_signature.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/bundle_seal.h"
#include "core/os_error.h"
#include "platform/files.h"
#include "platform/sha256.h"

namespace velmorin::platform {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Every file and link in the bundle but the seal, links not followed.
Result<std::vector<SealedEntry>> bundle_contents(const std::string& bundle) {
    std::vector<SealedEntry> entries;
    std::error_code ec;
    fs::recursive_directory_iterator it(bundle, ec), end;
    if (ec) return os_error(ec.value());
    for (; it != end; it.increment(ec)) {
        if (ec) return os_error(ec.value());
        const fs::path& path = it->path();
        const std::string relative = path.lexically_relative(bundle).string();
        if (relative == kSealPath) continue;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return os_error(errno);
        if (S_ISDIR(info.st_mode)) continue;
        if (S_ISLNK(info.st_mode)) {
            const fs::path target = fs::read_symlink(path, ec);
            if (ec) return os_error(ec.value());
            Sha256 hash;
            hash.update(target.native());
            entries.push_back({relative, SealedKind::Link, Sha256::hex(hash.finish())});
        } else if (S_ISREG(info.st_mode)) {
            VELMORIN_TRY(auto digest, sha256_file(path));
            const auto kind = (info.st_mode & S_IXUSR) ? SealedKind::Executable : SealedKind::File;
            entries.push_back({relative, kind, digest});
        } else {
            return make_error(quoted(relative) + " is neither a file, a folder nor a link");
        }
    }
    return entries;
}

}  // namespace

Result<std::string> running_signing_identity() {
    const std::string identity = VELMORIN_SIGNING_IDENTITY;
    if (identity.empty()) return make_error("this build is not signed");
    return identity;
}

Result<void> sign_bundle(const std::string& bundle, const std::string& identity) {
    VELMORIN_TRY(auto contents, bundle_contents(bundle));
    VELMORIN_TRY(auto text, seal_text({identity, std::move(contents)}));
    const std::string seal = bundle + "/" + std::string(kSealPath);
    VELMORIN_TRY_VOID(create_dir_all(fs::path(seal).parent_path()));
    // Written beside and renamed over, so a reader never meets half a seal.
    const std::string partial = seal + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush()) return make_error("cannot write " + partial);
    }
    if (::rename(partial.c_str(), seal.c_str()) != 0) return os_error(errno);
    return {};
}

Result<void> verify_bundle_signature(const std::string& bundle, const std::string& identity) {
    const std::string seal_path = bundle + "/" + std::string(kSealPath);
    std::ifstream file(seal_path, std::ios::binary);
    if (!file) return make_error("it is not signed");
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    VELMORIN_TRY(auto seal, parse_seal(text));
    VELMORIN_TRY(auto contents, bundle_contents(bundle));
    return check_seal(seal, identity, std::move(contents));
}

}  // namespace velmorin::platform
