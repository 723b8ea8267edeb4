#include "core/args.h"

namespace velmorin {

std::string ArgReader::error(std::string_view key, std::string_view reason) const {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + std::string(reason);
}

Result<const Json*> ArgReader::value(std::string_view key) const {
    if (std::holds_alternative<Bytes>(args_))
        return make_error(error(key, "command " + std::string(command_) + " expected a value for key " +
                                         std::string(key) + " but the call carried a bytes payload"));
    const Json& object = std::get<Json>(args_);
    if (object.is_object()) {
        if (auto it = object.find(key); it != object.end()) return &*it;
    }
    return make_error(
        error(key, "command " + std::string(command_) + " missing required key " + std::string(key)));
}

Result<std::string> ArgReader::string(std::string_view key) const {
    VELMORIN_TRY(auto found, value(key));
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
