// Stand-in for the macOS `codesign` on this machine, for the build:
//   codesign [--force] --sign <private-key.pem> <bundle>
// seals the bundle as platform/code_signature.h describes; the identity is the Ed25519 private
// key's file. Not shipped in the bundle.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_signature.h"

namespace {

int usage() {
    std::fputs("usage: codesign [--force] --sign <private-key.pem> <bundle>\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<std::string> key, bundle;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--force" || args[i] == "-f") continue;
        if ((args[i] == "--sign" || args[i] == "-s") && i + 1 < args.size()) key = args[++i];
        else if (!bundle && !args[i].starts_with('-')) bundle = args[i];
        else return usage();
    }
    if (!key || !bundle) return usage();
    if (auto sealed = velmorin::platform::sign_bundle(*bundle, *key); !sealed) {
        std::fprintf(stderr, "%s: %s\n", bundle->c_str(), sealed.error().c_str());
        return 1;
    }
    return 0;
}
