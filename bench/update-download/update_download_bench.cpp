// The native half of bench/update-download (measure.mjs drives it and the app):
//
//   update_download_bench serve <folder> <mib>      makes <folder>/source.dmg (sparse, <mib> MiB),
//       serves it on 127.0.0.1, prints its URL and serves until standard input closes
//   update_download_bench time <program> [args...]  runs the program with its output discarded and
//       prints "<seconds> <peak resident MiB>"
//   update_download_bench download <url> <folder>   one download by the updater's download alone,
//       without the app or a page (for profiling the HTTP client and the file writes)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_client.h"
#include "platform/unique_fd.h"
#include "update/download_update.h"

// Three modes share one binary, chosen by the first argument. Serving creates a file of the wanted
// size and hands it to a FileServer, whose own thread answers connections while the main thread
// blocks on standard input. Timing spawns a program and takes its figures from the kernel when it
// ends. Downloading calls the updater's function directly with stand-alone callbacks. Results go
// to standard output and errors to standard error, so a driver can parse the output line as it is.
extern char** environ;

namespace {

using velmorin::platform::UniqueFd;

// Serialising each payload and dropping the text keeps that cost inside the measured time. The
// last callback reports success at once without doing anything, so nothing it is handed gets acted
// on.
int download_alone(const std::string& url, const std::string& folder) {
    auto http = velmorin::platform::make_http_client();
    std::uint64_t events = 0;
    velmorin::UpdateServices services{
        *http,
        folder,
        [&](const nlohmann::ordered_json& payload) {
            ++events;
            (void)payload.dump();
        },
        [](const std::string&, const std::string&) -> velmorin::Result<void> { return {}; },
    };
    const auto start = std::chrono::steady_clock::now();
    if (auto done = velmorin::download_and_install_update(url, services); !done) {
        std::fprintf(stderr, "download failed: %s\n", done.error().c_str());
        return 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.3f s, %llu progress events\n", elapsed.count(), static_cast<unsigned long long>(events));
    return 0;
}

// Serves the file to every connection with its length, straight from the page cache.
class FileServer {
public:
    FileServer(std::string path, std::uint64_t size) : path_(std::move(path)), size_(size) {
        listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at zero, so the kernel picks a free one at bind; getsockname then
        // writes the chosen port back into the same struct.
        socklen_t length = sizeof address;
        if (!listener_ || ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_.get(), 8) != 0 ||
            ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("listen on 127.0.0.1");
            std::exit(1);
        }
        port_ = ntohs(address.sin_port);
        // Started last: the thread reads the listening socket, and url() needs the port. A client
        // that connects before the first accept waits in the listen backlog.
        thread_ = std::thread([this] { serve(); });
    }
    ~FileServer() {
        // The order matters: the flag is set first, then shutdown wakes a blocked accept, so the
        // loop sees the flag and ends. Without the shutdown, join could wait forever for another
        // connection.
        stopping_ = true;
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/Velmorin.dmg"; }

private:
    void serve() {
        while (!stopping_) {
            // Connections are handled one after another. A failed accept goes back to the loop
            // condition, which is how the shutdown in the destructor ends the thread.
            UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!client) continue;
            std::string head;
            char buffer[4096];
            // The blank line that ends the request may be split between two reads, so the whole
            // collected head is searched each time. The request itself is never parsed: whatever
            // the path or method, the answer is the same file.
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client.get(), buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, std::size_t(n));
            }
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size_) +
                                       "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
            // MSG_NOSIGNAL turns a client that has already gone into an error return here instead
            // of a SIGPIPE.
            if (::send(client.get(), answer.data(), answer.size(), MSG_NOSIGNAL) < 0) continue;
            UniqueFd file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
            off_t offset = 0;
            // sendfile advances offset itself and may send less than asked; Linux caps one call
            // just under 2 GiB, so a 3 GiB file takes at least two.
            while (std::uint64_t(offset) < size_)
                if (::sendfile(client.get(), file.get(), &offset, size_ - std::uint64_t(offset)) <= 0) break;
        }
    }

    std::string path_;
    std::uint64_t size_;
    UniqueFd listener_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

int serve(const std::string& folder, std::uint64_t mib) {
    const std::string source = folder + "/source.dmg";
    // Shifting by 20 turns MiB into bytes: 300 becomes 314572800. ftruncate then sets that length
    // without writing data, and the holes read as zeros.
    const std::uint64_t size = mib << 20;
    {
        UniqueFd file(::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!file || ::ftruncate(file.get(), off_t(size)) != 0) {
            std::perror("source file");
            return 1;
        }
    }
    {
        // The inner scope joins the server thread before the file is unlinked.
        FileServer server(source, size);
        std::printf("%s\n", server.url().c_str());
        // Standard output into a pipe is block-buffered, so without the flush the driver would not
        // see the URL while the server runs.
        std::fflush(stdout);
        char ignored[256];
        while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
        }
    }
    ::unlink(source.c_str());
    return 0;
}

// Runs the program to its end: its wall time and its peak resident memory.
int time_program(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the program must be given as a path. Only standard
    // output is discarded; its errors stay visible.
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return 1;
    }
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        return 1;
    }
    // Linux reports ru_maxrss in KiB, so 204800 prints as 200.0. It is the largest single process
    // among the program and the descendants it waited for, not their sum.
    std::printf("%.4f %.1f\n", elapsed.count(), double(usage.ru_maxrss) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "serve") return serve(args[1], std::stoull(args[2]));
    if (args.size() >= 2 && args[0] == "time") return time_program({args.begin() + 1, args.end()});
    if (args.size() == 3 && args[0] == "download") return download_alone(args[1], args[2]);
    std::fputs("usage: update_download_bench serve <folder> <mib> | time <program> [args...] | download <url> <folder>\n",
               stderr);
    return 2;
}
