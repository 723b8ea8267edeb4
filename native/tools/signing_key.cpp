// The build's signing keys:
//   signing_key new <private-key.pem>                 makes a new Ed25519 key there, unless one is there
//   signing_key public <private-key.pem> <out.inc>    writes its public key as a C++ string literal
// The private key stays outside the sources; only the public key is compiled into the app.

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/signing_key.h"

namespace {

int fail(const std::string& text) {
    std::fprintf(stderr, "signing_key: %s\n", text.c_str());
    return 1;
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "new" && argc == 3) {
        struct stat info {};
        if (::stat(argv[2], &info) == 0) return 0;
        const auto pair = velmorin::platform::generate_signing_key();
        if (pair.private_pem.empty()) return fail("cannot make a key");
        const mode_t previous = ::umask(077);  // the private key is the owner's alone
        std::ofstream(argv[2], std::ios::binary) << pair.private_pem;
        ::umask(previous);
        return ::stat(argv[2], &info) == 0 ? 0 : fail(std::string("cannot write ") + argv[2]);
    }
    if (verb == "public" && argc == 4) {
        auto key = velmorin::platform::public_key_of(read_file(argv[2]));
        if (!key) return fail(std::string(argv[2]) + ": " + key.error());
        const std::string text = "\"" + key.value() + "\"\n";
        // Rewritten only when it changes, so that nothing is rebuilt for the same key.
        if (read_file(argv[3]) != text) std::ofstream(argv[3], std::ios::binary | std::ios::trunc) << text;
        return 0;
    }
    std::fputs("usage: signing_key new <private-key.pem>\n"
               "       signing_key public <private-key.pem> <out.inc>\n",
               stderr);
    return 2;
}
