#include "core/redact.h"

#include <array>
#include <cctype>

namespace velmorin {
namespace {

// One pass over the text: console messages can be long (a logged data URL), so no backtracking.

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A field name that ends in one of these words names a secret: token, access_token, botToken,
// wrapSecret, the stored wrap key, password...
bool names_secret(std::string_view name) {
    static constexpr std::array<std::string_view, 7> kEndings = {"token",  "secret", "password", "passwd",
                                                                 "apikey", "api_key", "wrap"};
    const std::string low = lower(name);
    for (std::string_view ending : kEndings)
        if (low.size() >= ending.size() && std::string_view(low).substr(low.size() - ending.size()) == ending)
            return true;
    return false;
}

// The end of a query or fragment value starting at `from`.
size_t query_value_end(std::string_view text, size_t from) {
    size_t end = from;
    while (end < text.size() && !is_space(text[end]) && std::string_view("&#\"'<>").find(text[end]) == std::string_view::npos)
        ++end;
    return end;
}

// The end of a JSON string's contents starting at `from` (its closing quote, or the text's end).
size_t json_string_end(std::string_view text, size_t from) {
    size_t end = from;
    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    return end < text.size() ? end : text.size();
}

// The end of the credential after "Bearer"/"Bot" and its spaces, starting at `from`.
size_t credential_end(std::string_view text, size_t from, std::string_view extra) {
    size_t end = from;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' ||
                                 extra.find(text[end]) != std::string_view::npos))
        ++end;
    return end;
}

size_t skip_spaces(std::string_view text, size_t at) {
    while (at < text.size() && is_space(text[at])) ++at;
    return at;
}

}  // namespace

std::string redact_secrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (!is_name_char(text[i])) {
            out += text[i++];
            continue;
        }
        size_t name_end = i;
        while (name_end < text.size() && is_name_char(text[name_end])) ++name_end;
        const std::string_view name = text.substr(i, name_end - i);
        out += name;
        // Where the secret value starts and ends, when this word introduces one.
        size_t value = name_end, value_end = name_end;
        if (names_secret(name) && name_end < text.size() && text[name_end] == '=') {
            value = name_end + 1;
            value_end = query_value_end(text, value);
        } else if (names_secret(name) && i > 0 && text[i - 1] == '"' && name_end < text.size() &&
                   text[name_end] == '"') {
            size_t at = skip_spaces(text, name_end + 1);
            if (at < text.size() && text[at] == ':') {
                at = skip_spaces(text, at + 1);
                if (at < text.size() && text[at] == '"') {
                    value = at + 1;
                    value_end = json_string_end(text, value);
                }
            }
        } else if (lower(name) == "bearer" || name == "Bot") {
            const size_t at = skip_spaces(text, name_end);
            if (at > name_end) {
                const bool is_bearer = name != "Bot";
                size_t end = credential_end(text, at, is_bearer ? ".~+/-" : ".-");
                if (is_bearer)
                    while (end < text.size() && text[end] == '=') ++end;
                // "Bot" alone is an ordinary word; only a token-length credential after it is one.
                if (is_bearer || end - at >= 20) {
                    value = at;
                    value_end = end;
                }
            }
        }
        if (value_end > value) {
            out += text.substr(name_end, value - name_end);
            out += kRedacted;
            i = value_end;
        } else {
            i = name_end;
        }
    }
    return out;
}

std::string url_for_message(std::string_view url) {
    return redact_secrets(url.substr(0, url.find('#')));
}

}  // namespace velmorin
