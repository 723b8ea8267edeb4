#pragma once
// Reading UTF-8 where the bytes come from outside: paths, key values.

#include <optional>
#include <string>
#include <string_view>

namespace velmorin {

// The bytes as UTF-8 text: each ill-formed sequence (its longest invalid prefix) becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The one Unicode scalar value that `text` holds, or none when it holds zero, two or more, or
// is not well-formed UTF-8.
std::optional<char32_t> single_scalar(std::string_view text);

}  // namespace velmorin
