// download_and_install_update end to end up to the install: the real HTTP client against a server
// on 127.0.0.1, the image stored in a private folder in the temporary folder, progress events (on
// a clock the test moves) and the install recorded.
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
using testing::write_file;
using testing::TempDir;

// The gap lets the client read one piece before the next is sent. Without it two sends could
// arrive as one chunk, and the exact event lists in the tests would not hold.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

// Holds the /slow/ answer after its first piece until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    // The flag is set under the same lock the waiter checks it under, so a release between its
    // check and its sleep is not lost. It is never reset: later waits return at once.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    // The wait is bounded, so a test that fails before releasing the gate delays the server by ten
    // seconds at most instead of hanging it. A timeout is not reported; the handler simply sends
    // on.
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
    }
};

// Runs the real download with its surroundings replaced: serve() plays the server, temp holds the
// files, and the two callbacks passed by update() record what was reported and installed. Limits,
// clock step and install result are plain fields that a test changes before it calls update().
class DownloadUpdate : public ::testing::Test {
protected:
    // Blocks until the whole update has ended, with a new HTTP client each time. The services are
    // built from the fields on each call, so a changed folder, limit or install result counts from
    // the next call on.
    Result<void> update(const std::string& url) {
        auto http = platform::make_http_client();
        UpdateServices services{
            *http,
            folder,
            [this](const json& payload) {
                // One test runs an update on a second thread and polls event_count() meanwhile, so
                // the list is locked here and there. The tests read it directly only when no
                // update is running.
                std::lock_guard lock(mutex);
                events.push_back(payload);
            },
            [this](const std::string& image, const std::string& work_folder) -> Result<void> {
                // The name and the bytes are copied now because the work folder is removed before
                // the update returns; afterwards there is no image left to look at.
                installed.push_back(fs::path(image).filename());
                installed_bytes = read_file(image);
                work_folders.push_back(work_folder);
                // The image must lie directly in the work folder, and that folder must have mode
                // 0700: open to its owner and to nobody else.
                EXPECT_EQ(fs::path(image).parent_path(), work_folder);
                EXPECT_EQ(fs::status(work_folder).permissions(), fs::perms::owner_all);
                return install_result;
            },
        };
        services.max_bytes = max_bytes;
        services.low_speed = low_speed;
        // Time moves only when it is read, by one step per reading. The throttle therefore sees
        // the same intervals on a slow machine as on a fast one.
        services.now = [this] { return clock += step; };
        return download_and_install_update(url, services);
    }

    std::size_t event_count() {
        std::lock_guard lock(mutex);
        return events.size();
    }

    // Lists what lies in the temporary folder. A directory iterator promises no order, hence the
    // sort. An empty list after a call means that the private folder went away with its image.
    std::vector<std::string> stored() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Chooses the answer by path alone. Without a '?' find() gives npos and substr() keeps the
    // whole target. The strings are raw responses where the framing matters: missing, false or
    // unkept lengths.
    void serve(const std::string& target, const LoopbackHttpServer::Send& send) {
        const std::string path = target.substr(0, target.find('?'));
        if (path == "/chunks/Velmorin.dmg") {
            // The pieces of 29, 28, 1 and 42 bytes make up the announced 100, so the running
            // totals are 29, 57, 58 and 100.
            send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + std::string(29, 'a'));
            for (std::size_t size : {28u, 1u, 42u}) {
                pause();
                send(std::string(size, 'b'));
            }
        } else if (path == "/unsized/Velmorin.dmg") {
            // With no length announced, only the closing of the connection ends the body. The
            // client has 3 bytes after the first piece and 7 after the second.
            send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabc");
            pause();
            send("defg");
        } else if (path.starts_with("/status/")) {
            // "/status/" is eight characters, so the rest begins with the code. The reason phrase
            // sent here appears in none of the expected errors: their wording has to come from the
            // code, not from the server.
            send(http_response(path.substr(8) + " Whatever The Server Says", {}, "no"));
        } else if (path == "/endless/Velmorin.dmg") {  // no length, no end
            send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            const std::string piece(64 << 10, 'e');
            // send() turns false once the client has hung up, which is the one way out of this
            // loop.
            while (send(piece)) {
            }
        } else if (path == "/lying/Velmorin.dmg") {  // announces 100 bytes, sends chunks for ever
            // Where both headers are present, HTTP lets the chunked framing decide where the body
            // ends. The harmless length passes a check of the head, so the limit has to hold for
            // the bytes that really arrive. The size "10000" is hexadecimal, 65536 bytes.
            send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            const std::string chunk = "10000\r\n" + std::string(0x10000, 'l') + "\r\n";
            while (send(chunk)) {
            }
        } else if (path == "/huge/Velmorin.dmg") {  // announces more than an update may be
            // Only 1000 bytes follow, far below the limit the test sets, so counting received
            // bytes could not give the "too large" answer. It has to come from the announced
            // length.
            send("HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\nConnection: close\r\n\r\n" + std::string(1000, 'h'));
        } else if (path == "/stalled/Velmorin.dmg") {  // stops sending until the test ends
            send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nsome");
            // The 4 bytes sent and the 96 held back add up to the announced length: the body is
            // valid, merely late, and only the low-speed limit can end the transfer early.
            gate.wait();
            send(std::string(96, 's'));
        } else if (path == "/cut/Velmorin.dmg") {
            send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nonly a bit");
        } else if (path == "/moved/Velmorin.dmg") {
            send(http_response("302 Found", {"Location: /elsewhere/image"}, ""));
        } else if (path == "/slow/Velmorin.dmg") {
            // Three of six bytes go out, enough for one progress event, and the transfer then
            // stays open until the gate is released. Together the halves read "first!".
            send("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nfir");
            gate.wait();
            send("st!");
        } else {
            // Any other path succeeds, including the target of the redirect above. The short body
            // arrives as one chunk and so makes one event.
            send(http_response("200 OK", {}, "image at " + path));
        }
    }

    // Members are built in the order they are declared, and folder is initialised from temp, so
    // temp has to stay above it.
    TempDir temp;
    std::string folder = temp.path();
    std::mutex mutex;
    std::vector<json> events;
    std::vector<std::string> installed;  // file names
    std::vector<std::string> work_folders;
    std::string installed_bytes;
    std::uint64_t max_bytes = kMaxUpdateBytes;
    platform::LowSpeedLimit low_speed = kUpdateLowSpeed;
    // Each chunk a second after the last: every one is reported.
    ProgressThrottle::Clock::time_point clock{};
    ProgressThrottle::Clock::duration step = std::chrono::seconds(1);
    // What the recorded install answers. It succeeds unless a test puts an error here.
    Result<void> install_result = {};
    Gate gate;
    // Declared last and so destroyed first: the handler uses the gate and the other members, which
    // must outlive the server.
    LoopbackHttpServer server{[this](const std::string& target, const auto& send) { serve(target, send); }};
};

json progress(std::uint64_t downloaded, std::uint64_t total, std::int64_t percent) {
    return {{"downloaded", downloaded}, {"total", total}, {"percent", percent}};
}

TEST_F(DownloadUpdate, EveryChunkIsWrittenThenReportedAndTheImageInstalled) {
    ASSERT_TRUE(update(server.url("/chunks/Velmorin.dmg")));
    // The percents look one too low but are exact: 29 / 100 * 100 in double arithmetic is
    // 28.999999999999996, which is cut to 28. In the same way 57 gives 56 and 58 gives 57.
    // Multiplying before dividing would change these numbers, and with them what the windows are
    // shown.
    EXPECT_EQ(events, (std::vector<json>{progress(29, 100, 28), progress(57, 100, 56), progress(58, 100, 57),
                                         progress(100, 100, 100)}));
    EXPECT_EQ(installed, std::vector<std::string>{"Velmorin.dmg"});
    EXPECT_EQ(installed_bytes, std::string(29, 'a') + std::string(71, 'b'));
    // The client sends no header of the program's own.
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.find("User-Agent"), std::string::npos) << request;
}

TEST_F(DownloadUpdate, ProgressIsReportedAtMostFourTimesASecondWithTheLastChunkAlways) {
    // The second and third chunks come 100 and 200 ms after the first report, less than the
    // quarter second between reports, and are dropped. The fourth completes the announced 100
    // bytes and is reported whatever the time.
    step = std::chrono::milliseconds(100);
    ASSERT_TRUE(update(server.url("/chunks/Velmorin.dmg")));
    EXPECT_EQ(events, (std::vector<json>{progress(29, 100, 28), progress(100, 100, 100)}));

    // Without an announced length the end of the body tells which chunk was the last.
    events.clear();
    // The clock now stands still, so no later chunk ever becomes due by time. The event for 7
    // bytes can only come from the end of the body.
    step = {};
    ASSERT_TRUE(update(server.url("/unsized/Velmorin.dmg")));
    EXPECT_EQ(events, (std::vector<json>{progress(3, 0, -1), progress(7, 0, -1)}));

    // A fast endless body: a handful of events, not one per chunk.
    events.clear();
    // At 1 ms per reading 250 chunks go by between two reports, so 8 MiB yields few events. The
    // bound of 40 leaves room for chunks of varying size.
    step = std::chrono::milliseconds(1);
    max_bytes = 8 << 20;
    EXPECT_EQ(update(server.url("/endless/Velmorin.dmg")).error(), kUpdateTooLargeText);
    EXPECT_LE(events.size(), 40u);
    // The last chunk stored is reported, though the download failed.
    EXPECT_GE(events.back()["downloaded"].get<std::uint64_t>(), (8u << 20) - (64u << 10));
    EXPECT_EQ(events.back()["total"], 0);
}

TEST_F(DownloadUpdate, WithoutAnAnnouncedLengthTheTotalIsZeroAndThePercentMinusOne) {
    ASSERT_TRUE(update(server.url("/unsized/Velmorin.dmg")));
    // A second apart, both chunks are due when they arrive. The end of the body must not report
    // the 7 bytes again.
    EXPECT_EQ(events, (std::vector<json>{progress(3, 0, -1), progress(7, 0, -1)}));
    EXPECT_EQ(installed_bytes, "abcdefg");
}

TEST_F(DownloadUpdate, TheImageIsNamedFromTheUrlsPathWithoutQueryOrFragment) {
    const std::string origin = server.origin();
    // The name is what follows the last slash of the path; a slash in the query, as in "sig=a/b",
    // does not count. An empty name gets the default one. To be installed it must end in
    // lower-case ".dmg" with something before it, so ".dmg" alone and ".DMG" are refused.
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
        // The rows share one fixture, so the records of the row before are cleared for the counts
        // to hold.
        installed.clear();
        events.clear();
        auto updated = update(origin + row.target);
        if (row.installed) {
            ASSERT_TRUE(updated) << updated.error();
            EXPECT_EQ(installed, std::vector<std::string>{row.name});
        } else {
            ASSERT_FALSE(updated);
            EXPECT_EQ(updated.error(), kNotAnUpdateImageText);
            EXPECT_TRUE(installed.empty());
        }
        EXPECT_EQ(events.size(), 1u);  // tested only once it is all there
        EXPECT_TRUE(stored().empty());  // the private folder goes with the call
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

// Bodies that end early, stall, or never end: the download stops, and no file is left.
TEST_F(DownloadUpdate, ABodyThatBreaksOffStallsOrGrowsTooLargeLeavesNoFile) {
    max_bytes = 1 << 20;
    // Stop when fewer than 1000 bytes a second arrive for one second, well before the gate's ten
    // seconds run out.
    low_speed = {1000, 1};
    // Three rows reach the size limit by different ways: no length, a false length, and a length
    // that is itself too large. A connection cut short and a stalled one give the same text.
    const struct {
        std::string target;
        std::string error;
    } rows[] = {
        {"/cut/Velmorin.dmg", "error decoding response body for url (" + server.url("/cut/Velmorin.dmg") + ")"},
        {"/endless/Velmorin.dmg", std::string(kUpdateTooLargeText)},
        {"/lying/Velmorin.dmg", std::string(kUpdateTooLargeText)},
        {"/huge/Velmorin.dmg", std::string(kUpdateTooLargeText)},
        // Last: the server holds this one until the test ends.
        {"/stalled/Velmorin.dmg", "error decoding response body for url (" + server.url("/stalled/Velmorin.dmg") + ")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        auto updated = update(server.url(row.target));
        ASSERT_FALSE(updated);
        EXPECT_EQ(updated.error(), row.error);
        EXPECT_TRUE(stored().empty());
        EXPECT_TRUE(installed.empty());
    }
    // Frees the handler of the stalled row, which would otherwise sit out the rest of the gate's
    // time.
    gate.release();
}

TEST_F(DownloadUpdate, AnEmptyBodyIsStoredAndInstalledWithoutAnEvent) {
    // A server of its own, because the fixture's default route always sends some bytes. No bytes
    // means no chunk, so there is no last chunk to report either; the empty file still goes to the
    // install.
    LoopbackHttpServer empty([](const std::string&, const auto& send) { send(http_response("200 OK", {}, "")); });
    ASSERT_TRUE(update(empty.url("/Velmorin.dmg")));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(installed, std::vector<std::string>{"Velmorin.dmg"});
    EXPECT_EQ(installed_bytes, "");
}

TEST_F(DownloadUpdate, FileFailuresAnswerTheSystemsText) {
    folder = temp / "missing";  // the temporary folder is not created
    EXPECT_EQ(update(server.url("/d/Velmorin.dmg")).error(), "No such file or directory (os error 2)");
    EXPECT_TRUE(stored().empty());
    // The private folder is made before the request, so a folder that cannot be made costs no
    // download.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadUpdate, TheInstallsErrorIsTheAnswer) {
    // The download succeeds and only the install fails. Its text must come back unchanged, and the
    // image must be removed just as after a success.
    install_result = make_error("Couldn't open the update image: hdiutil: attach failed - image not recognized");
    EXPECT_EQ(update(server.url("/d/Velmorin.dmg")).error(),
              "Couldn't open the update image: hdiutil: attach failed - image not recognized");
    EXPECT_TRUE(stored().empty());
}

// Whatever waits in the shared temporary folder under the names an update used to take is
// neither written through nor reused: the image goes into a new private folder.
TEST_F(DownloadUpdate, NothingPreparedInTheTemporaryFolderIsUsed) {
    TempDir elsewhere;
    write_file(elsewhere / "victim", "precious");
    // A write to this fixed name would follow the link and overwrite the victim file outside the
    // folder.
    fs::create_symlink(elsewhere / "victim", temp / "Velmorin.dmg");
    // These links carry folder names built from a process id, for this process and the next one.
    // Using one as the work folder would put the image into the other directory.
    for (int pid : {int(::getpid()), int(::getpid()) + 1}) fs::create_symlink(elsewhere.path(), temp / ("velmorin-update-" + std::to_string(pid)));

    ASSERT_TRUE(update(server.url("/chunks/Velmorin.dmg")));
    EXPECT_EQ(installed_bytes.size(), 100u);
    EXPECT_EQ(read_file(elsewhere / "victim"), "precious");
    // The new folder shares the prefix of the planted links but is a fresh entry of the temporary
    // folder itself.
    EXPECT_EQ(fs::path(work_folders.at(0)).parent_path(), temp.path());
    EXPECT_TRUE(fs::path(work_folders.at(0)).filename().string().starts_with("velmorin-update-"));
    EXPECT_FALSE(fs::exists(work_folders.at(0)));  // removed with the image when the call ended
    EXPECT_EQ(stored().size(), 3u);                // only what was prepared
}

// The rule of the URL holds for every URL the client requests: a redirect to where the URL could
// not lead is refused before anything is sent there, and a NUL cannot hide the host requested.
TEST_F(DownloadUpdate, NoRequestGoesWhereTheUrlCouldNotLead) {
    LoopbackHttpServer other([](const std::string&, const auto& send) { send(http_response("200 OK", {}, "evil")); },
                             "127.0.0.2");
    LoopbackHttpServer redirecting([&](const std::string& target, const auto& send) {
        send(http_response("302 Found", {"Location: " + other.url(target)}, ""));
    });
    const std::string to_other = redirecting.url("/to/Velmorin.dmg");
    using namespace std::string_literals;
    // In the second row the host after the '@' is the permitted one, but a reader that stops at
    // the NUL sees only 127.0.0.2. The s suffix keeps that NUL in the string. In the third row the
    // line break would otherwise add a header to the request.
    const struct {
        std::string url;
        std::string error;
    } rows[] = {
        {to_other, "error following redirect for url (" + other.url("/to/Velmorin.dmg") + ")"},
        {other.origin() + "\0@"s + server.url("/d/Velmorin.dmg").substr(7), "Invalid update URL"},
        {server.url("/d/Velmorin.dmg\r\nX: y"), "Invalid update URL"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(update(row.url).error(), row.error);
    }
    EXPECT_TRUE(other.requests().empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(DownloadUpdate, ASecondUpdateWhileOneRunsIsRefused) {
    // Filled by the other thread and read only after join(), so it needs no lock.
    std::optional<Result<void>> first;
    std::thread running([&] { first.emplace(update(server.url("/slow/Velmorin.dmg"))); });
    // Waits up to five seconds, 500 times 10 ms, for the first event. It proves that the first
    // update is in the middle of its download when the second one starts.
    for (int i = 0; i < 500 && event_count() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(event_count(), 1u);

    EXPECT_EQ(update(server.url("/d/Velmorin.dmg")).error(),
              "An update is already being downloaded or installed \u2014 wait for it to finish.");
    // The refusal comes before any request: the server has seen only the first update.
    EXPECT_EQ(server.requests().size(), 1u);

    // Must come before join(), which waits for a download that the gate is holding up.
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
    // Throws instead of ending the process, which would take the whole test run with it.
    [[noreturn]] void exit_process(int status) override { throw testing::Exited{status}; }
    // Runs the work on the spot, so the command's answer is there by the time handle_invoke()
    // returns.
    void spawn_task(std::function<void()> work) override { work(); }
    ManagedState& state() override { return managed; }
    ShellServices* services() override { return &shell; }

    testing::FakeShell shell;
    ManagedState managed;
};

// Turns the callback's answer into a return value. A command that never answers becomes an error
// here rather than a read of an empty optional.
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

    // The command takes its temporary folder from the environment, not from the fixture's field.
    // Pointing it at temp lets stored() check that nothing stays behind.
    testing::ScopedEnv tmpdir("TMPDIR", temp.path());
    EXPECT_EQ(invoke(app, {{"url", server.url("/chunks/Velmorin.dmg")}}).error(),
              "Running outside an .app bundle \u2014 install the update manually.");
    // The command runs on the real clock, so how many middle chunks are reported depends on
    // timing. Only the first and the last event are certain.
    ASSERT_GE(app.shell.emitted.size(), 2u);
    for (const auto& [event, payload] : app.shell.emitted) EXPECT_EQ(event, "update-download-progress");
    EXPECT_EQ(app.shell.emitted.front().second, progress(29, 100, 28));
    EXPECT_EQ(app.shell.emitted.back().second, progress(100, 100, 100));
    EXPECT_TRUE(stored().empty());
}

}  // namespace
}  // namespace velmorin
