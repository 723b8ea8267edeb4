#pragma once
// One command call as the shell delivers it to the dispatcher.

#include <functional>
#include <string>

#include "core/args.h"
#include "core/result.h"

namespace velmorin {

struct CommandCall {
    std::string name;
    // One JSON value of named arguments, or a raw byte body.
    CommandArgs args;
    // The label of the window whose page made the call.
    std::string caller_label;
    // Settles the caller's request; called at most once.
    std::function<void(Result<Json>)> answer;
};

}  // namespace velmorin
