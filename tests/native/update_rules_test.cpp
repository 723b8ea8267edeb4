// The self-update's rules, as tables: which URLs are fetched, the stored name, the progress
// numbers, the install's paths and tool commands, and the texts.
#include <gtest/gtest.h>

#include "core/update_rules.h"

namespace velmorin {
namespace {

TEST(UpdateRules, OnlyHttpsOrLoopbackHttpUrlsAreFetched) {
    using namespace std::string_literals;
    const struct {
        std::string url;
        bool fetched;
    } rows[] = {
        {"https://updates.velmorin.app/Velmorin.dmg", true},
        {"https://", true},  // not this rule's to refuse: the HTTP client cannot build a request of it
        {"http://127.0.0.1:8080/Velmorin.dmg", true},
        {"http://127.0.0.1/Velmorin.dmg", true},
        {"http://localhost:9/x.dmg", true},
        {"http://LocalHost/x.dmg", true},
        {"http://user:pass@127.0.0.1:80/x.dmg", true},
        {"http://127.0.0.1?x", true},
        {"http://updates.velmorin.app/Velmorin.dmg", false},
        {"http://127.0.0.1@updates.velmorin.app/x.dmg", false},  // the host follows the "@"
        {"http://127.0.0.1.example/x.dmg", false},
        {"http://localhost.example/x.dmg", false},
        {"http://127.0.0.1:80x/x.dmg", false},
        {"http://127.0.0.1\\@example/x.dmg", false},
        {"http://127.0.0.2/x.dmg", false},
        {"http://", false},
        {"HTTPS://updates.velmorin.app/Velmorin.dmg", false},
        {"Https://updates.velmorin.app/Velmorin.dmg", false},
        {" https://updates.velmorin.app/Velmorin.dmg", false},
        {"ftp://updates.velmorin.app/Velmorin.dmg", false},
        {"file:///tmp/Velmorin.dmg", false},
        {"", false},
        // A control character may end or split the URL where an HTTP client reads it: the text
        // before a NUL names another host than the one checked after the "@".
        {"http://updates.velmorin.app\0@127.0.0.1/x.dmg"s, false},
        {"https://updates.velmorin.app/\0x.dmg"s, false},
        {"https://updates.velmorin.app/x.dmg\n", false},
        {"https://updates.velmorin.app/\r\nHost: x/x.dmg", false},
        {"https://updates.velmorin.app/\tx.dmg", false},
        {"https://updates.velmorin.app/\x1bx.dmg", false},
        {"https://updates.velmorin.app/\x7fx.dmg", false},
        {"https://updates.velmorin.app/caf\xc3\xa9.dmg", true},
    };
    for (const auto& row : rows) EXPECT_EQ(is_update_url(row.url), row.fetched) << row.url;
}

TEST(UpdateRules, TheImageIsNamedAfterTheLastSegmentOfTheUrlsPath) {
    const struct {
        const char* url;
        const char* name;
    } rows[] = {
        {"https://h/downloads/Velmorin-4.3.5.dmg", "Velmorin-4.3.5.dmg"},
        {"https://h/downloads/Velmorin-4.3.5.dmg?v=2", "Velmorin-4.3.5.dmg"},
        {"https://cdn.h/a/Velmorin.dmg?Signature=x/y&Expires=1#part", "Velmorin.dmg"},
        {"https://h/Velmorin.dmg#frag/ment", "Velmorin.dmg"},
        {"https://h/a?next=/b/c.dmg", "a"},
        {"https://h/downloads/", "Velmorin_Update.dmg"},
        {"https://h/?v=2", "Velmorin_Update.dmg"},
        {"https://h/#x", "Velmorin_Update.dmg"},
        {"https://updates.velmorin.app", "updates.velmorin.app"},
        {"https://h/Velmorin%20Update.dmg", "Velmorin%20Update.dmg"},  // nothing is decoded
        {"https://h/..", ".."},
    };
    for (const auto& row : rows) EXPECT_EQ(update_file_name(row.url), row.name) << row.url;
}

TEST(UpdateRules, TheExtensionFollowsTheLastDotUnlessThatDotStartsTheName) {
    const struct {
        const char* name;
        bool dmg;
    } rows[] = {
        {"Velmorin.dmg", true}, {"Velmorin-4.3.5.dmg", true}, {"Velmorin_Update.dmg", true},
        {".dmg", false},        {"Velmorin.DMG", false},      {"Velmorin.dmg.zip", false},
        {"Velmorin", false},    {"Velmorin.", false},         {"Velmorin.dmg?v=2", false},
        {"..dmg", true},
    };
    for (const auto& row : rows) EXPECT_EQ(has_extension(row.name, "dmg"), row.dmg) << row.name;
}

TEST(UpdateRules, PercentDividesThenScalesThenTruncates) {
    const struct {
        std::uint64_t downloaded, total;
        std::int64_t percent;
    } rows[] = {
        {29, 100, 28},  {57, 100, 56},     {58, 100, 57},  {290, 1000, 28}, {570, 1000, 56},
        {580, 1000, 57}, {100, 100, 100}, {0, 100, 0},    {1, 3, 33},      {2, 3, 66},
        {99, 100, 99},  {1, 0, -1},        {0, 0, -1},     {1ull << 40, 1ull << 41, 50},
        {(1ull << 30) - 1, 1ull << 30, 99},
    };
    for (const auto& row : rows)
        EXPECT_EQ(progress_percent(row.downloaded, row.total), row.percent) << row.downloaded << "/" << row.total;
}

TEST(UpdateRules, TheProgressPayloadCarriesTheThreeNumbersAsIntegers) {
    const auto payload = progress_payload(29, 100);
    // The members go out in this order.
    EXPECT_EQ(payload.dump(), R"({"downloaded":29,"total":100,"percent":28})");
    EXPECT_TRUE(payload["downloaded"].is_number_unsigned());
    EXPECT_TRUE(payload["total"].is_number_unsigned());
    EXPECT_TRUE(payload["percent"].is_number_integer());
    EXPECT_EQ(progress_payload(7, 0)["percent"], -1);
    EXPECT_EQ(progress_payload(7, 0)["total"], 0);
}

TEST(UpdateRules, TheTemporaryFolderIsTmpdirThenThePerUserFolderThenTmp) {
    using Opt = std::optional<std::string>;
    const struct {
        Opt tmpdir, per_user;
        const char* folder;
    } rows[] = {
        {"/var/folders/x/T/", "/var/folders/y/T/", "/var/folders/x/T/"},
        {Opt{}, "/var/folders/y/T/", "/var/folders/y/T/"},
        {Opt{}, Opt{}, "/tmp"},
        {"", Opt{}, ""},  // set but empty is still set
    };
    for (const auto& row : rows) EXPECT_EQ(temporary_folder(row.tmpdir, row.per_user), row.folder);
}

TEST(UpdateRules, InstallPathsLieBesideTheBundleAndInTheUpdatesPrivateFolder) {
    EXPECT_EQ(install_paths("/Applications/Velmorin.app", "/var/folders/x/T/velmorin-update-a1B2c3", 4711),
              (InstallPaths{"/Applications/Velmorin.app", "/Applications", "/Applications/.velmorin-update-probe-4711",
                            "/var/folders/x/T/velmorin-update-a1B2c3/volume", "/Applications/.velmorin-update-staging-4711"}));
    EXPECT_EQ(install_paths("/Users/ada/Apps/Velmorin Beta.app", "/tmp/velmorin-update-x/", 7),
              (InstallPaths{"/Users/ada/Apps/Velmorin Beta.app", "/Users/ada/Apps", "/Users/ada/Apps/.velmorin-update-probe-7",
                            "/tmp/velmorin-update-x/volume", "/Users/ada/Apps/.velmorin-update-staging-7"}));
    EXPECT_EQ(install_paths("/Velmorin.app", "/tmp/u", 1),
              (InstallPaths{"/Velmorin.app", "/", "/.velmorin-update-probe-1", "/tmp/u/volume", "/.velmorin-update-staging-1"}));
}

TEST(UpdateRules, ATranslocatedBundleIsRecognisedByItsPathAlone) {
    EXPECT_TRUE(is_translocated("/private/var/folders/x/T/AppTranslocation/1234/d/Velmorin.app"));
    EXPECT_TRUE(is_translocated("/AppTranslocation/Velmorin.app"));
    EXPECT_FALSE(is_translocated("/Applications/Velmorin.app"));
    EXPECT_FALSE(is_translocated("/x/apptranslocation/Velmorin.app"));
    EXPECT_FALSE(is_translocated("/x/AppTranslocation.app"));
}

TEST(UpdateRules, TheToolsRunWithTheseProgramsAndArguments) {
    EXPECT_EQ(mount_command("/tmp/velmorin-update-9", "/tmp/Velmorin.dmg"),
              (LaunchCommand{"/usr/bin/hdiutil",
                             {"attach", "-nobrowse", "-noautoopen", "-mountpoint", "/tmp/velmorin-update-9", "/tmp/Velmorin.dmg"}}));
    EXPECT_EQ(copy_command("/tmp/m/Velmorin.app", "/Applications/.velmorin-update-staging-9"),
              (LaunchCommand{"/usr/bin/ditto", {"/tmp/m/Velmorin.app", "/Applications/.velmorin-update-staging-9"}}));
    EXPECT_EQ(clear_quarantine_command("/Applications/Velmorin.app"),
              (LaunchCommand{"/usr/bin/xattr", {"-dr", "com.apple.quarantine", "/Applications/Velmorin.app"}}));
    EXPECT_EQ(unmount_command("/tmp/velmorin-update-9"),
              (LaunchCommand{"/usr/bin/hdiutil", {"detach", "/tmp/velmorin-update-9", "-force"}}));
}

TEST(UpdateRules, TheAppInTheImageIsTheFirstReadableFolderNamedDotApp) {
    using Entries = std::vector<std::optional<DirEntry>>;
    const auto folder = [](const char* name) { return std::optional<DirEntry>(DirEntry{name, true}); };
    // A file, or a link (to a folder or not), is never the app.
    const auto other = [](const char* name) { return std::optional<DirEntry>(DirEntry{name, false}); };
    const struct {
        Entries entries;
        std::optional<std::string> app;
    } rows[] = {
        {{folder("Applications"), folder("Velmorin.app"), folder(".background")}, "/Volumes/v/Velmorin.app"},
        {{folder("Zeta.app"), folder("Alpha.app")}, "/Volumes/v/Zeta.app"},  // listing order, not sorted
        {{std::nullopt, folder("Velmorin.app")}, "/Volumes/v/Velmorin.app"},
        {{folder("Velmorin.App"), folder(".app"), folder("Velmorin.app.zip"), folder("app")}, std::nullopt},
        {{other("Velmorin.app")}, std::nullopt},
        {{other("Velmorin.app"), folder("Other.app")}, "/Volumes/v/Other.app"},
        {{}, std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(find_app_in_dir("/Volumes/v", row.entries), row.app);
    EXPECT_EQ(find_app_in_dir("/Volumes/v/", {folder("Velmorin.app")}), "/Volumes/v/Velmorin.app");
}

TEST(UpdateRules, ProgressIsReportedAtMostFourTimesASecondWithTheLastAlways) {
    using namespace std::chrono_literals;
    const ProgressThrottle::Clock::time_point t0{};
    const struct {
        const char* name;
        std::vector<std::pair<std::chrono::milliseconds, bool>> chunks;  // when, and whether last
        std::vector<bool> reported;
        bool end_reported;
    } rows[] = {
        {"the first at once", {{0ms, false}}, {true}, false},
        {"a burst", {{0ms, false}, {1ms, false}, {249ms, false}, {250ms, false}, {251ms, false}},
         {true, false, false, true, false}, true},
        {"the last of an announced length", {{0ms, false}, {10ms, false}, {20ms, true}}, {true, false, true}, false},
        {"slow chunks", {{0ms, false}, {300ms, false}, {900ms, false}}, {true, true, true}, false},
        {"a stalled clock", {{5ms, false}, {5ms, false}, {5ms, false}}, {true, false, false}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProgressThrottle throttle;
        std::vector<bool> reported;
        for (const auto& [at, last] : row.chunks) reported.push_back(throttle.report(t0 + at, last));
        EXPECT_EQ(reported, row.reported);
        EXPECT_EQ(throttle.report_end(), row.end_reported);
    }
}

TEST(UpdateRules, AToolsErrorOutputIsTextTrimmedOfUnicodeWhiteSpace) {
    const struct {
        std::string bytes;
        std::string text;
    } rows[] = {
        {"hdiutil: attach failed - image not recognized\n", "hdiutil: attach failed - image not recognized"},
        {" \t\r\n\v\f two  words \n\n", "two  words"},
        {"\u00a0\u3000\u2028inner\u2003space\u00a0\u205f", "inner\u2003space"},
        {"\xc2\x85" "x" "\xe1\x9a\x80", "x"},
        {"bad \xff byte\n", "bad \ufffd byte"},
        {" \n\t ", ""},
        {"", ""},
        {"\u200b", "\u200b"},  // a zero-width space is not white space
    };
    for (const auto& row : rows) EXPECT_EQ(tool_error_output(row.bytes), row.text) << row.bytes;
}

TEST(UpdateRules, TheTextsNameWhatFailed) {
    EXPECT_EQ(not_writable_text("/Applications"),
              "Velmorin can't write to where it's installed (/Applications) \u2014 the location is read-only, or "
              "updating it needs an administrator. Move Velmorin to your Applications folder and open it from "
              "there, or download the update from the website.");
    EXPECT_EQ(mount_failed_text("hdiutil: attach failed - image not recognized"),
              "Couldn't open the update image: hdiutil: attach failed - image not recognized");
    EXPECT_EQ(mount_failed_text(""), "Couldn't open the update image: ");
    EXPECT_EQ(copy_failed_text("/Applications/Velmorin.app", "ditto: No space left on device"),
              "Couldn't write the update to /Applications/Velmorin.app \u2014 ditto: No space left on device");
    EXPECT_EQ(copy_failed_text("/Apps/\xff.app", ""), "Couldn't write the update to /Apps/\ufffd.app \u2014 ");
    EXPECT_EQ(signature_refused_text("\"Contents/MacOS/Velmorin\" was changed"),
              "The update failed its signature check (\"Contents/MacOS/Velmorin\" was changed) \u2014 it was not "
              "installed. Download the update from the website.");
    EXPECT_EQ(kNotAnUpdateImageText,
              "This server hasn't published a macOS update yet \u2014 download it from the website.");
    EXPECT_EQ(kOutsideBundleText, "Running outside an .app bundle \u2014 install the update manually.");
    EXPECT_EQ(launch_failed_text("open: no application in /Applications/Velmorin.app"),
              "The new version could not be started (open: no application in /Applications/Velmorin.app), "
              "so the version you had was put back \u2014 download the update from the website.");
}

}  // namespace
}  // namespace velmorin
