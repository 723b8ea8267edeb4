#pragma once
// Which of the shell's built-in operations a window may call, decided by the calling window's label.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmorin {

// True when `pattern` matches the whole `label` (a window label or a URL); "*" matches any run
// of characters, also none. Byte for byte and case-sensitive.
bool label_matches(std::string_view pattern, std::string_view label);

class AccessTable {
public:
    // Grants each operation in `operations` to every label matching one of `patterns`.
    void grant(const std::vector<std::string>& patterns, const std::vector<std::string>& operations);

    // Whether the window labelled `caller_label` may call `operation`. An operation without a
    // grant, or a label that matches none of its patterns, is refused.
    bool allows(std::string_view caller_label, std::string_view operation) const;

    // Every operation granted to `caller_label`.
    std::set<std::string> operations_for(std::string_view caller_label) const;

    // Every operation that has at least one grant.
    std::set<std::string> operations() const;

private:
    std::map<std::string, std::vector<std::string>, std::less<>> patterns_by_operation_;
};

// The schemes the URL opener may open: mailto, tel, http and https.
bool url_opener_allows(std::string_view url);

}  // namespace velmorin
