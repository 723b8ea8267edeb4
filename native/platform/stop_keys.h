#pragma once
// The stop gestures of a remote control session, taken from the whole display while it runs, so
// they work whichever program has the keyboard focus.

#include <functional>
#include <memory>

#include "core/remote_control_rules.h"
#include "core/result.h"

namespace velmorin::platform {

// Holds the grab; destroying it gives the keys back.
class StopKeyGrab {
public:
    virtual ~StopKeyGrab() = default;
};

// Grabs Ctrl+Shift+X and watches Escape (which still reaches the focused program) until the
// grab is destroyed. `stopped` runs on the grab's own thread, once per gesture. Fails when there
// is no display or another program holds one of the keys.
Result<std::unique_ptr<StopKeyGrab>> grab_stop_keys(std::function<void(StopGesture)> stopped);

}  // namespace velmorin::platform
