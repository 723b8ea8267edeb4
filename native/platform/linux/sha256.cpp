/*
 * Computes SHA-256 digests with OpenSSL, either piece by piece or over a whole file. The
 * constructor starts the digest, updates feed it in order, and finish closes it; sha256_file
 * follows that same path and returns the result as hex text.
 */
#include "platform/sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/bundle_seal.h"
#include "core/os_error.h"
#include "platform/fatal.h"
#include "platform/unique_fd.h"

namespace velmorin::platform {

struct Sha256::Context {
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    // Freed along with the Context, so the destructor needs no code of its own.
    std::unique_ptr<EVP_MD_CTX, Free> evp{EVP_MD_CTX_new()};
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    // Only memory exhaustion makes these fail.
    if (!context_->evp || EVP_DigestInit_ex(context_->evp.get(), EVP_sha256(), nullptr) != 1)
        fatal("cannot start a SHA-256 digest");
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) { EVP_DigestUpdate(context_->evp.get(), bytes.data(), bytes.size()); }

// Finalizing ends the OpenSSL digest, so call this once, after the last update.
Sha256::Digest Sha256::finish() {
    Digest digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_->evp.get(), digest.data(), &size);
    return digest;
}

std::string Sha256::hex(const Digest& digest) {
    return to_hex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

Result<std::string> sha256_file(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; links in
    // earlier components are still followed.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return os_error(errno);
    Sha256 hash;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_error(errno);
        if (n == 0) break;
        // Only the bytes read are hashed, and how they are split does not change the digest:
        // 100000 bytes may arrive as 65536 and then 34464.
        hash.update(std::string_view(buffer, std::size_t(n)));
    }
    return Sha256::hex(hash.finish());
}

}  // namespace velmorin::platform
