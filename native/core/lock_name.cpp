#include "core/lock_name.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velmorin {

std::string full_lowercase(std::string_view utf8) {
    // The root locale: a Turkish or Lithuanian user locale must not change which file a name locks.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
    std::string lower;
    text.toLower(icu::Locale::getRoot()).toUTF8String(lower);
    return lower;
}

std::string lock_name(std::string_view username) {
    std::string name;
    for (char c : full_lowercase(username)) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (keep) name += c;
    }
    return name;
}

}  // namespace velmorin
