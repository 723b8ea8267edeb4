// Stand-in for the macOS `ditto` on this machine: `ditto <source> <destination>` copies a folder
// tree, keeping modes and links (a link is copied as a link, never followed). A missing
// destination is created; an existing one is merged into, as ditto does.

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: ditto <source> <destination>\n", stderr);
        return 1;
    }
    std::error_code ec;
    fs::copy(argv[1], argv[2], fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                                   fs::copy_options::overwrite_existing,
             ec);
    if (ec) {
        std::fprintf(stderr, "ditto: %s: %s\n", argv[2], ec.message().c_str());
        return 1;
    }
    return 0;
}
