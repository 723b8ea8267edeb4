/*
 * Holds the state and the key lookups behind a remote control session's stop gestures and button
 * release. Button actions feed a set that is emptied when taken, the Escape timer runs on times
 * its caller passes in, and the key and mask functions turn a keyboard map into what to grab.
 * Nothing here reads a clock or does input itself, so the caller must use one clock for all the
 * times.
 */
#include "core/remote_control_rules.h"

#include <algorithm>

namespace velmorin {
namespace {

constexpr std::uint32_t kSymbolX = 0x78;       // XK_x
constexpr std::uint32_t kSymbolUpperX = 0x58;  // XK_X
constexpr std::uint32_t kSymbolEscape = 0xff1b;
constexpr std::uint8_t kPcKeyX = 53;
constexpr std::uint8_t kPcKeyEscape = 9;

std::vector<std::uint8_t> keys_with(const std::vector<KeyMapRow>& map, std::initializer_list<std::uint32_t> wanted,
                                    std::uint8_t fallback) {
    std::vector<std::uint8_t> codes;
    // Each row adds its code at most once, however many of its symbols match, and several keys may
    // match.
    for (const KeyMapRow& row : map)
        if (std::any_of(row.symbols.begin(), row.symbols.end(),
                        [&](std::uint32_t s) { return std::find(wanted.begin(), wanted.end(), s) != wanted.end(); }))
            codes.push_back(row.code);
    if (codes.empty()) codes.push_back(fallback);
    return codes;
}

}  // namespace

void HeldButtons::note(const RemoteInputAction& action) {
    // Moves, scrolls and keys leave the set alone; a repeated press or an unmatched release
    // changes nothing either.
    const auto* press = std::get_if<PressButton>(&action);
    if (!press) return;
    if (press->press)
        held_.insert(press->button);
    else
        held_.erase(press->button);
}

std::vector<MouseButton> HeldButtons::take() {
    std::vector<MouseButton> held(held_.begin(), held_.end());
    held_.clear();
    return held;
}

std::string_view stop_gesture_name(StopGesture gesture) {
    return gesture == StopGesture::EscapeHeld ? "escape-held" : "chord";
}

void EscapeHold::pressed(std::chrono::milliseconds now) {
    // Auto-repeat presses the key again and again: the hold runs from the first.
    if (!since_) since_ = now;
}

bool EscapeHold::seen(bool down, std::chrono::milliseconds now) {
    // Seeing the key up clears the start, so two short presses do not add up. First pressed at 200
    // ms, it returns false at 1199 and true at 1200.
    if (!down) since_.reset();
    return since_ && now - *since_ >= kEscapeHoldToStop;
}

std::optional<std::chrono::milliseconds> EscapeHold::deadline() const {
    if (!since_) return std::nullopt;
    return *since_ + kEscapeHoldToStop;
}

std::vector<std::uint8_t> chord_keys(const std::vector<KeyMapRow>& map) {
    return keys_with(map, {kSymbolX, kSymbolUpperX}, kPcKeyX);
}

std::vector<std::uint8_t> escape_keys(const std::vector<KeyMapRow>& map) {
    return keys_with(map, {kSymbolEscape}, kPcKeyEscape);
}

std::vector<std::uint16_t> grab_masks(std::uint16_t base, std::uint16_t caps_lock, std::uint16_t num_lock) {
    std::vector<std::uint16_t> masks;
    // With base 5, Caps Lock 2 and Num Lock 16 the masks are 5, 7, 21 and 23; with Num Lock 0 the
    // repeats drop out, leaving 5 and 7.
    for (std::uint16_t extra : {std::uint16_t(0), caps_lock, num_lock, std::uint16_t(caps_lock | num_lock)}) {
        const std::uint16_t mask = base | extra;
        if (std::find(masks.begin(), masks.end(), mask) == masks.end()) masks.push_back(mask);
    }
    return masks;
}

}  // namespace velmorin
