#pragma once
// An HTTP server on a loopback address (127.0.0.1 unless told) for tests, on a thread of its own.
// Each connection carries one request; the handler writes the raw response (so it can cut a body
// short or stall between pieces), and the connection is closed after it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"

namespace velmorin::testing {

// A whole response: status line, headers (each "Name: value"), a Content-Length unless
// `length` says otherwise, and the body.
inline std::string http_response(std::string_view status, const std::vector<std::string>& headers,
                                 std::string_view body, bool with_length = true) {
    std::string text = "HTTP/1.1 " + std::string(status) + "\r\nConnection: close\r\n";
    for (const auto& header : headers) text += header + "\r\n";
    if (with_length) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + std::string(body);
}

class LoopbackHttpServer {
public:
    // Writes bytes to the client; false once the client has gone.
    using Send = std::function<bool(std::string_view)>;
    // Answers one request for `target` (path and query, as sent).
    using Handler = std::function<void(const std::string& target, const Send& send)>;

    // `host` is a loopback address: 127.0.0.2 stands for another machine to rules that trust
    // only 127.0.0.1.
    explicit LoopbackHttpServer(Handler handler, std::string host = "127.0.0.1")
        : handler_(std::move(handler)), host_(std::move(host)) {
        listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        if (::inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1) throw std::runtime_error("not an address");
        socklen_t size = sizeof address;
        if (!listener_ || ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_.get(), 16) != 0 ||
            ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on " + host_);
        port_ = ntohs(address.sin_port);
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        stop_read_.reset(pipe_fds[0]);
        stop_write_.reset(pipe_fds[1]);
        thread_ = std::thread([this] { serve(); });
    }

    ~LoopbackHttpServer() {
        (void)!::write(stop_write_.get(), "x", 1);
        thread_.join();
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    std::string origin() const { return "http://" + host_ + ":" + std::to_string(port_); }
    std::string url(std::string_view target) const { return origin() + std::string(target); }

    // The head of every request received so far, as sent.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        for (;;) {
            pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {stop_read_.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            platform::UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (client) answer(client.get());
        }
    }

    void answer(int client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, std::size_t(n));
        }
        head.resize(head.find("\r\n\r\n") + 4);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(head);
        }
        const auto first_space = head.find(' ');
        const std::string target = head.substr(first_space + 1, head.find(' ', first_space + 1) - first_space - 1);
        handler_(target, [client](std::string_view bytes) {
            while (!bytes.empty()) {
                const ssize_t n = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (n <= 0) return false;
                bytes.remove_prefix(std::size_t(n));
            }
            return true;
        });
    }

    Handler handler_;
    std::string host_;
    platform::UniqueFd listener_, stop_read_, stop_write_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace velmorin::testing
