/*
 * Turns a page's JSON text into arguments and reads them by name and type. Parsing first repairs
 * lone surrogate escapes, so that one bad string does not spoil the whole call, and leaves a
 * discarded value under the top-level keys that held one. The reader's lookups all pass through
 * `present`, which turns that marker into an error before any type is looked at. Above it, one
 * path insists on a value and the other treats absent and null as none; the typed readers then
 * check the JSON type without converting.
 */
#include "core/args.h"

#include <optional>
#include <set>

namespace velmorin {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The code unit of the \uXXXX escape at `at`, or none.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t at) {
    // The length test comes first and also covers an `at` past the end, as when the caller looks
    // for a second escape after the last one.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    for (std::size_t i = at + 2; i < at + 6; ++i)
        if (!is_hex(text[i])) return std::nullopt;
    // Cannot throw: exactly four hex digits were checked, so the value is at most 0xFFFF.
    return unsigned(std::stoul(std::string(text.substr(at + 2, 4)), nullptr, 16));
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Copies the string token that starts at text[at] (its opening quote) into `out`, each lone
// surrogate escape replaced by U+FFFD. Returns the index after the token and whether one was seen.
std::pair<std::size_t, bool> copy_string(std::string_view text, std::size_t at, std::string& out) {
    bool lone = false;
    out += text[at++];
    while (at < text.size() && text[at] != '"') {
        if (text[at] != '\\' || at + 1 >= text.size()) {
            out += text[at++];
            continue;
        }
        if (auto unit = escaped_unit(text, at)) {
            if (is_high_surrogate(*unit)) {
                if (auto next = escaped_unit(text, at + 6); next && is_low_surrogate(*next)) {
                    out.append(text.substr(at, 12));
                    at += 12;
                    continue;
                }
            }
            if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
                // Six characters for six, so the repaired text never grows past the space reserved
                // for it.
                out += "\\ufffd";
                lone = true;
            } else {
                out.append(text.substr(at, 6));
            }
            at += 6;
            continue;
        }
        out.append(text.substr(at, 2));
        at += 2;
    }
    // An unterminated string has no closing quote to copy; the parser rejects the text later.
    if (at < text.size()) out += text[at++];
    return {at, lone};
}

}  // namespace

Json parse_page_args(std::string_view text) {
    // One pass over the text: strings are copied with lone surrogates replaced, and the keys of
    // the top-level object whose values held one are noted.
    std::string repaired;
    repaired.reserve(text.size());
    std::set<std::string> not_text;
    std::vector<char> open;  // the containers around the current position
    bool expecting_key = false;
    std::string key;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '"') {
            const std::size_t start = repaired.size();
            auto [next, lone] = copy_string(text, at, repaired);
            const bool top_level_key = open.size() == 1 && open.back() == '{' && expecting_key;
            if (top_level_key) {
                Json name = Json::parse(repaired.substr(start), nullptr, false);
                key = name.is_string() ? name.get<std::string>() : std::string();
                expecting_key = false;
            } else if (lone && !open.empty() && open.front() == '{') {
                not_text.insert(key);
            }
            at = next;
            continue;
        }
        if (c == '{' || c == '[') {
            open.push_back(c);
            expecting_key = c == '{' && open.size() == 1;
        } else if ((c == '}' || c == ']') && !open.empty()) {
            open.pop_back();
        } else if (c == ',' && open.size() == 1 && open.back() == '{') {
            // Only a comma directly inside the top-level object brings a new key; commas in nested
            // containers must leave `key` alone.
            expecting_key = true;
        }
        repaired += c;
        ++at;
    }
    Json args = Json::parse(repaired, nullptr, /*allow_exceptions=*/false);
    // With an empty object, required arguments are reported as missing and optional ones read as
    // none.
    if (args.is_discarded()) return Json::object();
    // Marking waits until after the parse because the replaced strings are valid JSON by then and
    // would otherwise read as ordinary text.
    if (args.is_object())
        for (const auto& name : not_text)
            if (auto it = args.find(name); it != args.end()) *it = Json(Json::value_t::discarded);
    return args;
}

// Keeps a pointer into `args` and a view of the command name, so both must outlive the reader. For
// a bytes payload the pointer is null.
ArgReader::ArgReader(std::string_view command, const CommandArgs& args)
    : command_(command), object_(std::get_if<Json>(&args)) {}

ArgReader::ArgReader(std::string_view command, const Json& object, std::string_view within)
    : command_(command), object_(&object), within_(within) {}

std::string ArgReader::error(std::string_view key, std::string_view reason) const {
    const std::string name = within_.empty() ? std::string(key) : std::string(within_) + "." + std::string(key);
    return "invalid args `" + name + "` for command `" + std::string(command_) + "`: " + std::string(reason);
}

Result<const Json*> ArgReader::present(std::string_view key) const {
    // A bytes payload or a JSON value that is not an object counts as having no keys, so optional
    // arguments come back as none instead of failing.
    if (!object_ || !object_->is_object()) return nullptr;
    auto it = object_->find(key);
    if (it == object_->end()) return nullptr;
    if (it->is_discarded()) return make_error(error(key, "not valid text: it holds a lone UTF-16 surrogate"));
    return &*it;
}

Result<const Json*> ArgReader::value(std::string_view key) const {
    // Checked before the lookup, which would report a bytes payload as a merely missing key.
    if (!object_)
        return make_error(error(key, "command " + std::string(command_) + " expected a value for key " +
                                         std::string(key) + " but the call carried a bytes payload"));
    VELMORIN_TRY(const Json* found, present(key));
    if (found) return found;
    return make_error(
        error(key, "command " + std::string(command_) + " missing required key " + std::string(key)));
}

Result<const Json*> ArgReader::optional_value(std::string_view key) const {
    VELMORIN_TRY(const Json* found, present(key));
    return found && !found->is_null() ? found : nullptr;
}

Result<std::optional<std::string>> ArgReader::optional_string(std::string_view key) const {
    VELMORIN_TRY(const Json* found, optional_value(key));
    if (!found) return std::optional<std::string>();
    if (!found->is_string()) return make_error(error(key, invalid_type_text(*found, "a string")));
    return std::optional<std::string>(found->get<std::string>());
}

Result<std::optional<bool>> ArgReader::optional_boolean(std::string_view key) const {
    VELMORIN_TRY(const Json* found, optional_value(key));
    if (!found) return std::optional<bool>();
    if (!found->is_boolean()) return make_error(error(key, invalid_type_text(*found, "a boolean")));
    return std::optional<bool>(found->get<bool>());
}

Result<std::optional<double>> ArgReader::optional_number(std::string_view key) const {
    VELMORIN_TRY(const Json* found, optional_value(key));
    if (!found) return std::optional<double>();
    // Integers pass as well as floating point numbers: 3 is read as 3.0, while "3" is an error.
    if (!found->is_number()) return make_error(error(key, invalid_type_text(*found, "a number")));
    return std::optional<double>(found->get<double>());
}

Result<std::string> ArgReader::string(std::string_view key) const {
    VELMORIN_TRY(auto found, value(key));
    // An explicit null gets this far, since `value` refuses only absent keys, and fails here as a
    // wrong type.
    if (!found->is_string()) return make_error(error(key, invalid_type_text(*found, "a string")));
    return found->get<std::string>();
}

Result<bool> ArgReader::boolean(std::string_view key) const {
    VELMORIN_TRY(auto found, value(key));
    if (!found->is_boolean()) return make_error(error(key, invalid_type_text(*found, "a boolean")));
    return found->get<bool>();
}

std::string invalid_type_text(const Json& value, std::string_view expected) {
    std::string seen;
    switch (value.type()) {
    case Json::value_t::null: seen = "null"; break;
    case Json::value_t::boolean: seen = std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`"; break;
    case Json::value_t::number_integer:
        seen = "integer `" + value.dump() + "`";
        break;
    case Json::value_t::number_unsigned: seen = "integer `" + value.dump() + "`"; break;
    case Json::value_t::number_float: seen = "floating point `" + value.dump() + "`"; break;
    case Json::value_t::string: seen = "string " + value.dump(); break;
    case Json::value_t::array: seen = "sequence"; break;
    case Json::value_t::object: seen = "map"; break;
    default: seen = "value"; break;
    }
    return "invalid type: " + seen + ", expected " + std::string(expected);
}

}  // namespace velmorin
