// save_image_to_downloads end to end: the real HTTP client against a server on 127.0.0.1, real
// files in a temporary folder, and a recording stand-in for the file manager.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "commands/save_image.h"
#include "support/loopback_http_server.h"
#include "support/null_app.h"
#include "support/temp_dir.h"

namespace velmorin {
namespace {

namespace fs = std::filesystem;
using testing::http_response;
using testing::LoopbackHttpServer;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Only the start looks like a PNG; the type the tests rely on comes from the Content-Type header.
// The line endings inside would show up any text translation when the file is read back.
const std::string kPng = "\x89PNG\r\n\x1a\n-pixels-";

// Serves what the cases need: /plain/... as image/png, /typed/<type>/... with that type,
// /status/N, redirects, a body cut short.
void images(const std::string& target, const LoopbackHttpServer::Send& send) {
    // The query is cut first, so /typed/image~png/view?file=cat.png is matched by its path alone.
    // Without a question mark, find gives npos and substr keeps the whole target.
    const std::string path = target.substr(0, target.find('?'));
    if (path.starts_with("/status/")) {
        // For /status/404 the status line reads "404 Whatever The Server Says". The failure test
        // expects "404 Not Found", which shows that the reason in the message is not taken from
        // the server.
        send(http_response(path.substr(8) + " Whatever The Server Says", {"Content-Type: image/png"}, "no"));
    } else if (path.starts_with("/typed/")) {
        // The type starts after the 7 characters of /typed/ and runs to the next slash, so a slash
        // inside it has to be written as a tilde: /typed/image~png/view is served as image/png.
        const auto end = path.find('/', 7);
        std::string type = path.substr(7, end - 7);
        for (auto& c : type)
            if (c == '~') c = '/';
        send(http_response("200 OK", {"Content-Type: " + type}, kPng));
    } else if (path == "/empty.png") {
        send(http_response("200 OK", {"Content-Type: image/png"}, ""));
    } else if (path == "/cut.png") {
        // Announces 1000 bytes and sends 10, so the save fails only after the 200 has been
        // accepted and the body begun.
        send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 1000\r\n\r\nonly a bit");
    } else if (path == "/moved") {
        send(http_response("302 Found", {"Location: /typed/image~gif/final.gif"}, ""));
    } else if (path == "/loop.png") {
        // Points back at itself, so following it can end only when the client gives up.
        send(http_response("307 Temporary Redirect", {"Location: /loop.png"}, ""));
    } else {
        send(http_response("200 OK", {"Content-Type: image/png"}, kPng));
    }
}

class SaveImage : public ::testing::Test {
protected:
    // The services are built anew for each save, so a test changes destination or max_bytes simply
    // by assigning to them before the call.
    Result<std::string> save(const std::string& url) {
        auto http = platform::make_http_client();
        SaveImageServices services{*http, [this] { return destination; },
                                   [this](const std::string& path) { revealed.push_back(path); }, max_bytes};
        return save_image_to_downloads(url, services);
    }

    // Sorted because a directory iterator gives no fixed order. A missing folder counts as empty,
    // so "no file left" can be checked whether or not the folder was made.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (fs::exists(downloads))
            for (const auto& entry : fs::directory_iterator(downloads)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are initialised in the order they are declared: downloads is built from home and
    // destination from downloads, so these three must stay in this order.
    TempDir home;
    std::string downloads = home / "Downloads";
    std::optional<std::string> destination = downloads;
    std::vector<std::string> revealed;
    std::uint64_t max_bytes = kMaxSavedImageBytes;
    LoopbackHttpServer server{images};
};

TEST_F(SaveImage, SavesUnderTheNameFromTheUrlAndTheTypesExtension) {
    // All cases save into the same folder, so their expected names must differ, or a later one
    // would get a number. The type adds an extension only where the name has none: view.php stays
    // as it is although the type is JPEG, and a path ending in a slash falls back to image.jpg.
    // The type in capitals adds nothing, so upper stays bare.
    const struct {
        const char* target;
        const char* name;
    } cases[] = {
        {"/a/photo.png?size=large#top", "photo.png"},
        {"/typed/image~png/view?file=cat.png", "view.png"},
        {"/typed/image~jpeg;%20charset=utf-8/view.php?id=3", "view.php"},
        {"/typed/image~jpeg/pics/", "image.jpg"},
        {"/typed/IMAGE~PNG/upper", "upper"},
        {"/typed/image~svg+xml/logo", "logo.svg"},
        {"/my%20photo.png", "my20photo.png"},
        {"/cat(1)!.png", "cat1.png"},
        {"/....", "image.png"},
        {"/moved", "moved.gif"},  // named from the URL asked for, typed by the final response
    };
    for (const auto& c : cases) {
        auto saved = save(server.url(c.target));
        ASSERT_TRUE(saved.ok()) << c.target << ": " << saved.error();
        EXPECT_EQ(saved.value(), downloads + "/" + c.name) << c.target;
        EXPECT_EQ(read_file(saved.value()), kPng) << c.target;
        ASSERT_FALSE(revealed.empty());
        EXPECT_EQ(revealed.back(), saved.value()) << c.target;
    }
}

TEST_F(SaveImage, NeverReplacesWhatIsThere) {
    fs::create_directories(downloads);
    write_file(downloads + "/photo.png", "mine");
    write_file(downloads + "/photo (1).png", "mine too");
    fs::create_directory(downloads + "/view.png");  // a folder of that name counts as taken
    // The link's target does not exist, so a check that follows links would take this name for
    // free.
    fs::create_symlink(home / "elsewhere.png", downloads + "/dangling.png");
    write_file(downloads + "/archive.tar.gz", "old");
    write_file(downloads + "/noext", "old");

    // The plain name and number 1 are taken, so this save gets 2. That file then blocks the next
    // save of the same URL, which gets 3.
    EXPECT_EQ(save(server.url("/photo.png")).value(), downloads + "/photo (2).png");
    EXPECT_EQ(save(server.url("/photo.png")).value(), downloads + "/photo (3).png");
    EXPECT_EQ(save(server.url("/typed/image~png/view")).value(), downloads + "/view (1).png");
    // The number goes before the last dot only, giving archive.tar (1).gz; a name without a dot,
    // as in the next case, gets it at the end.
    EXPECT_EQ(save(server.url("/archive.tar.gz")).value(), downloads + "/archive.tar (1).gz");
    EXPECT_EQ(save(server.url("/typed/text~plain/noext")).value(), downloads + "/noext (1)");
    // A link in the way is neither followed nor replaced.
    EXPECT_EQ(save(server.url("/dangling.png")).value(), downloads + "/dangling (1).png");
    EXPECT_FALSE(fs::exists(home / "elsewhere.png"));
    EXPECT_TRUE(fs::is_symlink(downloads + "/dangling.png"));

    EXPECT_EQ(read_file(downloads + "/photo.png"), "mine");
    EXPECT_EQ(read_file(downloads + "/photo (1).png"), "mine too");
    EXPECT_EQ(read_file(downloads + "/archive.tar.gz"), "old");
}

// The page downloads take their name this way too: the engine is then given the file made here.
TEST(CreateFreeFile, MakesTheFirstFreeNameEmptyAndSaysWhichCandidateItIs) {
    TempDir home;
    const std::string folder = home / "d";
    fs::create_directories(folder);
    write_file(folder + "/list.csv", "mine");
    fs::create_symlink(home / "elsewhere.csv", folder + "/list (1).csv");  // looks free, is not

    auto first = create_free_file(folder, "list.csv");
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first.value().path, folder + "/list (2).csv");
    // n is the number in the brackets, so a caller can tell which candidate won without parsing
    // the path.
    EXPECT_EQ(first.value().n, 2u);
    EXPECT_EQ(read_file(folder + "/list (2).csv"), "");
    // The file made by the first call is empty but still holds its name, so the same request moves
    // on to 3.
    auto second = create_free_file(folder, "list.csv");
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(second.value().n, 3u);
    EXPECT_EQ(read_file(folder + "/list.csv"), "mine");
    EXPECT_FALSE(fs::exists(home / "elsewhere.csv"));
    // Unlike a save, this function does not make the folder: a missing one is a failure.
    EXPECT_EQ(create_free_file(home / "missing", "list.csv").ok(), false);
}

TEST_F(SaveImage, TheBodyGoesToTheFileAsItComes) {
    // The server sends the head and a first piece, and finishes the body only once that piece is
    // in the file: the save holds no body of its own in memory.
    const std::string file = downloads + "/stream.png";
    bool seen_in_file = false;
    LoopbackHttpServer streaming([&](const std::string&, const auto& send) {
        // The length of 8 is "first" plus "end", so the save cannot finish before the handler has
        // stopped looking at the file.
        send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 8\r\n\r\nfirst");
        // Waits at most 500 times 10 ms, about five seconds, and then sends the rest anyway. A
        // save that held the body back would fail the expectation below instead of hanging the
        // test.
        for (int i = 0; i < 500 && !seen_in_file; ++i) {
            seen_in_file = fs::exists(file) && read_file(file) == "first";
            if (!seen_in_file) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        send("end");
    });
    auto saved = save(streaming.url("/stream.png"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_TRUE(seen_in_file);
    EXPECT_EQ(saved.value(), file);
    EXPECT_EQ(read_file(saved.value()), "firstend");
}

TEST_F(SaveImage, ABodyBeyondTheLimitStopsTheSaveAndLeavesNoFile) {
    // Set to 1048576 bytes, which the error text gives as 1 MiB.
    max_bytes = 1 << 20;
    // A body that never ends, one with no length that passes the limit, and one whose announced
    // length is beyond it (refused before anything is written).
    LoopbackHttpServer lying([&](const std::string& target, const auto& send) {
        const std::string piece(64 << 10, 'x');
        if (target == "/endless.png") {
            send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
            // Ends only when send reports failure, so it relies on the client dropping the
            // connection once the limit is passed.
            while (send(piece)) {
            }
        } else if (target == "/long.png") {
            send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
            // 24 pieces of 64 KiB make 1.5 MiB. The limit is reached with the 16th piece and
            // passed with the 17th, and no Content-Length warns of it.
            for (int i = 0; i < 24 && send(piece); ++i) {
            }
        } else {
            // Only 64 KiB follow the head, far below the limit, so the expected error can come
            // only from the announced length.
            send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 5000000000\r\n\r\n" + piece);
        }
    });
    for (const char* target : {"/endless.png", "/long.png", "/announced.png"}) {
        auto saved = save(lying.url(target));
        ASSERT_FALSE(saved.ok()) << target;
        EXPECT_EQ(saved.error(), "The image is larger than 1 MiB") << target;
        EXPECT_TRUE(entries().empty()) << target;
    }
    EXPECT_TRUE(revealed.empty());
    // Exactly the limit is still an image.
    LoopbackHttpServer exact([](const std::string&, const auto& send) {
        // The limit is inclusive: 1048576 bytes pass and only a byte more would be refused, so the
        // comparison must not be "at least".
        send(http_response("200 OK", {"Content-Type: image/png"}, std::string(1 << 20, 'x')));
    });
    auto saved = save(exact.url("/exact.png"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(fs::file_size(saved.value()), std::uintmax_t(1) << 20);
}

TEST_F(SaveImage, EmptyBodiesMakeEmptyFilesAndMissingFoldersAreMade) {
    destination = home / "deep/er/Downloads";
    auto saved = save(server.url("/empty.png"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved.value(), home / "deep/er/Downloads/empty.png");
    EXPECT_EQ(fs::file_size(saved.value()), 0u);
}

TEST_F(SaveImage, FailuresAnswerTheirTextAndLeaveNoFile) {
    const std::string cut = server.url("/cut.png");
    const struct {
        std::string url;
        std::string text;
        bool folder_made;
    } cases[] = {
        {"HTTP://127.0.0.1/x.png", "Unsupported image URL", false},
        {" " + server.url("/x.png"), "Unsupported image URL", false},
        {"data:image/png;base64,AAAA", "Unsupported image URL", false},
        {"http://", "builder error", false},
        {server.url("/status/404"), "Download failed (404 Not Found)", false},
        {server.url("/status/413"), "Download failed (413 Payload Too Large)", false},
        {server.url("/status/599"), "Download failed (599 <unknown status code>)", false},
        {server.url("/status/304"), "Download failed (304 Not Modified)", false},
        {server.url("/loop.png"), "error following redirect for url (" + server.url("/loop.png") + ")", false},
        {cut, "error decoding response body for url (" + cut + ")", true},
    };
    for (const auto& c : cases) {
        // Removed before every case, so that folder_made speaks for this case alone.
        fs::remove_all(downloads);
        auto saved = save(c.url);
        ASSERT_FALSE(saved.ok()) << c.url;
        EXPECT_EQ(saved.error(), c.text) << c.url;
        EXPECT_EQ(fs::exists(downloads), c.folder_made) << c.url;
        EXPECT_TRUE(entries().empty()) << c.url;
    }
    EXPECT_TRUE(revealed.empty());
    // A refused URL never reaches the network.
    for (const auto& request : server.requests()) EXPECT_EQ(request.find("/x.png"), std::string::npos) << request;
}

TEST_F(SaveImage, FileSystemFailuresAnswerTheSystemsText) {
    // A regular file stands where a parent folder is needed, so making the folder fails with
    // ENOTDIR, which is 20 on Linux.
    write_file(home / "a-file", "");
    destination = home / "a-file/Downloads";
    EXPECT_EQ(save(server.url("/photo.png")).error(), "Not a directory (os error 20)");

    destination = std::nullopt;
    EXPECT_EQ(save(server.url("/photo.png")).error(), "unknown path");

    destination = downloads;
    // The name has 304 characters, more than the 255 bytes that common Linux file systems allow,
    // so creating the file fails and nothing is left behind.
    EXPECT_EQ(save(server.url("/" + std::string(300, 'n') + ".png")).error(), "File name too long (os error 36)");
    EXPECT_TRUE(entries().empty());
}

TEST_F(SaveImage, AnswersThePathThroughALinkedFolderAndRevealsTheResolvedOne) {
    fs::create_directory(home / "real");
    fs::create_directory_symlink(home / "real", downloads);
    auto saved = save(server.url("/photo.png"));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved.value(), downloads + "/photo.png");
    ASSERT_EQ(revealed.size(), 1u);
    // The expected path is resolved as well, because the temporary folder may itself lie behind a
    // link.
    EXPECT_EQ(revealed[0], fs::canonical(home / "real").string() + "/photo.png");
}

TEST_F(SaveImage, TheFileGetsTheUsualPermissions) {
    // With this mask a file asked for with 0666 ends as 0644 and a folder asked for with 0777 as
    // 0755, whatever mask the test was started with. The mask belongs to the whole process, so it
    // is put back before the first ASSERT, which could leave the function early.
    const mode_t old_mask = ::umask(022);
    auto saved = save(server.url("/photo.png"));
    ::umask(old_mask);
    ASSERT_TRUE(saved.ok()) << saved.error();
    struct stat info {};
    ASSERT_EQ(::stat(saved.value().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(downloads.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST(SaveImageCommand, ReadsUrlAsAStringArgument) {
    testing::NullApp app;
    // The key is uri, not url, so the argument counts as missing. The three calls fail in turn on
    // a missing key, a wrong type and an unsupported scheme, so none of them needs a server.
    CommandCall call{"save_image_to_downloads", Json{{"uri", "https://a/x.png"}}, "main", nullptr};
    EXPECT_EQ(save_image_to_downloads_command(call, app).error(),
              "invalid args `url` for command `save_image_to_downloads`: command save_image_to_downloads missing "
              "required key url");
    call.args = Json{{"url", 5}};
    EXPECT_EQ(save_image_to_downloads_command(call, app).error(),
              "invalid args `url` for command `save_image_to_downloads`: invalid type: integer `5`, expected a string");
    call.args = Json{{"url", "ftp://a/x.png"}};
    EXPECT_EQ(save_image_to_downloads_command(call, app).error(), "Unsupported image URL");
}

}  // namespace
}  // namespace velmorin
