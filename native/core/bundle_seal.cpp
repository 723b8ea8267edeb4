#include "core/bundle_seal.h"

#include <algorithm>
#include <optional>

namespace velmorin {
namespace {

constexpr std::string_view kHeader = "velmorin-signature 1";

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

bool is_digest(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

void sort_by_path(std::vector<SealedEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

Result<std::string> seal_text(BundleSeal seal) {
    if (seal.identity.empty() || seal.identity.find('\n') != std::string::npos)
        return make_error("a signing identity is one line of text");
    sort_by_path(seal.entries);
    std::string text = std::string(kHeader) + "\nidentity " + seal.identity + "\n";
    for (const auto& entry : seal.entries) {
        if (entry.path.empty() || entry.path.find('\n') != std::string::npos)
            return make_error("cannot sign a path with a line break: " + quoted(entry.path));
        text += std::string(kind_word(entry.kind)) + " " + entry.digest + " " + entry.path + "\n";
    }
    return text;
}

Result<BundleSeal> parse_seal(std::string_view text) {
    const auto unreadable = [] { return Result<BundleSeal>(make_error("its signature cannot be read")); };
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) return unreadable();  // every line ends: a cut seal is no seal
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.size() < 2 || lines[0] != kHeader || !lines[1].starts_with("identity ")) return unreadable();
    BundleSeal seal;
    seal.identity = std::string(lines[1].substr(9));
    if (seal.identity.empty()) return unreadable();
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const auto first = line.find(' ');
        const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second == std::string_view::npos || second + 1 >= line.size()) return unreadable();
        const auto kind = kind_of(line.substr(0, first));
        const std::string_view digest = line.substr(first + 1, second - first - 1);
        if (!kind || !is_digest(digest)) return unreadable();
        seal.entries.push_back({std::string(line.substr(second + 1)), *kind, std::string(digest)});
    }
    return seal;
}

Result<void> check_seal(const BundleSeal& seal, std::string_view identity, std::vector<SealedEntry> found) {
    if (seal.identity != identity) return make_error("signed by " + quoted(seal.identity) + ", not by " + quoted(identity));
    std::vector<SealedEntry> sealed = seal.entries;
    sort_by_path(sealed);
    sort_by_path(found);
    auto s = sealed.begin();
    auto f = found.begin();
    while (s != sealed.end() || f != found.end()) {
        if (f == found.end() || (s != sealed.end() && s->path < f->path))
            return make_error(quoted(s->path) + " is missing");
        if (s == sealed.end() || f->path < s->path)
            return make_error(quoted(f->path) + " is not covered by the signature");
        if (*s != *f) return make_error(quoted(s->path) + " was changed");
        ++s;
        ++f;
    }
    return {};
}

}  // namespace velmorin
