// Downloads one image from a server on 127.0.0.1 with the updater's download and with curl, each
// in a process of its own, and compares their time and peak memory.
//
//   update_download_bench [--mib N] [--runs N]     the comparison (default 1024 MiB, 3 runs)
//   update_download_bench ours <url> <folder>      one download by the updater (used by the above)
//
// The updater's run streams into <folder> and builds and serialises every progress event as the
// shell does before handing it to the pages; the install step is left out.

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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_client.h"
#include "platform/temp_folder.h"
#include "platform/unique_fd.h"
#include "update/download_update.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using velmorin::platform::UniqueFd;

int download_as_the_updater(const std::string& url, const std::string& folder) {
    auto http = velmorin::platform::make_http_client();
    std::uint64_t events = 0, serialised = 0;
    velmorin::UpdateServices services{
        *http,
        folder,
        [&](const nlohmann::json& payload) {
            ++events;
            serialised += payload.dump().size();
        },
        [](const std::string&, const std::string&) -> velmorin::Result<void> { return {}; },
    };
    if (auto done = velmorin::download_and_install_update(url, services); !done) {
        std::fprintf(stderr, "download failed: %s\n", done.error().c_str());
        return 1;
    }
    std::printf("%llu events, %llu bytes of JSON\n", static_cast<unsigned long long>(events),
                static_cast<unsigned long long>(serialised));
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
        socklen_t length = sizeof address;
        if (!listener_ || ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_.get(), 8) != 0 ||
            ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("listen on 127.0.0.1");
            std::exit(1);
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FileServer() {
        stopping_ = true;
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/Velmorin.dmg"; }

private:
    void serve() {
        while (!stopping_) {
            UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!client) continue;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client.get(), buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, std::size_t(n));
            }
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size_) +
                                       "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
            if (::send(client.get(), answer.data(), answer.size(), MSG_NOSIGNAL) < 0) continue;
            UniqueFd file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
            off_t offset = 0;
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

struct Measure {
    double seconds = 0;
    double peak_mib = 0;
};

// Runs the program to its end; its wall time and its peak resident memory.
Measure measure(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return {elapsed.count(), double(usage.ru_maxrss) / 1024.0};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

int compare(std::uint64_t mib, int runs) {
    std::string folder_pattern = velmorin::platform::temporary_folder() + "/velmorin-update-bench-XXXXXX";
    if (!::mkdtemp(folder_pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folder_pattern;
    const std::uint64_t size = mib << 20;
    const std::string source = folder / "source.dmg";
    {
        UniqueFd file(::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!file || ::ftruncate(file.get(), off_t(size)) != 0) {
            std::perror("source file");
            return 1;
        }
    }
    fs::create_directories(folder / "ours");
    FileServer server(source, size);
    const std::string self = fs::read_symlink("/proc/self/exe");

    std::vector<double> curl_time, curl_peak, ours_time, ours_peak;
    for (int run = 0; run < runs; ++run) {
        const Measure curl = measure({"/usr/bin/curl", "--silent", "--fail", "--output", folder / "curl.dmg", server.url()});
        fs::remove(folder / "curl.dmg");
        const Measure ours = measure({self, "ours", server.url(), folder / "ours"});
        fs::remove(folder / "ours/Velmorin.dmg");
        curl_time.push_back(curl.seconds);
        curl_peak.push_back(curl.peak_mib);
        ours_time.push_back(ours.seconds);
        ours_peak.push_back(ours.peak_mib);
    }
    fs::remove_all(folder);

    const double ct = median(curl_time), cp = median(curl_peak), ot = median(ours_time), op = median(ours_peak);
    std::printf("update download of %llu MiB from 127.0.0.1 into %s, median of %d runs each\n",
                static_cast<unsigned long long>(mib), folder.parent_path().c_str(), runs);
    std::printf("%-10s %9s %14s %13s\n", "", "time", "throughput", "peak memory");
    std::printf("%-10s %7.2f s %9.0f MiB/s %9.1f MiB\n", "curl", ct, double(mib) / ct, cp);
    std::printf("%-10s %7.2f s %9.0f MiB/s %9.1f MiB\n", "updater", ot, double(mib) / ot, op);
    std::printf("updater / curl: throughput %.2f, peak memory %.2f\n", ct / ot, op / cp);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "ours") return download_as_the_updater(args[1], args[2]);
    std::uint64_t mib = 1024;
    int runs = 3;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--mib" && i + 1 < args.size()) mib = std::stoull(args[++i]);
        else if (args[i] == "--runs" && i + 1 < args.size()) runs = std::stoi(args[++i]);
        else {
            std::fputs("usage: update_download_bench [--mib N] [--runs N]\n", stderr);
            return 2;
        }
    }
    if (mib == 0 || runs < 1) return 2;
    return compare(mib, runs);
}
