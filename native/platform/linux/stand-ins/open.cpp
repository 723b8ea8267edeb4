// Stand-in for the macOS `open` tool on this machine: `open -n <bundle>.app` starts a new,
// independent instance of the bundle's executable and returns once it has started, with exit
// status 0; when it cannot be started it says why and fails. As for an app the system launches,
// its standard streams are the null device. Any other use (a URL, a file) goes to the desktop's
// own opener.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The bundle's executable: Contents/MacOS/<bundle name without ".app">, else the only
// executable file there.
std::string bundle_executable(const fs::path& bundle) {
    const fs::path macos = bundle / "Contents" / "MacOS";
    const fs::path named = macos / bundle.stem();
    if (::access(named.c_str(), X_OK) == 0) return named;
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(macos, ec))
        if (entry.is_regular_file() && ::access(entry.path().c_str(), X_OK) == 0) found.push_back(entry.path());
    return found.size() == 1 ? found.front().string() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "-n" && fs::path(args[1]).extension() == ".app") {
        const std::string executable = bundle_executable(args[1]);
        if (executable.empty()) {
            std::fprintf(stderr, "open: no application in %s\n", args[1].c_str());
            return 1;
        }
        // The exec closes the pipe; a failed one writes its error number into it first.
        int started[2];
        if (::pipe2(started, O_CLOEXEC) != 0) return 1;
        // The new instance belongs to no one: its own session, not a child of the caller.
        pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            ::setsid();
            const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
            for (int stream = 0; stream < 3; ++stream) ::dup2(null, stream);
            ::execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
            const int error = errno;
            (void)!::write(started[1], &error, sizeof error);
            _exit(127);
        }
        ::close(started[1]);
        int error = 0;
        ssize_t n;
        while ((n = ::read(started[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        if (n <= 0) return 0;
        std::fprintf(stderr, "open: %s: %s\n", executable.c_str(), std::strerror(error));
        return 1;
    }
    std::vector<char*> forwarded{const_cast<char*>("xdg-open")};
    for (auto& arg : args) forwarded.push_back(arg.data());
    forwarded.push_back(nullptr);
    ::execvp("xdg-open", forwarded.data());
    std::perror("open: xdg-open");
    return 1;
}
