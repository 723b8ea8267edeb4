#pragma once
// SHA-256 over bytes that come in pieces, so a file of any size is hashed in a fixed buffer.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace velmorin::platform {

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The digest of everything given so far; the hash is spent after this.
    Digest finish();

    static std::string hex(const Digest& digest);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The lower-case hex SHA-256 of the file's bytes, or the system error text.
Result<std::string> sha256_file(const std::string& path);

}  // namespace velmorin::platform
