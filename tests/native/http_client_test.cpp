// The libcurl client against a server on 127.0.0.1: the head before the body, the body in
// pieces, redirects, and which failure is which.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/curl_library.h"
#include "platform/http_client.h"
#include "support/loopback_http_server.h"

namespace velmorin {
namespace {

using platform::HttpHead;
using testing::http_response;
using testing::LoopbackHttpServer;

// What one get() saw, in order.
struct Seen {
    std::vector<std::string> events;  // "head", then "chunk" per piece
    std::optional<HttpHead> head;
    std::string body;
    // Shows whether the body was streamed: a client that gathered it first would hand over one
    // huge piece.
    std::size_t largest_chunk = 0;
    // Empty when the request succeeded.
    std::optional<platform::HttpFailure> failure;
};

// Performs one request and records what both handlers were given. They write to a local by
// reference, which works because get() has finished with them when it returns. An error as
// head_answer makes the head handler refuse the response.
Seen fetch(const std::string& url, Result<void> head_answer = {}, const platform::HttpOptions& options = {}) {
    Seen seen;
    auto client = platform::make_http_client();
    seen.failure = client->get(
        url, options,
        [&](const HttpHead& head) {
            seen.events.push_back("head");
            seen.head = head;
            return head_answer;
        },
        [&](std::string_view chunk) -> Result<void> {
            // Neighbouring pieces count as one "chunk" entry. How a body is split depends on the
            // network, and this keeps the expected lists the same while still showing a head that
            // came late or twice.
            if (seen.events.empty() || seen.events.back() != "chunk") seen.events.push_back("chunk");
            seen.body.append(chunk);
            seen.largest_chunk = std::max(seen.largest_chunk, chunk.size());
            return {};
        });
    return seen;
}

// Redirects /hop/N to /hop/N-1 down to /hop/0, which answers; /loop redirects to itself.
void redirects(const std::string& target, const LoopbackHttpServer::Send& send) {
    if (target == "/loop") {
        send(http_response("302 Found", {"Location: /loop"}, ""));
    } else if (target.starts_with("/hop/")) {
        // "/hop/" is five characters; what follows is the number of redirects still to go.
        const int n = std::stoi(target.substr(5));
        if (n == 0)
            send(http_response("200 OK", {"Content-Type: image/gif"}, "GIF89a"));
        else
            send(http_response("301 Moved Permanently", {"Location: /hop/" + std::to_string(n - 1)}, "moved"));
    } else {
        send(http_response("404 Not Found", {}, ""));
    }
}

TEST(HttpClient, HandsOverTheHeadThenTheBody) {
    LoopbackHttpServer server([](const std::string&, const auto& send) {
        // The extra spaces around the value are deliberate: the head must give it trimmed. The
        // body is 9 bytes, one for the escape and eight for "PNG body".
        send(http_response("200 OK", {"Content-Type:  image/png; charset=binary "}, "\x89PNG body"));
    });
    Seen seen = fetch(server.url("/a/b.png?x=1"));
    ASSERT_FALSE(seen.failure) << seen.failure->text;
    EXPECT_EQ(seen.events, (std::vector<std::string>{"head", "chunk"}));
    EXPECT_EQ(seen.head->status, 200);
    EXPECT_EQ(seen.head->content_type, "image/png; charset=binary");
    EXPECT_EQ(seen.head->content_length, 9u);
    EXPECT_EQ(seen.head->url, server.url("/a/b.png?x=1"));
    EXPECT_EQ(seen.body, "\x89PNG body");
}

TEST(HttpClient, SendsNoHeaderOfItsOwn) {
    LoopbackHttpServer server([](const std::string&, const auto& send) { send(http_response("200 OK", {}, "")); });
    ASSERT_FALSE(fetch(server.url("/x")).failure);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], "GET /x HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                               "\r\nAccept: */*\r\n\r\n");
}

TEST(HttpClient, StreamsALargeBodyInSmallPiecesWithoutAnnouncedLength) {
    constexpr std::size_t kSize = 24 << 20;
    LoopbackHttpServer server([](const std::string&, const auto& send) {
        send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");  // length unknown: the body ends with the connection
        const std::string piece(1 << 20, 'v');
        // Sends 24 pieces of 1 MiB and gives up as soon as the client is gone.
        for (std::size_t sent = 0; sent < kSize; sent += piece.size())
            if (!send(piece)) return;
    });
    Seen seen = fetch(server.url("/big.dmg"));
    ASSERT_FALSE(seen.failure) << seen.failure->text;
    EXPECT_EQ(seen.events, (std::vector<std::string>{"head", "chunk"}));
    EXPECT_FALSE(seen.head->content_length);
    EXPECT_EQ(seen.body.size(), kSize);
    // Memory stays flat: the client never gathers the body before handing it over.
    EXPECT_LE(seen.largest_chunk, 256u << 10);
}

TEST(HttpClient, EmptyBodiesAndErrorStatusesStillHaveAHead) {
    LoopbackHttpServer server([](const std::string& target, const auto& send) {
        if (target == "/empty") send(http_response("200 OK", {"Content-Type: image/png"}, ""));
        if (target == "/gone") send(http_response("410 Gone", {}, "gone for good"));
        // A 304 has no body by definition, so the client must not wait for one although no length
        // is given.
        if (target == "/not-modified") send(http_response("304 Not Modified", {}, "", false));
    });
    Seen empty = fetch(server.url("/empty"));
    ASSERT_FALSE(empty.failure);
    // The body handler is not called for an empty body, so a caller cannot rely on it to learn
    // that the response is complete. The length is known to be 0, which differs from no length at
    // all.
    EXPECT_EQ(empty.events, (std::vector<std::string>{"head"}));
    EXPECT_EQ(empty.head->content_length, 0u);
    EXPECT_EQ(fetch(server.url("/gone")).head->status, 410);
    EXPECT_EQ(fetch(server.url("/not-modified")).head->status, 304);
}

TEST(HttpClient, FollowsTenRedirectsButNotEleven) {
    LoopbackHttpServer server(redirects);
    // From /hop/10 it takes exactly ten redirects to reach /hop/0, and the head reports that last
    // URL rather than the one asked for.
    Seen ten = fetch(server.url("/hop/10"));
    ASSERT_FALSE(ten.failure) << ten.failure->text;
    EXPECT_EQ(ten.head->url, server.url("/hop/0"));
    EXPECT_EQ(ten.head->content_type, "image/gif");
    EXPECT_EQ(ten.body, "GIF89a");  // the bodies of the redirects are not part of it

    Seen eleven = fetch(server.url("/hop/11"));
    ASSERT_TRUE(eleven.failure);
    EXPECT_EQ(eleven.failure->kind, HttpFailureKind::Redirect);
    // No head is handed over for the redirects on the way, so a caller sees either the final
    // response or none.
    EXPECT_TRUE(eleven.events.empty());
    // Ten redirects lead from /hop/11 to /hop/1, and the one to /hop/0 would be the eleventh. The
    // error names /hop/1, the last URL requested, not the one it pointed to.
    EXPECT_EQ(eleven.failure->text, "error following redirect for url (" + server.url("/hop/1") + ")");

    Seen loop = fetch(server.url("/loop"));
    ASSERT_TRUE(loop.failure);
    EXPECT_EQ(loop.failure->text, "error following redirect for url (" + server.url("/loop") + ")");
}

TEST(HttpClient, NamesWhereARequestFailed) {
    // A server is started only to learn a port and is gone at the end of the block, so that
    // nothing should be listening there when the request is made.
    int closed_port;
    {
        LoopbackHttpServer gone([](const std::string&, const auto&) {});
        closed_port = gone.port();
    }
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port) + "/x.png";
    LoopbackHttpServer server([](const std::string& target, const auto& send) {
        if (target == "/cut") send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100\r\n\r\nonly ten b");
        if (target == "/cut-before-body") send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
        // Returning without sending leaves the client with a connection but no response, which
        // counts as a failed request rather than a failed body.
        if (target == "/no-answer") return;
        if (target == "/redirect-to-nowhere") send(http_response("302 Found", {"Location: ftp://127.0.0.1/x"}, ""));
    });
    struct Case {
        std::string url;
        // Optional like the failure's own kind, which is empty when a handler stopped the
        // transfer.
        std::optional<HttpFailureKind> kind;
        std::string text;
        bool head_seen;
    };
    // The dividing line is the head: failures before it are Send, those after it Body, even when
    // not one byte of the body came. A URL that cannot be parsed is Builder, and its text leaves
    // the URL out. A redirect to a scheme other than HTTP names its target.
    const Case cases[] = {
        {"http://", HttpFailureKind::Builder, "builder error", false},
        {"http://exa mple.com/", HttpFailureKind::Builder, "builder error", false},
        {refused, HttpFailureKind::Send, "error sending request for url (" + refused + ")", false},
        {server.url("/no-answer"), HttpFailureKind::Send,
         "error sending request for url (" + server.url("/no-answer") + ")", false},
        {server.url("/cut"), HttpFailureKind::Body,
         "error decoding response body for url (" + server.url("/cut") + ")", true},
        {server.url("/cut-before-body"), HttpFailureKind::Body,
         "error decoding response body for url (" + server.url("/cut-before-body") + ")", true},
        {server.url("/redirect-to-nowhere"), HttpFailureKind::Redirect, "error following redirect for url (ftp://127.0.0.1/x)",
         false},
    };
    for (const auto& c : cases) {
        Seen seen = fetch(c.url);
        ASSERT_TRUE(seen.failure) << c.url;
        EXPECT_EQ(seen.failure->kind, c.kind) << c.url;
        EXPECT_EQ(seen.failure->text, c.text) << c.url;
        EXPECT_EQ(seen.head.has_value(), c.head_seen) << c.url;
    }
}

TEST(HttpClient, AHandlerErrorStopsTheTransferWithItsText) {
    LoopbackHttpServer server([](const std::string&, const auto& send) {
        // A large body follows, so that the event list can show that none of it is handed over
        // once the head was refused.
        send(http_response("404 Not Found", {}, std::string(1 << 20, 'x')));
    });
    Seen seen = fetch(server.url("/missing.png"), make_error("Download failed (404 Not Found)"));
    ASSERT_TRUE(seen.failure);
    // The missing kind tells the handler's own error from a failure of the transfer; the text is
    // passed on as it was given.
    EXPECT_FALSE(seen.failure->kind);
    EXPECT_EQ(seen.failure->text, "Download failed (404 Not Found)");
    EXPECT_EQ(seen.events, (std::vector<std::string>{"head"}));
}

TEST(HttpClient, AsksAboutEveryUrlBeforeItIsRequested) {
    LoopbackHttpServer other([](const std::string&, const auto& send) { send(http_response("200 OK", {}, "other")); },
                             "127.0.0.2");
    LoopbackHttpServer server([&](const std::string& target, const auto& send) {
        if (target == "/away") send(http_response("302 Found", {"Location: " + other.url("/x")}, std::string(1 << 20, 'r')));
        if (target == "/near") send(http_response("301 Moved Permanently", {"Location: /here?a=1"}, ""));
        if (target.starts_with("/here")) send(http_response("200 OK", {}, "here"));
    });
    std::vector<std::string> asked;
    platform::HttpOptions only_127_0_0_1;
    // Records each question, so the test can check the order as well as the answers. The colon at
    // the end of the prefix keeps out longer addresses such as 127.0.0.10.
    only_127_0_0_1.allow_url = [&](const std::string& url) {
        asked.push_back(url);
        return url.starts_with("http://127.0.0.1:");
    };

    Seen near = fetch(server.url("/near"), {}, only_127_0_0_1);
    ASSERT_FALSE(near.failure) << near.failure->text;
    EXPECT_EQ(near.body, "here");
    // The redirect gave only a path, yet the question is about the complete URL: it is resolved
    // before it is judged.
    EXPECT_EQ(asked, (std::vector<std::string>{server.url("/near"), server.url("/here?a=1")}));

    Seen away = fetch(server.url("/away"), {}, only_127_0_0_1);
    ASSERT_TRUE(away.failure);
    // The same rule gives two failures. A refused redirect names the URL it led to, while a
    // refused first URL counts as one that could not be built.
    EXPECT_EQ(away.failure->kind, HttpFailureKind::Redirect);
    EXPECT_EQ(away.failure->text, "error following redirect for url (" + other.url("/x") + ")");
    Seen refused = fetch(other.url("/x"), {}, only_127_0_0_1);
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->text, "builder error");
    EXPECT_TRUE(other.requests().empty());  // refused before anything was sent
}

TEST(HttpClient, AUrlWithAControlCharacterIsNoUrl) {
    LoopbackHttpServer other([](const std::string&, const auto& send) { send(http_response("200 OK", {}, "other")); },
                             "127.0.0.2");
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside the string. Cut off there, the URL would be the valid /x
    // on this server, so the empty request list shows that it was not shortened and sent.
    for (const std::string& url : {other.url("/x") + "\0.png"s, other.url("/x\t.png"), other.url("/x\n.png")}) {
        Seen seen = fetch(url);
        ASSERT_TRUE(seen.failure) << url;
        EXPECT_EQ(seen.failure->text, "builder error") << url;
    }
    EXPECT_TRUE(other.requests().empty());
}

TEST(HttpClient, ATransferThatStallsBelowTheLowSpeedIsStopped) {
    // Declared before the server because its handler refers to all three, and locals are destroyed
    // in reverse order.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    LoopbackHttpServer server([&](const std::string&, const auto& send) {
        send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome");
        std::unique_lock lock(mutex);
        // Holds back the remaining 96 bytes far longer than the one second of low speed allowed
        // below. The limit of 20 seconds keeps a failing test from hanging.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return done; });
        send(std::string(96, 's'));
    });
    platform::HttpOptions options;
    options.low_speed = platform::LowSpeedLimit{1000, 1};
    Seen seen = fetch(server.url("/stalled"), {}, options);
    {
        std::lock_guard lock(mutex);
        // The client has given up by now, but the handler still waits; without this it would sit
        // out its 20 seconds.
        done = true;
        changed.notify_all();
    }
    ASSERT_TRUE(seen.failure);
    EXPECT_EQ(seen.failure->text, "error decoding response body for url (" + server.url("/stalled") + ")");
    // What arrived before the stall was already handed over, so a caller has to discard it itself
    // when a failure follows.
    EXPECT_EQ(seen.body, "some");
}

// libcurl is loaded on the first request: a library that is missing, or is not libcurl, is an
// error that names it, not a crash.
TEST(CurlLibrary, ALibraryThatCannotServeIsAnErrorNamingIt) {
    auto missing = platform::load_curl_library("libvelmorin-no-such-library.so.1");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("libvelmorin-no-such-library.so.1"), std::string::npos) << missing.error();

    // The maths library loads without trouble but lacks libcurl's functions. The error therefore
    // names the function that was looked for.
    auto other = platform::load_curl_library("libm.so.6");
    ASSERT_FALSE(other);
    EXPECT_NE(other.error().find("curl_global_init"), std::string::npos) << other.error();

    auto real = platform::curl_library();
    ASSERT_TRUE(real) << real.error();
    // Asking twice gives the same value, so the library is not set up anew for each caller.
    EXPECT_EQ(real.value(), platform::curl_library().value());
}

}  // namespace
}  // namespace velmorin
