#pragma once
// Reads a command's named arguments from its JSON object, with no coercion, and words the errors
// the way pages see them: "invalid args `{key}` for command `{command}`: {reason}".

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace velmorin {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;
using CommandArgs = std::variant<Json, Bytes>;

class ArgReader {
public:
    ArgReader(std::string_view command, const CommandArgs& args) : command_(command), args_(args) {}

    // A JSON string, and nothing else.
    Result<std::string> string(std::string_view key) const;
    // true or false, and nothing else.
    Result<bool> boolean(std::string_view key) const;
    // The value under `key`, for readers of structured arguments; absent keys and byte bodies fail.
    Result<const Json*> value(std::string_view key) const;

    // The whole error text for `key` with the given reason.
    std::string error(std::string_view key, std::string_view reason) const;

private:
    std::string_view command_;
    const CommandArgs& args_;
};

// A page's JSON arguments as sent. Malformed text reads as no arguments. A string holding a lone
// UTF-16 surrogate (which JSON.stringify writes as a \uXXXX escape) is no text: the top-level
// key whose value holds one reads as not valid text, and every other key as sent.
Json parse_page_args(std::string_view text);

// How the JSON reader describes a value of the wrong type, e.g. `invalid type: null, expected a string`.
std::string invalid_type_text(const Json& value, std::string_view expected);

}  // namespace velmorin
