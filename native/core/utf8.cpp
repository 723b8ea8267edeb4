#include "core/utf8.h"

namespace velmorin {
namespace {

struct Decoded {
    char32_t scalar;     // meaningful only when `valid`
    std::size_t length;  // bytes consumed: the sequence, or its longest invalid prefix (at least 1)
    bool valid;
};

// One scalar value at the start of `bytes`, by the well-formed byte sequences of the Unicode
// standard (no overlongs, no surrogates, nothing above U+10FFFF).
Decoded decode_one(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    char32_t scalar = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, scalar = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, scalar = lead & 0x0f;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, scalar = lead & 0x07;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return {0, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const bool in_range = i < bytes.size() && byte(i) >= (i == 1 ? low : 0x80) && byte(i) <= (i == 1 ? high : 0xbf);
        if (!in_range) return {0, i, false};
        scalar = (scalar << 6) | (byte(i) & 0x3f);
    }
    return {scalar, length, true};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const Decoded d = decode_one(bytes);
        text += d.valid ? bytes.substr(0, d.length) : std::string_view("\xef\xbf\xbd");
        bytes.remove_prefix(d.length);
    }
    return text;
}

std::optional<char32_t> single_scalar(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const Decoded d = decode_one(text);
    if (!d.valid || d.length != text.size()) return std::nullopt;
    return d.scalar;
}

}  // namespace velmorin
