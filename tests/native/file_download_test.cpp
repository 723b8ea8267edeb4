// A body streamed into a file with a size limit, against a server on 127.0.0.1: what is kept,
// what is refused, and that a failure leaves no file.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>

#include "platform/file_download.h"
#include "platform/files.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

namespace velmorin {
namespace {

namespace fs = std::filesystem;
using testing::http_response;
using testing::LoopbackHttpServer;
using testing::read_file;
using testing::TempDir;

// Each target matches one condition at most. Those that pass false to http_response() leave out
// its own Content-Length, so that the length is missing or can be given by hand.
void serve(const std::string& target, const LoopbackHttpServer::Send& send) {
    if (target == "/exact") send(http_response("200 OK", {}, std::string(100, 'x')));
    if (target == "/unsized") send(http_response("200 OK", {}, std::string(100, 'u'), false));
    if (target == "/endless") {
        send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        while (send(std::string(64 << 10, 'e'))) {
        }
    }
    if (target == "/lying") {  // a length, then a chunked body that does not keep to it
        send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n");
        // The chunk size is hexadecimal: "100" announces 256 bytes. Three chunks make 768 bytes
        // and fit the limit of 1000; the fourth would make 1024.
        while (send("100\r\n" + std::string(0x100, 'l') + "\r\n")) {
        }
    }
    // One byte over the limit of 1000, with no body behind it.
    if (target == "/too-long") send(http_response("200 OK", {"Content-Length: 1001"}, "", false));
    if (target == "/cut") send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a bit");
    if (target == "/missing") send(http_response("404 Not Found", {}, "gone"));
}

TEST(FileDownload, StoresUpToTheLimitAndRemovesThePartialFileOnEveryFailure) {
    LoopbackHttpServer server(serve);
    // The error is compared as a prefix, since the text for a broken body goes on with a URL whose
    // port changes from run to run.
    const struct {
        const char* target;
        const char* error;  // empty: stored
        std::size_t size;
    } rows[] = {
        {"/exact", "", 100},
        {"/unsized", "", 100},
        {"/endless", "too large", 0},
        {"/lying", "too large", 0},
        {"/too-long", "too large", 0},  // refused on its announced length, before any byte
        {"/cut", "error decoding response body for url (", 0},
        {"/missing", "Download failed (404 Not Found)", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target);
        TempDir dir;
        auto http = platform::make_http_client();
        platform::FileDownload download;
        download.max_bytes = 1000;
        download.too_large_text = "too large";
        std::uint64_t last_stored = 0;
        // Called with the head, before any of the body is stored. An error returned here ends the
        // download with that text and creates no file, as the 404 row shows.
        download.create = [&](const platform::HttpHead& head) -> Result<platform::CreatedFile> {
            if (head.status != 200) return make_error("Download failed (404 Not Found)");
            VELMORIN_TRY(auto file, platform::create_new_file(dir / "body"));
            // The path travels with the open file, so that the download can remove the file when
            // something fails later.
            return platform::CreatedFile{std::move(file), dir / "body"};
        };
        // The first number is the running total, not the size of the chunk, so its last value must
        // equal the file's size.
        download.stored = [&](std::uint64_t stored, std::uint64_t) { last_stored = stored; };
        auto saved = platform::download_to_file(*http, server.url(row.target), download);
        if (*row.error == '\0') {
            ASSERT_TRUE(saved) << saved.error();
            EXPECT_EQ(saved.value(), dir / "body");
            EXPECT_EQ(fs::file_size(saved.value()), row.size);
            EXPECT_EQ(last_stored, row.size);
        } else {
            ASSERT_FALSE(saved);
            EXPECT_TRUE(saved.error().starts_with(row.error)) << saved.error();
            EXPECT_FALSE(fs::exists(dir / "body"));
            // Even a body that is too large is never stored past the limit: the chunk that would
            // cross it is not counted.
            EXPECT_LE(last_stored, 1000u);
        }
    }
}

TEST(FileDownload, AWriteThatFailsRemovesTheFile) {
    LoopbackHttpServer server(serve);
    TempDir dir;
    auto http = platform::make_http_client();
    platform::FileDownload download;
    download.max_bytes = 1000;
    download.create = [&](const platform::HttpHead&) -> Result<platform::CreatedFile> {
        // A real file is created first so that there is something to remove. Its descriptor is
        // then replaced by one for /dev/full, where each write fails with ENOSPC, error 28, while
        // the path still names the real file.
        VELMORIN_TRY(auto file, platform::create_new_file(dir / "body"));
        // Writes go to a device that is always full.
        return platform::CreatedFile{platform::UniqueFd(::open("/dev/full", O_WRONLY | O_CLOEXEC)), dir / "body"};
    };
    EXPECT_EQ(platform::download_to_file(*http, server.url("/exact"), download).error(),
              "No space left on device (os error 28)");
    EXPECT_FALSE(fs::exists(dir / "body"));
}

}  // namespace
}  // namespace velmorin
