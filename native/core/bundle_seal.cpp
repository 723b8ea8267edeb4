/*
 * Writes a bundle's seal as text, reads it back, and compares what it lists with what a bundle
 * holds. seal_body yields the text to sign and signed_seal_text appends the signature line;
 * parse_seal takes the result apart and hands back those same signed bytes as its body. No
 * cryptography happens here: the signature over that body has to be verified by the caller, and
 * the two checks only compare strings and lists.
 */
#include "core/bundle_seal.h"

#include <algorithm>
#include <optional>

namespace velmorin {
namespace {

constexpr std::string_view kHeader = "velmorin-signature 2";
constexpr std::string_view kKeyPrefix = "key ";
constexpr std::string_view kSignaturePrefix = "signature ";

// The one spelling of each kind, for writing and, through kind_of, for reading. A new kind needs a
// case here and a place in kind_of's list.
std::string_view kind_word(SealedKind kind) {
    switch (kind) {
    case SealedKind::File: return "file";
    case SealedKind::Executable: return "exec";
    case SealedKind::Link: return "link";
    }
    return "file";
}

std::optional<SealedKind> kind_of(std::string_view word) {
    for (SealedKind kind : {SealedKind::File, SealedKind::Executable, SealedKind::Link})
        if (kind_word(kind) == word) return kind;
    return std::nullopt;
}

// Upper-case digits, odd lengths and the empty string all fail.
bool is_hex(std::string_view text) {
    return !text.empty() && text.size() % 2 == 0 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool is_digest(std::string_view text) { return text.size() == 64 && is_hex(text); }

void sort_by_path(std::vector<SealedEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A key as the messages show it: its first eight bytes.
std::string short_key(std::string_view key) { return std::string(key.substr(0, 16)); }

}  // namespace

Result<std::string> seal_body(BundleSeal seal) {
    if (!is_hex(seal.key)) return make_error("a signing key is written in lower-case hex");
    sort_by_path(seal.entries);
    std::string text = std::string(kHeader) + "\n" + std::string(kKeyPrefix) + seal.key + "\n";
    for (const auto& entry : seal.entries) {
        // An empty path is refused as well, since parse_seal needs at least one character after
        // the second space.
        if (entry.path.empty() || entry.path.find('\n') != std::string::npos)
            return make_error("cannot sign a path with a line break: " + quoted(entry.path));
        text += std::string(kind_word(entry.kind)) + " " + entry.digest + " " + entry.path + "\n";
    }
    return text;
}

std::string signed_seal_text(std::string_view body, std::string_view signature_hex) {
    return std::string(body) + std::string(kSignaturePrefix) + std::string(signature_hex) + "\n";
}

Result<ReadSeal> parse_seal(std::string_view text) {
    const auto unreadable = [] { return Result<ReadSeal>(make_error("its signature cannot be read")); };
    std::vector<std::string_view> lines;
    const std::string_view whole = text;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) return unreadable();  // every line ends: a cut seal is no seal
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.size() < 3 || lines[0] != kHeader || !lines[1].starts_with(kKeyPrefix) ||
        !lines.back().starts_with(kSignaturePrefix))
        return unreadable();
    ReadSeal read;
    read.seal.key = std::string(lines[1].substr(kKeyPrefix.size()));
    read.signature = std::string(lines.back().substr(kSignaturePrefix.size()));
    if (!is_hex(read.seal.key) || !is_hex(read.signature)) return unreadable();
    // Runs from after the key to before the signature; a seal of just three lines has no entries.
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const auto first = line.find(' ');
        // Only the first two spaces split a line, so a path may hold spaces: "file", 64 digits and
        // "My App.txt" put them at 4 and 69, and the path starts at 70. The npos test keeps first
        // + 1 from wrapping round to 0.
        const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second == std::string_view::npos || second + 1 >= line.size()) return unreadable();
        const auto kind = kind_of(line.substr(0, first));
        const std::string_view digest = line.substr(first + 1, second - first - 1);
        if (!kind || !is_digest(digest)) return unreadable();
        read.seal.entries.push_back({std::string(line.substr(second + 1)), *kind, std::string(digest)});
    }
    // Cuts the last line and its line break: "signature " plus 128 digits is 138 characters, so
    // 139 go. The rest is copied as received, not rebuilt, because the signature covers those
    // exact bytes.
    read.body = std::string(whole.substr(0, whole.size() - lines.back().size() - 1));
    return read;
}

Result<void> check_seal_key(const BundleSeal& seal, std::string_view key) {
    if (seal.key == key) return {};
    return make_error("signed with the key " + short_key(seal.key) + "\u2026, not with this app's key " + short_key(key) +
                      "\u2026");
}

Result<void> check_seal_entries(const BundleSeal& seal, std::vector<SealedEntry> found) {
    std::vector<SealedEntry> sealed = seal.entries;
    sort_by_path(sealed);
    sort_by_path(found);
    auto s = sealed.begin();
    auto f = found.begin();
    // Walks both sorted lists in step; the smaller path is the one the other list lacks. Sealed a,
    // c against found a, b, c stops at b.
    while (s != sealed.end() || f != found.end()) {
        if (f == found.end() || (s != sealed.end() && s->path < f->path))
            return make_error(quoted(s->path) + " is missing");
        if (s == sealed.end() || f->path < s->path)
            return make_error(quoted(f->path) + " is not covered by the signature");
        // The paths are equal here, so a difference lies in the kind or the digest.
        if (*s != *f) return make_error(quoted(s->path) + " was changed");
        ++s;
        ++f;
    }
    return {};
}

std::string to_hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

std::optional<std::string> from_hex(std::string_view hex) {
    if (!is_hex(hex)) return std::nullopt;
    // Relies on is_hex having let through only 0-9 and a-f; "a7" gives 10 * 16 + 7 = 167.
    const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) bytes += char(value(hex[i]) * 16 + value(hex[i + 1]));
    return bytes;
}

}  // namespace velmorin
