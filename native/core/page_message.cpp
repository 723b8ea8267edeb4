/*
 * Two cheap checks that return an error text or an empty success. The depth check follows only
 * strings, escapes and a bracket count, so brackets inside strings do not count.
 */
#include "core/page_message.h"

#include <string>

namespace velmorin {

Result<void> check_page_text_size(std::size_t chars) {
    if (chars > kPageTextMaxChars)
        return make_error("the message is too large: " + std::to_string(chars) + " characters, at most " +
                          std::to_string(kPageTextMaxChars));
    return {};
}

Result<void> check_page_json_depth(std::string_view json) {
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    for (char c : json) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Counts before comparing: the 64th open bracket passes and the 65th is refused.
            if (++depth > kPageJsonMaxDepth)
                return make_error("the message nests deeper than " + std::to_string(kPageJsonMaxDepth) + " levels");
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return {};
}

}  // namespace velmorin
