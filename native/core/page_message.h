#pragma once
// Limits on what a page sends through the bridge, checked before the text is copied or parsed:
// a page is not trusted to send text of a sane size or JSON of a sane depth.

#include <cstddef>
#include <string_view>

#include "core/result.h"

namespace velmorin {

// Any one text a page sends (a command's arguments, an event's payload, a dialog's message).
inline constexpr std::size_t kPageTextMaxChars = 4 * 1024 * 1024;
// Nesting of arrays and objects in a page's JSON; the app's own messages stay far below it.
inline constexpr std::size_t kPageJsonMaxDepth = 64;

// Refuses a text of more than kPageTextMaxChars characters.
Result<void> check_page_text_size(std::size_t chars);

// Refuses JSON text whose arrays and objects nest deeper than kPageJsonMaxDepth, in one pass over
// the text without parsing it. Malformed text is left to the parser.
Result<void> check_page_json_depth(std::string_view json);

}  // namespace velmorin
