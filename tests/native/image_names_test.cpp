// The rules that name a saved image and word an HTTP failure.

#include <gtest/gtest.h>

#include "core/http_rules.h"
#include "core/image_names.h"

namespace velmorin {
namespace {

// The scheme is matched as an exact lower-case prefix at the very start of the text, so a leading
// space, another case or a missing second slash is enough to refuse it.
TEST(HttpRules, OnlyLowerCaseHttpAndHttpsUrlsAreAccepted) {
    for (const char* url : {"https://a.example/x.png", "http://127.0.0.1/", "http://", "https://"})
        EXPECT_TRUE(has_http_scheme(url)) << url;
    for (const char* url : {"HTTPS://a.example/x.png", "Http://a", " http://a", "ftp://a", "data:image/png;base64,",
                            "http:/a", "file:///etc/passwd", ""})
        EXPECT_FALSE(has_http_scheme(url)) << url;
}

// Codes with no registered phrase, here 599, 306 and 199, still get a full sentence with "<unknown
// status code>" in the phrase's place, so the number reaches the user either way.
TEST(HttpRules, StatusTextsUseTheRegisteredPhrases) {
    const std::pair<long, const char*> cases[] = {
        {404, "Download failed (404 Not Found)"},
        {413, "Download failed (413 Payload Too Large)"},
        {304, "Download failed (304 Not Modified)"},
        {418, "Download failed (418 I'm a teapot)"},
        {422, "Download failed (422 Unprocessable Entity)"},
        {500, "Download failed (500 Internal Server Error)"},
        {599, "Download failed (599 <unknown status code>)"},
        {306, "Download failed (306 <unknown status code>)"},
        {199, "Download failed (199 <unknown status code>)"},
    };
    for (const auto& [status, text] : cases) EXPECT_EQ(download_failed_text(status), text) << status;
}

// The range is closed at both ends: 199 and 300 are the nearest values outside it. A 304 is
// therefore a failure, which is why the table above words it as one.
TEST(HttpRules, SuccessIsTwoHundredToTwoNinetyNine) {
    for (long status : {200, 201, 204, 206, 299}) EXPECT_TRUE(is_success_status(status)) << status;
    for (long status : {0, 100, 199, 300, 304, 404, 500}) EXPECT_FALSE(is_success_status(status)) << status;
}

TEST(HttpRules, FailureTextsNameTheUrl) {
    // A builder failure has no URL in its text, while the other three kinds end in the URL in
    // brackets.
    EXPECT_EQ(http_failure_text(HttpFailureKind::Builder, ""), "builder error");
    EXPECT_EQ(http_failure_text(HttpFailureKind::Send, "http://a/"), "error sending request for url (http://a/)");
    EXPECT_EQ(http_failure_text(HttpFailureKind::Redirect, "http://a/"), "error following redirect for url (http://a/)");
    EXPECT_EQ(http_failure_text(HttpFailureKind::Body, "http://a/"),
              "error decoding response body for url (http://a/)");
}

// The part before the semicolon is stripped of spaces and tabs and then compared exactly, so
// "image/png ;q=1" gives png but "IMAGE/PNG" gives nothing. A byte outside visible ASCII spoils
// the whole value, even when it stands in a parameter after a known type.
TEST(ImageNames, TheMediaTypeGivesTheExtension) {
    // The outer optional tells a missing header from an empty one; both lead to no extension.
    const std::pair<std::optional<std::string_view>, std::optional<std::string>> cases[] = {
        {"image/jpeg", "jpg"},
        {"image/jpeg; charset=utf-8", "jpg"},
        {" \timage/png \t", "png"},
        {"image/png ;q=1", "png"},
        {"image/gif", "gif"},
        {"image/webp", "webp"},
        {"image/bmp", "bmp"},
        {"image/svg+xml", "svg"},
        {"IMAGE/PNG", std::nullopt},
        {"image/jpg", std::nullopt},
        {"image/x-icon", std::nullopt},
        {"text/html", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"image/png\x7f", std::nullopt},
        {"image/png; name=\xc3\xa9", std::nullopt},  // not visible ASCII: unreadable as a whole
    };
    // An empty optional must not be dereferenced, so the message falls back to a fixed word for
    // it.
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(extension_for_media_type(type), extension) << (type ? *type : "(none)");
}

// Query and fragment are cut before the last slash is looked for, so "cdn.example#x/y.png" yields
// the host. Characters such as %, colon, brackets and non-ASCII bytes are dropped without
// decoding, then outer spaces go, then outer dots: "  . a b .  " becomes ". a b ." and then " a b
// ", whose newly exposed spaces stay. An empty result becomes "image".
TEST(ImageNames, TheNameComesFromTheUrlsLastSegment) {
    const std::optional<std::string> none;
    const struct {
        const char* url;
        // It is added when the cleaned name holds no dot: "view" with png gives "view.png", but
        // "view.php" with jpg stays as it is. Dots are trimmed first, so ".png" is left as "png"
        // and becomes "png.png".
        std::optional<std::string> extension;
        const char* name;
    } cases[] = {
        {"https://cdn.example/a/photo.png?size=large#top", none, "photo.png"},
        {"https://cdn.example/view?file=cat.png", "png", "view.png"},
        {"https://cdn.example/view.php?id=3", "jpg", "view.php"},
        {"https://cdn.example/pics/", none, "image"},
        {"https://cdn.example/pics/", "jpg", "image.jpg"},
        {"https://cdn.example#x/y.png", none, "cdn.example"},
        {"https://cdn-1.example", "png", "cdn-1.example"},
        {"http://localhost:8080", "png", "localhost8080.png"},
        {"https://cdn.example/my%20photo.png", none, "my20photo.png"},
        {"https://cdn.example/cat(1)!.png", none, "cat1.png"},
        {"https://cdn.example/\xd0\xba\xd0\xbe\xd1\x82.png", none, "png"},
        {"https://cdn.example/\xd0\xba\xd0\xbe\xd1\x82.png", "png", "png.png"},
        {"https://cdn.example/....", none, "image"},
        {"https://cdn.example/  . a b .  ", none, " a b "},
        {"https://cdn.example/..hidden", "gif", "hidden.gif"},
        {"https://cdn.example/archive.tar.gz", "png", "archive.tar.gz"},
        {"https://cdn.example/a/b/..%2F..%2Fetc", none, "2F..2Fetc"},
        {"http://", none, "image"},
    };
    for (const auto& c : cases) EXPECT_EQ(image_file_name(c.url, c.extension), c.name) << c.url;
}

// A suggested name is cut at the last slash or backslash, whichever system's path it resembles,
// and then cleaned much as a URL segment is: "../../.bashrc" leaves ".bashrc" and then "bashrc".
// When nothing remains the fallback is "download", not "image".
TEST(ImageNames, ADownloadKeepsOnlyASafeNameFromWhatThePageSuggests) {
    const std::pair<const char*, const char*> cases[] = {
        {"trivia-template.csv", "trivia-template.csv"},
        {"../../.bashrc", "bashrc"},
        {"C:\\Users\\x\\report final.pdf", "report final.pdf"},
        {"/etc/passwd", "passwd"},
        {"a/b/", "download"},
        {"\xd0\xba\xd0\xbe\xd1\x82.txt", "txt"},
        {" .. ", "download"},
        {"", "download"},
    };
    for (const auto& [suggested, name] : cases) EXPECT_EQ(download_file_name(suggested), name) << suggested;
}

TEST(ImageNames, NumberedNamesKeepTheExtension) {
    // Zero means the plain name, so a caller can count up from 0 to find a free one.
    EXPECT_EQ(numbered_name("photo.png", 0), "photo.png");
    EXPECT_EQ(numbered_name("photo.png", 1), "photo (1).png");
    EXPECT_EQ(numbered_name("photo.png", 12), "photo (12).png");
    EXPECT_EQ(numbered_name("photo", 1), "photo (1)");
    // The split is at the last dot, so ".tar" counts as part of the stem.
    EXPECT_EQ(numbered_name("archive.tar.gz", 1), "archive.tar (1).gz");
    // A final dot is still the split point, with an empty extension after it.
    EXPECT_EQ(numbered_name("a b.", 2), "a b (2).");
}

TEST(ImageNames, JoinPathPutsOneSlashBetween) {
    EXPECT_EQ(join_path("/home/ada/Downloads", "a.png"), "/home/ada/Downloads/a.png");
    EXPECT_EQ(join_path("/home/ada/", "a.png"), "/home/ada/a.png");
    // The root already ends in a slash, so none is added.
    EXPECT_EQ(join_path("/", "a.png"), "/a.png");
}

// The last usable line wins, and an unusable one does not undo an earlier one: "$HOME/a" followed
// by "relative" still gives /home/ada/a. The value must be in closed double quotes and start with
// a slash or with $HOME as a whole word, so "$HOMEx/y" is refused. A trailing slash is dropped.
TEST(ImageNames, TheXdgDownloadFolderIsReadFromUserDirs) {
    const std::string home = "/home/ada";
    const struct {
        // In the accented row the letter c is written \x63, because a hex escape takes in the hex
        // digits that follow it and would swallow a plain c.
        const char* contents;
        std::optional<std::string> folder;
    } cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n",
         "/home/ada/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"", "/home/ada/T\xc3\xa9l\xc3\xa9\x63hargements"},
        {"  XDG_DOWNLOAD_DIR = \"/srv/downloads/\"", "/srv/downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/my \\\"files\\\"\"", "/home/ada/my \"files\""},
        {"XDG_DOWNLOAD_DIR=\"$HOME\"", "/home/ada"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"", "/home/ada"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"", "/home/ada/b"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"relative\"", "/home/ada/a"},
        {"XDG_DOWNLOAD_DIR=\"relative/path\"", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"$HOMEx/y\"", std::nullopt},
        {"XDG_DOWNLOAD_DIR=$HOME/Downloads", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"$HOME/unterminated", std::nullopt},
        {"#XDG_DOWNLOAD_DIR=\"$HOME/x\"", std::nullopt},
        {"XDG_DOWNLOAD_DIRS=\"$HOME/x\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(download_dir_from_user_dirs(c.contents, home), c.folder) << c.contents;
}

}  // namespace
}  // namespace velmorin
