#pragma once
// One command call as the shell delivers it to the dispatcher.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace velmorin {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

struct CommandCall {
    std::string name;
    // One JSON value of named arguments, or a raw byte body.
    std::variant<Json, Bytes> args;
    // The label of the window whose page made the call.
    std::string caller_label;
    // Settles the caller's request; called at most once.
    std::function<void(Result<Json>)> answer;
};

}  // namespace velmorin
