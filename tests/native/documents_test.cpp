/*
 * The table of documents built into the program is compared with the folder of the web build, and
 * its look-up, unpacking and content types are checked. Entries come from embedded_documents or by
 * key from find_document, and decompress_document turns one into its bytes or an error. The
 * program and the folder VELMORIN_DIST_DIR must come from the same build, or the round trip fails.
 * The script tests work on the unpacked text, not on the stored bytes.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/documents.h"

namespace velmorin {
namespace {

namespace fs = std::filesystem;

// Reads in binary so the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(EmbeddedDocuments, EveryFileOfTheWebBuildRoundTrips) {
    const fs::path dist = VELMORIN_DIST_DIR;
    // Keys are paths below the folder with a slash in front, so js/theme.js becomes
    // "/js/theme.js".
    std::set<std::string> on_disk;
    for (const auto& entry : fs::recursive_directory_iterator(dist))
        if (entry.is_regular_file()) on_disk.insert("/" + fs::relative(entry.path(), dist).generic_string());

    std::set<std::string> embedded;
    for (const auto& document : embedded_documents()) {
        embedded.insert(std::string(document.key));
        auto content = decompress_document(document);
        ASSERT_TRUE(content.ok()) << content.error();
        // The leading slash is cut off because joining an absolute path would discard dist.
        EXPECT_EQ(content.value(), read_file(dist / std::string(document.key).substr(1))) << document.key;
        // Compression can make a small or dense file larger; up to 63 bytes of growth are
        // accepted.
        EXPECT_LT(document.stored.size(), document.size + 64) << document.key;
    }
    EXPECT_EQ(embedded, on_disk);
}

TEST(EmbeddedDocuments, TheLayoutHasThePagesScriptsAndStyles) {
    // A fixed list, since a page missing from both the build and the table would pass the
    // comparison above.
    for (const char* key : {"/index.html", "/toast.html", "/js/native.js", "/js/dm-call.js", "/js/e2e.js",
                            "/js/music-playlists.js", "/js/theme.js", "/js/theme-init.js",
                            "/js/status-theme-switcher.js", "/js/dark-theme-policy.js", "/js/password-toggle.js",
                            "/js/socket.io.min.js", "/css/style.css", "/css/views.css", "/css/native.css", "/css/voice.css",
                            "/css/music.css", "/images/ZARN.png"})
        EXPECT_NE(find_document(embedded_documents(), key), nullptr) << key;
}

TEST(EmbeddedDocuments, ScriptsCarryTheirSha256Digest) {
    for (const auto& document : embedded_documents()) {
        const bool script = document.key.substr(0, 4) == "/js/";
        if (!script) {
            EXPECT_TRUE(document.script_digest.empty()) << document.key;
            continue;
        }
        auto content = decompress_document(document).value();
        // The digest covers the unpacked script and is written as a quoted base64 source, the form
        // a Content-Security-Policy takes.
        const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Sha256);
        EXPECT_EQ(document.script_digest, "'sha256-" + hash.toBase64().toStdString() + "'") << document.key;
    }
}

// The objects the browser tests read come only with a test build (web/build.mjs --test-hooks);
// the only such global the page itself uses is its boot promise.
TEST(EmbeddedDocuments, ScriptsPutNoTestHooksOnTheWindow) {
    const std::string prefix = "__velmorin";
    for (const auto& document : embedded_documents()) {
        if (document.key.substr(0, 4) != "/js/") continue;
        const std::string content = decompress_document(document).value();
        for (auto at = content.find(prefix); at != std::string::npos; at = content.find(prefix, at + 1)) {
            // Extends the match to the whole identifier, so "__velmorinBootX" counts as a
            // different name and fails.
            auto end = at + prefix.size();
            while (end < content.size() && (std::isalnum(static_cast<unsigned char>(content[end])) || content[end] == '_')) ++end;
            const std::string name = content.substr(at, end - at);
            EXPECT_EQ(name, "__velmorinBoot") << document.key;
        }
    }
}

TEST(FindDocument, RootMeansTheApplicationPageAndUnknownPathsAreMissing) {
    const auto table = embedded_documents();
    ASSERT_NE(find_document(table, "/"), nullptr);
    EXPECT_EQ(find_document(table, "/")->key, "/index.html");
    // The empty path means the application page too, but other paths are compared literally: no
    // case folding, no resolving of "..", no adding of a slash.
    EXPECT_EQ(find_document(table, "")->key, "/index.html");
    EXPECT_EQ(find_document(table, "/nope.html"), nullptr);
    EXPECT_EQ(find_document(table, "/INDEX.HTML"), nullptr);
    EXPECT_EQ(find_document(table, "/js/../index.html"), nullptr);
    EXPECT_EQ(find_document(table, "index.html"), nullptr);
}

TEST(DecompressDocument, ADamagedStreamIsAnError) {
    const unsigned char garbage[] = {0xff, 0x00, 0x12, 0x34};
    // Claims 10 bytes of content over four bytes that do not unpack; the error names the key.
    EmbeddedDocument damaged{"/x.js", garbage, 10, ""};
    auto result = decompress_document(damaged);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "embedded document /x.js is damaged");
}

TEST(ContentType, ChosenByExtension) {
    // In "/a.b/c" the dot belongs to the folder, so the file has no extension and gets the general
    // type.
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},   {"/js/native.js", "text/javascript"},
        {"/css/style.css", "text/css"}, {"/fonts/a.woff2", "font/woff2"},
        {"/fonts/a.ttf", "font/ttf"},   {"/fonts/a.otf", "font/otf"},
        {"/images/a.png", "image/png"}, {"/x.wasm", "application/wasm"},
        {"/README", "application/octet-stream"}, {"/a.b/c", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace velmorin
