// Stand-in for the macOS `xattr` on this machine, for the one use the app makes of it: removing
// the quarantine attribute (`xattr -d[r] com.apple.quarantine <path>...`). Nothing here carries
// that attribute, so there is nothing to remove and the removal succeeds.

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string option = argc > 1 ? argv[1] : "";
    if (argc >= 4 && (option == "-d" || option == "-dr" || option == "-rd") &&
        std::string(argv[2]) == "com.apple.quarantine")
        return 0;
    std::fputs("usage: xattr -d[r] com.apple.quarantine <path>...\n", stderr);
    return 2;
}
