#pragma once
// What "signed" means for an app bundle on this machine, which has no code signing of its own: a
// seal in the bundle names the signing identity and holds a digest of every file and link the
// bundle had when it was signed. An update is installed only when its seal names the running
// app's identity and still matches what the bundle holds.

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
    std::string identity;
    std::vector<SealedEntry> entries;
    bool operator==(const BundleSeal&) const = default;
};

// The seal's text: a header line, "identity <identity>", then one line per entry sorted by path,
// "<file|exec|link> <digest> <path>". Fails for an identity or path that would break a line.
Result<std::string> seal_text(BundleSeal seal);

// Reads a seal's text; fails when it is not one.
Result<BundleSeal> parse_seal(std::string_view text);

// Whether the seal names `identity` and its entries are exactly those `found` in the bundle now;
// the error says what differs first.
Result<void> check_seal(const BundleSeal& seal, std::string_view identity, std::vector<SealedEntry> found);

}  // namespace velmorin
