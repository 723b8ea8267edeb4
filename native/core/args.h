#pragma once
// Reads a command's named arguments from its JSON object, with no coercion, and words the errors
// the way pages see them: "invalid args `{key}` for command `{command}`: {reason}".
//
// One rule for every argument a page sends: a value of another type than the argument's is an
// error naming the argument, never read as its default. A required argument must be there (null
// is a wrong type); an optional one that is absent or null takes its default.

#include <cstdint>
#include <optional>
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
    ArgReader(std::string_view command, const CommandArgs& args);
    // The keys of a JSON object; `within` names the argument that holds it, as in `options.width`.
    ArgReader(std::string_view command, const Json& object, std::string_view within = {});

    // A JSON string, and nothing else.
    Result<std::string> string(std::string_view key) const;
    // true or false, and nothing else.
    Result<bool> boolean(std::string_view key) const;
    // The value under `key`, for readers of structured arguments; absent keys and byte bodies fail.
    Result<const Json*> value(std::string_view key) const;

    // Optional arguments: none when absent or null.
    Result<std::optional<std::string>> optional_string(std::string_view key) const;
    Result<std::optional<bool>> optional_boolean(std::string_view key) const;
    Result<std::optional<double>> optional_number(std::string_view key) const;
    // Any JSON value but null; none when absent or null.
    Result<const Json*> optional_value(std::string_view key) const;

    // The whole error text for `key` with the given reason.
    std::string error(std::string_view key, std::string_view reason) const;

private:
    // The value under `key` as sent (null included), none when absent; a lone surrogate fails.
    Result<const Json*> present(std::string_view key) const;

    std::string_view command_;
    const Json* object_ = nullptr;  // none for a bytes payload
    std::string_view within_;
};

// A page's JSON arguments as sent. Malformed text reads as no arguments. A string holding a lone
// UTF-16 surrogate (which JSON.stringify writes as a \uXXXX escape) is no text: the top-level
// key whose value holds one reads as not valid text, and every other key as sent.
Json parse_page_args(std::string_view text);

// How the JSON reader describes a value of the wrong type, e.g. `invalid type: null, expected a string`.
std::string invalid_type_text(const Json& value, std::string_view expected);

}  // namespace velmorin
