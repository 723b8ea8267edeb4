#include <gtest/gtest.h>

#include <string>

#include "core/redact.h"

namespace velmorin {
namespace {

struct RedactCase {
    const char* text;
    const char* logged;
};

TEST(RedactSecrets, ReplacesEveryKindOfSecretAndLeavesOtherTextAlone) {
    const RedactCase cases[] = {
        // Session tokens in the pages' fragments and in queries.
        {"Could not open https://chat.velmorin.app/reports#token=abc%2Fdef",
         "Could not open https://chat.velmorin.app/reports#token=[redacted]"},
        {"https://x.test/p?access_token=s3cr3t&page=2", "https://x.test/p?access_token=[redacted]&page=2"},
        {"https://x.test/p?page=2&refresh_token=r#token=t",
         "https://x.test/p?page=2&refresh_token=[redacted]#token=[redacted]"},
        {"TOKEN=abc def", "TOKEN=[redacted] def"},
        // JSON fields, escaped quotes inside the value included.
        {R"({"token":"abc.def","user":"ann"})", R"({"token":"[redacted]","user":"ann"})"},
        {R"({"token" : "a\"b", "n":1})", R"({"token" : "[redacted]", "n":1})"},
        {R"({"wrapSecret":"k1","botToken":"k2","jorvo_e2e_wrap":"k3"})",
         R"({"wrapSecret":"[redacted]","botToken":"[redacted]","jorvo_e2e_wrap":"[redacted]"})"},
        {R"({"password":"hunter2","secret":"s"})", R"({"password":"[redacted]","secret":"[redacted]"})"},
        // Credentials in authorization headers.
        {"Authorization: Bearer eyJhbGciOi.eyJzdWIi.sig-_=", "Authorization: Bearer [redacted]"},
        {"authorization: bearer abc123", "authorization: bearer [redacted]"},
        {"Authorization: Bot MTIzNDU2Nzg5MDEyMzQ1Njc4.GabcDe.xyz_0123456789",
         "Authorization: Bot [redacted]"},
        // Ordinary text.
        {"Paste a Bot token with access to the server", "Paste a Bot token with access to the server"},
        {"Uncaught TypeError: token is undefined (app://localhost/main.js:12)",
         "Uncaught TypeError: token is undefined (app://localhost/main.js:12)"},
        {"https://chat.velmorin.app/rooms#general?page=2", "https://chat.velmorin.app/rooms#general?page=2"},
        {R"({"token":"","user":"ann"})", R"({"token":"","user":"ann"})"},
        {"tokens=5 of 10 used", "tokens=5 of 10 used"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(redact_secrets(c.text), c.logged) << c.text;
}

TEST(RedactSecrets, ReadsALongMessageInOnePass) {
    // A page may log a data URL of megabytes; a backtracking matcher exhausts the stack on it.
    const std::string data(4 << 20, 'A');
    EXPECT_EQ(redact_secrets("data:image/png;base64," + data + " #token=t"),
              "data:image/png;base64," + data + " #token=[redacted]");
}

TEST(UrlForMessage, DropsTheFragmentAndRedactsTheQuery) {
    const RedactCase cases[] = {
        {"https://chat.velmorin.app/reports#token=abc", "https://chat.velmorin.app/reports"},
        {"https://x.test/a?access_token=t&q=1#frag", "https://x.test/a?access_token=[redacted]&q=1"},
        {"https://x.test/a?q=1", "https://x.test/a?q=1"},
        {"#token=abc", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(url_for_message(c.text), c.logged) << c.text;
}

}  // namespace
}  // namespace velmorin
