#pragma once
// What "signed" means for an app bundle on this machine, which has no code signing of its own: a
// seal in the bundle holds a digest of every file and link the bundle had when it was signed,
// names the signer's public key, and ends with the signer's Ed25519 signature of all that. An
// update is installed only when its seal is signed with the key built into the running app and
// still matches what the bundle holds. The signing itself is the platform's (OpenSSL); this is
// the seal's text and the comparison of its entries.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace velmorin {

// Where the seal lies, relative to the bundle. It covers everything but itself.
inline constexpr std::string_view kSealPath = "Contents/_CodeSignature/velmorin-signature";

enum class SealedKind { File, Executable, Link };

// One file or link of a bundle: its path relative to the bundle, and the SHA-256 (lower-case hex)
// of its bytes, or of its target's text for a link.
struct SealedEntry {
    std::string path;
    SealedKind kind = SealedKind::File;
    std::string digest;
    bool operator==(const SealedEntry&) const = default;
};

struct BundleSeal {
    std::string key;  // the signer's public key, lower-case hex
    std::vector<SealedEntry> entries;
    bool operator==(const BundleSeal&) const = default;
};

// The signed part of the seal: a header line, "key <key>", then one line per entry sorted by
// path, "<file|exec|link> <digest> <path>". Fails for a key or path that would break a line.
Result<std::string> seal_body(BundleSeal seal);

// The whole seal: the body, then "signature <signature, lower-case hex>".
std::string signed_seal_text(std::string_view body, std::string_view signature_hex);

// A seal as read: what it says, the exact bytes that were signed, and the signature (hex).
struct ReadSeal {
    BundleSeal seal;
    std::string body;
    std::string signature;
};

// Reads a seal's text; fails when it is not one.
Result<ReadSeal> parse_seal(std::string_view text);

// Whether the seal names `key`, the running app's; the error says whose it is.
Result<void> check_seal_key(const BundleSeal& seal, std::string_view key);

// Whether the seal's entries are exactly those `found` in the bundle now; the error says what
// differs first.
Result<void> check_seal_entries(const BundleSeal& seal, std::vector<SealedEntry> found);

// Lower-case hex of bytes, and back (none for text that is not even-length lower-case hex).
std::string to_hex(std::string_view bytes);
std::optional<std::string> from_hex(std::string_view hex);

}  // namespace velmorin
