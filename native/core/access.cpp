#include "core/access.h"

#include <algorithm>

namespace velmorin {

bool label_matches(std::string_view pattern, std::string_view label) {
    // Iterative glob with backtracking to the last "*": linear enough for short labels and no
    // recursion depth to worry about.
    std::size_t p = 0, l = 0;
    std::size_t star = std::string_view::npos, star_l = 0;
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_l = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string_view::npos) {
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

bool url_opener_allows(std::string_view url) {
    for (std::string_view pattern : {"mailto:*", "tel:*", "http://*", "https://*"})
        if (label_matches(pattern, url)) return true;
    return false;
}

}  // namespace velmorin
