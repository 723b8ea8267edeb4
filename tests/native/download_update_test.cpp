// download_and_install_update end to end up to the install: the real HTTP client against a server
// on 127.0.0.1, the image stored in a temporary folder, progress events and the install recorded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "commands/handle_invoke.h"
#include "core/update_rules.h"
#include "support/fake_shell.h"
#include "support/loopback_http_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "update/download_update.h"

namespace velmorin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::http_response;
using testing::LoopbackHttpServer;
using testing::read_file;
using testing::TempDir;

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

// Holds the /slow/ answer after its first piece until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
    }
};

class DownloadUpdate : public ::testing::Test {
protected:
    Result<void> update(const std::string& url, platform::HttpClient* client = nullptr) {
        auto http = platform::make_http_client();
        UpdateServices services{
            client ? *client : *http,
            folder,
            [this](const json& payload) {
                std::lock_guard lock(mutex);
                events.push_back(payload);
            },
            [this](const std::string& image) -> Result<void> {
                installed.push_back(image);
                installed_bytes = read_file(image);
                return install_result;
            },
        };
        return download_and_install_update(url, services);
    }

    std::size_t event_count() {
        std::lock_guard lock(mutex);
        return events.size();
    }

    std::vector<std::string> stored() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    void serve(const std::string& target, const LoopbackHttpServer::Send& send) {
        const std::string path = target.substr(0, target.find('?'));
        if (path == "/chunks/Velmorin.dmg") {
            send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + std::string(29, 'a'));
            for (std::size_t size : {28u, 1u, 42u}) {
                pause();
                send(std::string(size, 'b'));
            }
        } else if (path == "/unsized/Velmorin.dmg") {
            send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabc");
            pause();
            send("defg");
        } else if (path.starts_with("/status/")) {
            send(http_response(path.substr(8) + " Whatever The Server Says", {}, "no"));
        } else if (path == "/cut/Velmorin.dmg") {
            send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nonly a bit");
        } else if (path == "/moved/Velmorin.dmg") {
            send(http_response("302 Found", {"Location: /elsewhere/image"}, ""));
        } else if (path == "/slow/Velmorin.dmg") {
            send("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nfir");
            gate.wait();
            send("st!");
        } else {
            send(http_response("200 OK", {}, "image at " + path));
        }
    }

    TempDir temp;
    std::string folder = temp.path();
    std::mutex mutex;
    std::vector<json> events;
    std::vector<std::string> installed;
    std::string installed_bytes;
    Result<void> install_result = {};
    Gate gate;
    LoopbackHttpServer server{[this](const std::string& target, const auto& send) { serve(target, send); }};
};

json progress(std::uint64_t downloaded, std::uint64_t total, std::int64_t percent) {
    return {{"downloaded", downloaded}, {"total", total}, {"percent", percent}};
}

TEST_F(DownloadUpdate, EveryChunkIsWrittenThenReportedAndTheImageInstalled) {
    ASSERT_TRUE(update(server.url("/chunks/Velmorin.dmg")));
    EXPECT_EQ(events, (std::vector<json>{progress(29, 100, 28), progress(57, 100, 56), progress(58, 100, 57),
                                         progress(100, 100, 100)}));
    EXPECT_EQ(installed, std::vector<std::string>{temp / "Velmorin.dmg"});
    EXPECT_EQ(installed_bytes, std::string(29, 'a') + std::string(71, 'b'));
    // The client sends no header of the program's own.
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.find("User-Agent"), std::string::npos) << request;
}

TEST_F(DownloadUpdate, WithoutAnAnnouncedLengthTheTotalIsZeroAndThePercentMinusOne) {
    ASSERT_TRUE(update(server.url("/unsized/Velmorin.dmg")));
    EXPECT_EQ(events, (std::vector<json>{progress(3, 0, -1), progress(7, 0, -1)}));
    EXPECT_EQ(installed_bytes, "abcdefg");
}

TEST_F(DownloadUpdate, TheImageIsNamedFromTheUrlsPathWithoutQueryOrFragment) {
    const std::string origin = server.origin();
    const struct {
        std::string target;
        std::string name;
        bool installed;
    } rows[] = {
        {"/d/Velmorin-4.3.5.dmg", "Velmorin-4.3.5.dmg", true},
        {"/d/Velmorin-4.3.5.dmg?v=2&sig=a/b#c", "Velmorin-4.3.5.dmg", true},
        {"/d/", "Velmorin_Update.dmg", true},
        {"/moved/Velmorin.dmg", "Velmorin.dmg", true},  // named from the URL asked for
        {"/d/Velmorin", "Velmorin", false},
        {"/d/.dmg", ".dmg", false},
        {"/d/Velmorin.DMG", "Velmorin.DMG", false},
        {"", origin.substr(7), false},  // nothing after the host: the host names it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        fs::remove_all(temp / row.name);
        installed.clear();
        events.clear();
        auto updated = update(origin + row.target);
        if (row.installed) {
            ASSERT_TRUE(updated) << updated.error();
            EXPECT_EQ(installed, std::vector<std::string>{temp / row.name});
        } else {
            ASSERT_FALSE(updated);
            EXPECT_EQ(updated.error(), kNotAnUpdateImageText);
            EXPECT_TRUE(installed.empty());
            // Tested only once it is all there: the whole body stays.
            EXPECT_EQ(read_file(temp / row.name), "image at " + (row.target.empty() ? "/" : row.target));
        }
        EXPECT_EQ(events.size(), 1u);
    }
}

TEST_F(DownloadUpdate, RefusedUrlsAndStatusesLeaveNoFileAndSendNoEvent) {
    const struct {
        std::string url;
        std::string text;
    } rows[] = {
        {"HTTP://127.0.0.1/Velmorin.dmg", "Invalid update URL"},
        {" " + server.url("/Velmorin.dmg"), "Invalid update URL"},
        {"http://updates.velmorin.app/Velmorin.dmg", "Invalid update URL"},
        {"ftp://127.0.0.1/Velmorin.dmg", "Invalid update URL"},
        {"https://", "builder error"},
        {server.url("/status/404/Velmorin.dmg"), "Download failed (404 Not Found)"},
        {server.url("/status/304/Velmorin.dmg"), "Download failed (304 Not Modified)"},
        {server.url("/status/413/Velmorin.dmg"), "Download failed (413 Payload Too Large)"},
        {server.url("/status/418/Velmorin.dmg"), "Download failed (418 I'm a teapot)"},
        {server.url("/status/599/Velmorin.dmg"), "Download failed (599 <unknown status code>)"},
    };
    for (const auto& row : rows) {
        auto updated = update(row.url);
        ASSERT_FALSE(updated) << row.url;
        EXPECT_EQ(updated.error(), row.text) << row.url;
    }
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(installed.empty());
    EXPECT_EQ(server.requests().size(), 5u);  // only the statuses were asked for
}

TEST_F(DownloadUpdate, ABodyThatBreaksOffKeepsThePartAndTheEventsSent) {
    const std::string url = server.url("/cut/Velmorin.dmg");
    auto updated = update(url);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "error decoding response body for url (" + url + ")");
    EXPECT_EQ(read_file(temp / "Velmorin.dmg"), "only a bit");
    EXPECT_EQ(events, std::vector<json>{progress(10, 1000, 1)});
    EXPECT_TRUE(installed.empty());
}

TEST_F(DownloadUpdate, AnEmptyBodyIsStoredAndInstalledWithoutAnEvent) {
    LoopbackHttpServer empty([](const std::string&, const auto& send) { send(http_response("200 OK", {}, "")); });
    ASSERT_TRUE(update(empty.url("/Velmorin.dmg")));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(installed, std::vector<std::string>{temp / "Velmorin.dmg"});
    EXPECT_EQ(fs::file_size(temp / "Velmorin.dmg"), 0u);
}

TEST_F(DownloadUpdate, FileFailuresAnswerTheSystemsText) {
    folder = temp / "missing";  // the temporary folder is not created
    EXPECT_EQ(update(server.url("/d/Velmorin.dmg")).error(), "No such file or directory (os error 2)");
    EXPECT_TRUE(stored().empty());

    folder = "/dev";  // a device that is always full
    EXPECT_EQ(update(server.url("/full")).error(), "No space left on device (os error 28)");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(installed.empty());
}

TEST_F(DownloadUpdate, TheInstallsErrorIsTheAnswer) {
    install_result = make_error("Couldn't open the update image: hdiutil: attach failed - image not recognized");
    EXPECT_EQ(update(server.url("/d/Velmorin.dmg")).error(),
              "Couldn't open the update image: hdiutil: attach failed - image not recognized");
    EXPECT_TRUE(fs::exists(temp / "Velmorin.dmg"));
}

// A client whose request ends, after redirects, at another address.
class RedirectedClient : public platform::HttpClient {
public:
    explicit RedirectedClient(std::string final_url) : final_url_(std::move(final_url)) {}
    std::optional<platform::HttpFailure> get(const std::string&, const HeadHandler& on_head,
                                             const ChunkHandler& on_chunk) override {
        if (auto head = on_head({200, std::nullopt, 4, final_url_}); !head) return platform::HttpFailure{std::nullopt, final_url_, head.error()};
        if (auto chunk = on_chunk("evil"); !chunk) return platform::HttpFailure{std::nullopt, final_url_, chunk.error()};
        return std::nullopt;
    }

private:
    std::string final_url_;
};

TEST_F(DownloadUpdate, ARedirectMayNotLeadWhereTheUrlCouldNot) {
    RedirectedClient to_plain_http("http://mirror.velmorin.app/Velmorin.dmg");
    EXPECT_EQ(update("https://updates.velmorin.app/Velmorin.dmg", &to_plain_http).error(),
              "error following redirect for url (http://mirror.velmorin.app/Velmorin.dmg)");
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(events.empty());

    RedirectedClient to_https("https://mirror.velmorin.app/Velmorin.dmg");
    EXPECT_TRUE(update("https://updates.velmorin.app/Velmorin.dmg", &to_https));
    EXPECT_EQ(installed_bytes, "evil");  // stored; the install's checks decide
}

TEST_F(DownloadUpdate, ASecondUpdateWhileOneRunsIsRefused) {
    std::optional<Result<void>> first;
    std::thread running([&] { first.emplace(update(server.url("/slow/Velmorin.dmg"))); });
    for (int i = 0; i < 500 && event_count() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(event_count(), 1u);

    EXPECT_EQ(update(server.url("/d/Velmorin.dmg")).error(),
              "An update is already being downloaded or installed \u2014 wait for it to finish.");
    EXPECT_EQ(server.requests().size(), 1u);

    gate.release();
    running.join();
    ASSERT_TRUE(first && first->ok());
    EXPECT_EQ(installed_bytes, "first!");
    EXPECT_TRUE(update(server.url("/d/Velmorin.dmg")));  // the slot is free again
}

// The command through the dispatcher: its argument, and events to every window of the shell. The
// test binary lies in no app bundle, so the install stops at its first check.
class ShellApp : public AppHandle {
public:
    void show_main_window() override {}
    [[noreturn]] void exit_process(int status) override { throw testing::Exited{status}; }
    void spawn_task(std::function<void()> work) override { work(); }
    ManagedState& state() override { return managed; }
    ShellServices* services() override { return &shell; }

    testing::FakeShell shell;
    ManagedState managed;
};

Result<Json> invoke(ShellApp& app, Json args) {
    std::optional<Result<Json>> answer;
    EXPECT_TRUE(handle_invoke({"download_and_install_update", std::move(args), "main",
                               [&](Result<Json> r) { answer.emplace(std::move(r)); }},
                              app));
    if (!answer) return make_error("no answer");
    return *answer;
}

TEST_F(DownloadUpdate, TheCommandReadsItsUrlAndSendsProgressToEveryWindow) {
    ShellApp app;
    EXPECT_EQ(invoke(app, json::object()).error(),
              "invalid args `url` for command `download_and_install_update`: command download_and_install_update "
              "missing required key url");
    EXPECT_EQ(invoke(app, {{"url", 7}}).error(),
              "invalid args `url` for command `download_and_install_update`: invalid type: integer `7`, expected a string");
    EXPECT_EQ(invoke(app, {{"url", "Https://x/Velmorin.dmg"}}).error(), "Invalid update URL");

    testing::ScopedEnv tmpdir("TMPDIR", temp.path());
    EXPECT_EQ(invoke(app, {{"url", server.url("/chunks/Velmorin.dmg")}}).error(),
              "Running outside an .app bundle \u2014 install the update manually.");
    ASSERT_EQ(app.shell.emitted.size(), 4u);
    for (const auto& [event, payload] : app.shell.emitted) EXPECT_EQ(event, "update-download-progress");
    EXPECT_EQ(app.shell.emitted.back().second, progress(100, 100, 100));
    EXPECT_EQ(read_file(temp / "Velmorin.dmg").size(), 100u);
}

}  // namespace
}  // namespace velmorin
