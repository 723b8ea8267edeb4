/*
 * Seals an app bundle and checks such a seal. Signing and verifying share bundle_contents(), which
 * walks the folder and returns a digest per file and link with the seal kept apart, so both sides
 * see the bundle the same way. sign_bundle() signs the list built from that walk and stores it
 * with its signature at kSealPath. verify_bundle_signature() parses the stored text, checks the
 * key and the signature, and last compares the list with a fresh walk.
 */
#include "platform/code_signature.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "core/bundle_seal.h"
#include "core/os_error.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "platform/signing_key.h"
#include "platform/unique_fd.h"

namespace velmorin::platform {
namespace {

namespace fs = std::filesystem;

// The key the build signs with, written by the build into this header.
constexpr std::string_view kRunningSigningKey =
#include "signing_public_key.inc"
    ;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

Result<std::string> read_no_follow(const std::string& path) {
    // With O_NOFOLLOW the open fails when the last part of the path is a link.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return os_error(errno);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_error(errno);
        if (n == 0) return text;
        text.append(buffer, std::size_t(n));
    }
}

struct BundleContents {
    std::vector<SealedEntry> entries;  // every file and link but the seal
    std::optional<std::string> seal;   // the seal's text, when it is a file
};

// What the bundle holds, links not followed: the bundle itself must be a folder, not a link to
// one, and nothing is read through a link inside it.
Result<BundleContents> bundle_contents(const std::string& bundle) {
    struct stat root {};
    if (::lstat(bundle.c_str(), &root) != 0) return os_error(errno);
    if (!S_ISDIR(root.st_mode)) return make_error("the app is not a folder");
    BundleContents contents;
    std::error_code ec;
    fs::recursive_directory_iterator it(bundle, ec), end;
    if (ec) return os_error(ec.value());
    for (; it != end; it.increment(ec)) {
        if (ec) return os_error(ec.value());
        const fs::path& path = it->path();
        // Relative to the bundle, so /a/X.app/b/c is recorded as b/c and the list stays the same
        // wherever the bundle is moved.
        const std::string relative = path.lexically_relative(bundle).string();
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return os_error(errno);
        if (S_ISDIR(info.st_mode)) continue;
        // A link at the seal's path takes the branch below instead, which leaves the seal empty
        // and makes verification say the bundle is not signed.
        if (relative == kSealPath && S_ISREG(info.st_mode)) {
            VELMORIN_TRY(contents.seal, read_no_follow(path));
        } else if (S_ISLNK(info.st_mode)) {
            // The digest covers the text of the link's target, not the contents it leads to, so
            // repointing a link changes its entry.
            const fs::path target = fs::read_symlink(path, ec);
            if (ec) return os_error(ec.value());
            Sha256 hash;
            hash.update(target.native());
            contents.entries.push_back({relative, SealedKind::Link, Sha256::hex(hash.finish())});
        } else if (S_ISREG(info.st_mode)) {
            VELMORIN_TRY(auto digest, sha256_file(path));
            // The owner's execute bit alone decides: mode 0755 gives Executable, 0644 gives File.
            const auto kind = (info.st_mode & S_IXUSR) ? SealedKind::Executable : SealedKind::File;
            contents.entries.push_back({relative, kind, digest});
        } else {
            return make_error(quoted(relative) + " is neither a file, a folder nor a link");
        }
    }
    return contents;
}

}  // namespace

std::string running_signing_key() { return std::string(kRunningSigningKey); }

Result<void> sign_bundle(const std::string& bundle, const std::string& private_key_file) {
    std::ifstream key_file(private_key_file, std::ios::binary);
    if (!key_file) return make_error("cannot read the signing key " + private_key_file);
    const std::string private_pem{std::istreambuf_iterator<char>(key_file), {}};
    // The seal's key is derived from the private key, so the two cannot disagree.
    VELMORIN_TRY(auto key, public_key_of(private_pem));
    VELMORIN_TRY(auto contents, bundle_contents(bundle));
    VELMORIN_TRY(auto body, seal_body({key, std::move(contents.entries)}));
    VELMORIN_TRY(auto signature, sign_message(private_pem, body));
    const std::string seal = bundle + "/" + std::string(kSealPath);
    VELMORIN_TRY_VOID(create_dir_all(fs::path(seal).parent_path()));
    // Written beside and renamed over, so a reader never meets half a seal.
    const std::string partial = seal + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << signed_seal_text(body, signature);
        // Stream output is buffered, so a failed write may first show at the flush; a failed open
        // ends up here too.
        if (!file.flush()) return make_error("cannot write " + partial);
    }
    if (::rename(partial.c_str(), seal.c_str()) != 0) return os_error(errno);
    return {};
}

Result<void> verify_bundle_signature(const std::string& bundle, std::string_view public_key) {
    VELMORIN_TRY(auto contents, bundle_contents(bundle));
    if (!contents.seal) return make_error("it is not signed");
    VELMORIN_TRY(auto read, parse_seal(*contents.seal));
    VELMORIN_TRY_VOID(check_seal_key(read.seal, public_key));
    // Checked with the caller's key. The entries are compared after this, since until the
    // signature holds the list could have been written by anyone.
    if (!verify_message(public_key, read.body, read.signature)) return make_error("its signature is not valid");
    return check_seal_entries(read.seal, std::move(contents.entries));
}

}  // namespace velmorin::platform
