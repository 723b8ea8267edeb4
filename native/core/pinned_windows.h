#pragma once
#include <mutex>
#include <set>
#include <string>

namespace velmorin {

// The labels of pinned windows; each is kept above the others.
struct PinnedWindows {
    std::mutex mutex;
    std::set<std::string> labels;
};

}  // namespace velmorin
