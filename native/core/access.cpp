/*
 * Decides what a window's page may do, from labels, operation names and origins alone. The grant
 * table maps an operation to label patterns, and one matching pattern is enough. A grant says
 * nothing about the target window: that is a second check, which narrows what toasts may touch and
 * what others may do to the main window. Both checks, and the capture and URL rules, rest on the
 * same glob matcher, so a change there shifts them all.
 */
#include "core/access.h"

#include <algorithm>
#include <array>

#include "core/lifecycle_rules.h"
#include "core/remote_control_rules.h"
#include "core/update_rules.h"

namespace velmorin {

bool label_matches(std::string_view pattern, std::string_view label) {
    // Iterative glob with backtracking to the last "*": linear enough for short labels and no
    // recursion depth to worry about.
    std::size_t p = 0, l = 0;
    std::size_t star = std::string_view::npos, star_l = 0;
    while (l < label.size()) {
        // Tested before the literal comparison, so a "*" in the pattern is a wildcard even where
        // the label itself holds a "*".
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_l = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
            // Lets the last "*" swallow one more character and retries. For "a*bc" on "abbc", the
            // "c" fails against the second "b", the star then takes the first "b", and "bc"
            // matches the rest.
            p = star + 1;
            l = ++star_l;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

void AccessTable::grant(const std::vector<std::string>& patterns, const std::vector<std::string>& operations) {
    for (const auto& op : operations) {
        auto& list = patterns_by_operation_[op];
        for (const auto& pattern : patterns)
            if (std::find(list.begin(), list.end(), pattern) == list.end()) list.push_back(pattern);
    }
}

bool AccessTable::allows(std::string_view caller_label, std::string_view operation) const {
    // The map's transparent comparator allows this lookup by view, without building a string.
    auto it = patterns_by_operation_.find(operation);
    if (it == patterns_by_operation_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const std::string& pattern) { return label_matches(pattern, caller_label); });
}

std::set<std::string> AccessTable::operations_for(std::string_view caller_label) const {
    std::set<std::string> result;
    for (const auto& [op, patterns] : patterns_by_operation_)
        if (allows(caller_label, op)) result.insert(op);
    return result;
}

std::set<std::string> AccessTable::operations() const {
    std::set<std::string> result;
    for (const auto& entry : patterns_by_operation_) result.insert(entry.first);
    return result;
}

namespace {

// What the other windows may do to the main window: read it, and bring it to the front.
bool other_may_act_on_main(std::string_view operation) {
    static constexpr std::array<std::string_view, 14> reads{
        "window:outer_position", "window:inner_position", "window:inner_size", "window:outer_size",
        "window:scale_factor",   "window:title",          "window:theme",      "window:current_monitor",
        "window:primary_monitor", "window:available_monitors", "window:cursor_position",
        "window:show",           "window:unminimize",     "window:set_focus"};
    // The prefix admits every operation so named, so one that changes a window must not start with
    // "window:is_".
    return operation.starts_with("window:is_") ||
           std::find(reads.begin(), reads.end(), operation) != reads.end();
}

}  // namespace

bool may_act_on(std::string_view caller, std::string_view target, std::string_view operation) {
    if (caller == target) return true;
    // Placed after the own-window test, so a toast can still act on itself, and before the
    // main-window test, so it gets none of the reads there.
    if (label_matches("toast-*", caller)) return false;
    if (target == kMainLabel) return other_may_act_on_main(operation);
    return true;
}

bool is_shell_event(std::string_view name) {
    return name.starts_with("window:") || name == kQuitRequestedEvent || name == kUpdateProgressEvent ||
           name == kRemoteControlStopKeysEvent;
}

bool may_capture(std::string_view label, std::string_view origin, std::string_view app_origin, CaptureKind kind) {
    // Without the empty test, an empty origin would equal an unset app origin and be let through.
    if (kind == CaptureKind::Other || app_origin.empty()) return false;
    if (label_matches("toast-*", label)) return false;
    // An origin may come with the path's trailing slash.
    if (origin.size() == app_origin.size() + 1 && origin.back() == '/') origin.remove_suffix(1);
    return origin == app_origin;
}

bool url_opener_allows(std::string_view url) {
    for (std::string_view pattern : {"mailto:*", "tel:*", "http://*", "https://*"})
        if (label_matches(pattern, url)) return true;
    return false;
}

}  // namespace velmorin
