// This machine's side of an install: the tool runner, the stand-ins for hdiutil, ditto, xattr and
// open, the private temporary folder, the code signature with real keys, and install_update run
// for real by a program laid out as the executable of an app bundle in a temporary folder.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/bundle_seal.h"
#include "core/update_rules.h"
#include "platform/code_signature.h"
#include "platform/linux/disk_image.h"
#include "platform/sha256.h"
#include "platform/signing_key.h"
#include "platform/spawn.h"
#include "platform/temp_folder.h"
#include "platform/tool_runner.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace velmorin {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

const std::string kStandIns = VELMORIN_STAND_INS;
const std::string kHdiutil = kStandIns + "/hdiutil";
// The key the app checks updates with, and the private key the build signs with.
const std::string kAppKey = platform::running_signing_key();
const std::string kBuildKeyFile = VELMORIN_SIGNING_KEY_FILE;

// Runs a tool to its end. A tool that cannot be started fails the test here; one that starts and
// then exits with an error does not, so callers check succeeded themselves.
ToolOutcome run(const std::string& program, std::vector<std::string> args) {
    auto outcome = platform::run_and_wait({program, std::move(args)});
    EXPECT_TRUE(outcome) << program << ": " << outcome.error();
    // After a failed start the caller gets a default outcome, so the test goes on without reading
    // a value that is not there.
    return outcome ? outcome.value() : ToolOutcome{};
}

// Writes the file, making its folder first.
void put(const std::string& path, const std::string& contents) {
    fs::create_directories(fs::path(path).parent_path());
    write_file(path, contents);
}

void write_script(const std::string& path, const std::string& body) {
    put(path, "#!/bin/sh\n" + body + "\n");
    // Sets the mode to exactly 0750, whatever the umask was, which the image test below relies on
    // when it compares modes.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Lists one level, hidden names included. The names are sorted because a directory is read in no
// fixed order, and the tests compare whole lists.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A key of the test's own, not the app's: its private key in a file, and its public key.
struct TestKey {
    // The path of the PEM file, as the signing functions take a file and not the key's text.
    std::string file;
    // In hex, the form that verify_bundle_signature compares with.
    std::string public_key;
};
// Generates a new pair for each call, so two test keys differ from one another and from the app's.
TestKey make_test_key(const std::string& file) {
    const auto pair = platform::generate_signing_key();
    put(file, pair.private_pem);
    return {file, pair.public_hex};
}

bool wait_for_file(const std::string& path) {
    // Waits 500 times 10 ms, about five seconds at most, and stops as soon as the file is there.
    // The check after the loop decides the answer, so a file that arrives during the last sleep
    // still counts.
    for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

TEST(ToolRunner, ReadsBothStreamsToTheEndWithStandardInputEmpty) {
    // `cat` returns only because its input is the null device; a megabyte of output does not
    // stall a tool whose error output is read as well.
    auto outcome = run("/bin/sh", {"-c", "cat; head -c 1000000 /dev/zero; printf ' warn\\n' >&2; exit 0"});
    // Output on the error stream does not make a run a failure; the exit status decides.
    EXPECT_TRUE(outcome.succeeded);
    // The text comes back untrimmed, with its leading space and its newline.
    EXPECT_EQ(outcome.error_output, " warn\n");

    EXPECT_FALSE(run("/bin/sh", {"-c", "echo nope >&2; exit 3"}).succeeded);
    // The shell sends the signal to itself, so it has no exit status; death by a signal must count
    // as a failure too.
    EXPECT_FALSE(run("/bin/sh", {"-c", "kill -TERM $$"}).succeeded);
    // Arguments pass as they are, with no shell between.
    EXPECT_EQ(run("/bin/sh", {"-c", "printf '%s|' \"$@\" >&2", "sh", "a b", "$HOME", "*"}).error_output, "a b|$HOME|*|");

    // Called directly and not through run, which would report the expected failure to start as a
    // test failure.
    auto missing = platform::run_and_wait({"/nonexistent/tool", {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(ToolRunner, ToolsAndLaunchedProgramsInheritNoDescriptorButTheStandardStreams) {
    // A descriptor this process left inheritable, such as a web engine's listening socket.
    TempDir dir;
    // dup2 leaves close-on-exec off on the new descriptor, so 100 would pass to a child unless the
    // runner prevents it. A fixed high number lets the shell script look for it by name.
    const int fd = ::dup2(::open("/dev/null", O_RDONLY), 100);
    ASSERT_EQ(fd, 100);
    // $$ is the shell's own process number, so the script looks at its own descriptors in /proc.
    const std::string check = "if [ -e /proc/$$/fd/100 ]; then echo inherited; else echo alone; fi";
    // Sent to the error stream because that is the one whose text the outcome carries.
    EXPECT_EQ(run("/bin/sh", {"-c", check + " >&2"}).error_output, "alone\n");
    // start_alone does not wait, so the answer has to come through a file. It is written under
    // another name and then renamed, so that wait_for_file cannot find it before its text is
    // complete.
    ASSERT_TRUE(platform::start_alone({"/bin/sh", {"-c", check + " > '" + dir / "out.tmp" + "'; mv '" + dir / "out.tmp" + "' '" + dir / "out" + "'"}}));
    ASSERT_TRUE(wait_for_file(dir / "out"));
    EXPECT_EQ(read_file(dir / "out"), "alone\n");
    ::close(fd);
}

TEST(TemporaryFolder, IsTmpdirWhenSetElseTmp) {
    {
        // The value is handed back as it stands, with its trailing slash. The inner block ends
        // this setting before the next one begins.
        ScopedEnv tmpdir("TMPDIR", "/var/tmp/mine/");
        EXPECT_EQ(platform::temporary_folder(), "/var/tmp/mine/");
    }
    // An empty optional removes the variable for the scope, which is a different case from setting
    // it to something.
    ScopedEnv tmpdir("TMPDIR", std::nullopt);
    EXPECT_EQ(platform::temporary_folder(), "/tmp");
}

TEST(TemporaryFolder, APrivateFolderIsNewOnlyTheUsersAndGoesWithEverythingInIt) {
    TempDir dir;
    put(dir / "victim", "precious");
    // Declared outside the block so that the path is still known after the folder's owner is gone.
    std::string first_path;
    {
        auto first = platform::PrivateFolder::create(dir.path(), "velmorin-update-");
        // The same parent and prefix again: the two folders must still get different names.
        auto second = platform::PrivateFolder::create(dir.path(), "velmorin-update-");
        ASSERT_TRUE(first && second);
        first_path = first.value().path();
        EXPECT_NE(first_path, second.value().path());
        EXPECT_TRUE(first_path.starts_with(dir / "velmorin-update-"));
        struct stat info {};
        // lstat does not follow links, so a link to a folder would not pass as a folder here.
        ASSERT_EQ(::lstat(first_path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask takes in the setuid, setgid and sticky bits along with the permissions, so none
        // of them may be set.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        put(first_path + "/volume/Velmorin.app/file", "x");
        fs::create_symlink(dir / "victim", first_path + "/link");
    }
    // The owners went out of scope at the end of the block, and that alone removes the folders
    // with all they hold.
    EXPECT_FALSE(fs::exists(first_path));
    EXPECT_EQ(read_file(dir / "victim"), "precious");  // a link in it is removed, not followed
    // A missing parent is an error and is not created on the way.
    EXPECT_EQ(platform::PrivateFolder::create(dir / "missing", "x-").error(), "No such file or directory (os error 2)");
}

TEST(StandIns, DittoCopiesATreeWithItsModesAndLinks) {
    TempDir dir;
    write_script(dir / "src/Contents/MacOS/App", "exit 0");
    put(dir / "src/Contents/Info.txt", "info");
    // A file without write permission checks that the copy gets its contents and still ends with
    // the read-only mode.
    fs::permissions(dir / "src/Contents/Info.txt", fs::perms::owner_read);
    // The target is relative, so the copy must keep the link's text; a resolved path would point
    // back into the source tree.
    fs::create_symlink("MacOS/App", dir / "src/Contents/link");
    ASSERT_TRUE(run(kStandIns + "/ditto", {dir / "src", dir / "dst"}).succeeded);
    EXPECT_EQ(fs::status(dir / "dst/Contents/MacOS/App").permissions(), fs::status(dir / "src/Contents/MacOS/App").permissions());
    EXPECT_EQ(fs::status(dir / "dst/Contents/Info.txt").permissions(), fs::perms::owner_read);
    EXPECT_EQ(fs::read_symlink(dir / "dst/Contents/link"), "MacOS/App");
    EXPECT_EQ(read_file(dir / "dst/Contents/Info.txt"), "info");

    auto failed = run(kStandIns + "/ditto", {dir / "missing", dir / "dst2"});
    EXPECT_FALSE(failed.succeeded);
    // Searched for inside the output, so the words around the system's message are left open.
    EXPECT_NE(failed.error_output.find("No such file or directory"), std::string::npos) << failed.error_output;
}

TEST(StandIns, XattrRemovesTheQuarantineAttributeAndNothingElse) {
    EXPECT_TRUE(run(kStandIns + "/xattr", {"-dr", "com.apple.quarantine", "/tmp"}).succeeded);
    EXPECT_TRUE(run(kStandIns + "/xattr", {"-d", "com.apple.quarantine", "/tmp"}).succeeded);
    EXPECT_FALSE(run(kStandIns + "/xattr", {"-w", "com.apple.quarantine", "x", "/tmp"}).succeeded);
    EXPECT_FALSE(run(kStandIns + "/xattr", {"-dr", "com.example.other", "/tmp"}).succeeded);
}

TEST(StandIns, HdiutilAttachesAVerifiedImageAndDetachesIt) {
    TempDir dir;
    write_script(dir / "Velmorin.app/Contents/MacOS/Velmorin", "exit 0");
    fs::create_symlink("Velmorin", dir / "Velmorin.app/Contents/MacOS/alias");
    put(dir / "folder/README", "read me");

    // An image made from a bundle holds the bundle itself as a folder, while one made from a plain
    // folder holds that folder's contents: README ends up directly on the volume below.
    ASSERT_TRUE(run(kHdiutil, {"create", "-srcfolder", dir / "Velmorin.app", dir / "app.dmg"}).succeeded);
    ASSERT_TRUE(run(kHdiutil, {"create", "-srcfolder", dir / "folder", dir / "folder.dmg"}).succeeded);
    EXPECT_FALSE(run(kHdiutil, {"create", "-srcfolder", dir / "folder", dir / "folder.dmg"}).succeeded);  // no -ov

    const std::string mount = dir / "mnt";
    ASSERT_TRUE(run(kHdiutil, {"attach", "-nobrowse", "-noautoopen", "-mountpoint", mount, dir / "app.dmg"}).succeeded);
    // Attaching also leaves a hidden entry beside the app, so code that lists a volume must not
    // expect the app alone.
    EXPECT_EQ(names_in(mount), (std::vector<std::string>{".velmorin-volume", "Velmorin.app"}));
    EXPECT_EQ(fs::read_symlink(mount + "/Velmorin.app/Contents/MacOS/alias"), "Velmorin");
    // The 0750 that write_script set has survived both the packing and the unpacking.
    EXPECT_TRUE(fs::status(mount + "/Velmorin.app/Contents/MacOS/Velmorin").permissions() == fs::perms(0750));
    // A volume is there: the mount point is in use.
    auto busy = run(kHdiutil, {"attach", "-mountpoint", mount, dir / "folder.dmg"});
    // The refusal names the mount point, and the volume already there stays usable for the detach
    // that follows.
    EXPECT_EQ(tool_error_output(busy.error_output), "hdiutil: attach failed - the mount point " + mount + " is in use");
    ASSERT_TRUE(run(kHdiutil, {"detach", mount, "-force"}).succeeded);
    // Detaching empties the mount point but leaves the folder, so the next attach can use the same
    // path.
    EXPECT_TRUE(fs::is_empty(mount));

    ASSERT_TRUE(run(kHdiutil, {"attach", "-mountpoint", mount, dir / "folder.dmg"}).succeeded);
    EXPECT_EQ(read_file(mount + "/README"), "read me");
    ASSERT_TRUE(run(kHdiutil, {"detach", mount}).succeeded);

    // Only a folder an attach filled is ever emptied.
    put(dir / "mine/keep", "");
    // Even with -force a folder that no attach filled is refused, and the file put in it must
    // survive.
    auto refused = run(kHdiutil, {"detach", dir / "mine", "-force"});
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(tool_error_output(refused.error_output), "hdiutil: detach failed - no image is attached there");
    EXPECT_TRUE(fs::exists(dir / "mine/keep"));
}

TEST(StandIns, HdiutilRefusesADamagedImageUnlessToldNotToVerify) {
    TempDir dir;
    // The rows below cut the image at offset 2000, so it has to be longer than that.
    put(dir / "folder/Velmorin.app/Contents/data", std::string(4096, 'd'));
    ASSERT_TRUE(run(kHdiutil, {"create", "-srcfolder", dir / "folder", dir / "v.dmg"}).succeeded);
    std::string image = read_file(dir / "v.dmg");
    // The length is checked in both directions, and before the checksum: a short image and one
    // with extra bytes get the same length error. A changed byte keeps the length, so the checksum
    // finds it. The fourth row swaps the eight opening bytes, and the last has those bytes and
    // nothing after them.
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } rows[] = {
        {"a changed byte", image.substr(0, 2000) + "X" + image.substr(2001), "checksum of the image does not match: it is damaged or was altered"},
        {"cut short", image.substr(0, image.size() - 10), "the image is truncated or damaged"},
        {"longer", image + "more", "the image is truncated or damaged"},
        {"no image", "PNG....." + image.substr(8), "image not recognized"},
        {"too short for a header", "VLMNDMG1", "image not recognized"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        put(dir / "bad.dmg", row.bytes);
        auto outcome = run(kHdiutil, {"attach", "-nobrowse", "-noautoopen", "-mountpoint", dir / "mnt", dir / "bad.dmg"});
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(tool_error_output(outcome.error_output), std::string("hdiutil: attach failed - ") + row.error);
        // The mount point may be absent or empty, but nothing of a refused image may be in it.
        EXPECT_FALSE(fs::exists(dir / "mnt") && !fs::is_empty(dir / "mnt"));
    }
    // -noverify skips the checksum, as on macOS.
    put(dir / "bad.dmg", image.substr(0, 2000) + "X" + image.substr(2001));
    // The same changed byte as in the first row. Since this attach succeeds, the checksum was the
    // sole reason for that refusal.
    EXPECT_TRUE(run(kHdiutil, {"attach", "-noverify", "-mountpoint", dir / "mnt", dir / "bad.dmg"}).succeeded);
}

// An image made by hand, as a server could send it: correct length and checksum, hostile names.
std::string image_of(const std::vector<std::tuple<std::string, char, std::string>>& entries) {
    // The archive is collected in memory first, because its length and digest stand before it in
    // the image.
    std::string archive_bytes;
    struct archive* out = archive_write_new();
    archive_write_set_format_pax_restricted(out);
    // The string's address travels through the C library as a plain pointer and comes back as the
    // callback's second argument. The lambda captures nothing, as it must to convert to a C
    // function pointer.
    archive_write_open(out, &archive_bytes, nullptr,
                       [](struct archive*, void* bytes, const void* data, size_t size) -> la_ssize_t {
                           static_cast<std::string*>(bytes)->append(static_cast<const char*>(data), size);
                           // The library takes the result as the count of bytes written, so the
                           // full size means that all went well.
                           return la_ssize_t(size);
                       },
                       nullptr);
    for (const auto& [name, type, content] : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_perm(entry, 0644);
        // For 'l' the content is the link's target; otherwise it is the file's data.
        if (type == 'l') {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, content.c_str());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size has to be known before the header is written, since the format stores it
            // there, ahead of the data.
            archive_entry_set_size(entry, la_int64_t(content.size()));
        }
        archive_write_header(out, entry);
        if (type == 'f') archive_write_data(out, content.data(), content.size());
        archive_entry_free(entry);
    }
    // Closing writes out what the library still holds, so the hash and the length must be taken
    // after this.
    archive_write_close(out);
    archive_write_free(out);
    platform::Sha256 hash;
    hash.update(archive_bytes);
    const auto digest = hash.finish();
    std::string image = "VLMNDMG1";
    // Writes the length as eight bytes, highest first: 10240, which is 0x2800, becomes six zero
    // bytes, then 0x28, then 0x00.
    for (int i = 7; i >= 0; --i) image += char((archive_bytes.size() >> (8 * i)) & 0xFF);
    image.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    return image + archive_bytes;
}

// Each row has a correct length and checksum, so the refusal has to come from the unpacking. In
// the last row a link to the temporary folder comes first and a file is then written through its
// name, which would land at "escaped" in that folder.
TEST(StandIns, HdiutilWritesNothingOutsideTheMountPoint) {
    TempDir dir;
    const struct {
        const char* name;
        std::vector<std::tuple<std::string, char, std::string>> entries;
        std::string reason;  // the archive library's words
    } rows[] = {
        {"a name that climbs out", {{"../escaped", 'f', "x"}}, "Path contains '..'"},
        {"an absolute name", {{dir / "escaped", 'f', "x"}}, "Path is absolute"},
        {"a write through a link", {{"Velmorin.app", 'l', dir.path()}, {"Velmorin.app/escaped", 'f', "x"}},
         "Cannot extract through symlink Velmorin.app/escaped"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        put(dir / "hostile.dmg", image_of(row.entries));
        // The mount point lies one level deeper than usual, so a name that climbs out by one step
        // would land in "mnt", where the test looks for it.
        auto outcome = run(kHdiutil, {"attach", "-mountpoint", dir / "mnt/volume", dir / "hostile.dmg"});
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(tool_error_output(outcome.error_output), "hdiutil: attach failed - " + row.reason);
        // Where the absolute name and the write through the link would have ended up.
        EXPECT_FALSE(fs::exists(dir / "escaped"));
        EXPECT_FALSE(fs::exists(dir / "mnt/escaped"));
        EXPECT_TRUE(fs::is_empty(dir / "mnt/volume"));  // what was unpacked is gone again
    }
}

TEST(CodeSignature, ASignedBundleVerifiesWithItsKeyUntilAnythingInItChanges) {
    TempDir dir;
    const TestKey key = make_test_key(dir / "key.pem");
    // A second valid key, for the row in which the signature itself is good but the signer is the
    // wrong one.
    const TestKey other = make_test_key(dir / "other.pem");
    const std::string bundle = dir / "Velmorin.app";
    const std::string seal = bundle + "/" + std::string(kSealPath);
    write_script(bundle + "/Contents/MacOS/Velmorin", "exit 0");
    put(bundle + "/Contents/Resources/a file", "resource");
    fs::create_symlink("../MacOS/Velmorin", bundle + "/Contents/Resources/link");
    ASSERT_TRUE(run(VELMORIN_CODESIGN, {"--force", "--sign", key.file, bundle}).succeeded);
    ASSERT_TRUE(platform::verify_bundle_signature(bundle, key.public_key));
    // The check works with whatever key it is given, so passing here does not depend on the app's
    // own key.
    EXPECT_NE(key.public_key, kAppKey);
    // Kept so that rows which replace the seal can put the original back; signing anew is not
    // needed.
    const std::string signed_seal = read_file(seal);

    const struct {
        // The rows change contents, mode, link target, the set of files and the seal itself. An
        // added file is refused just as a changed one is, so the seal covers the whole tree and
        // not merely the files it lists.
        const char* name;
        std::function<void()> change;
        // Must restore the bundle exactly, modes and link targets included, because the same seal
        // is checked again after each row.
        std::function<void()> undo;
        std::string error;
    } rows[] = {
        {"content", [&] { write_script(bundle + "/Contents/MacOS/Velmorin", "exit 1"); },
         [&] { write_script(bundle + "/Contents/MacOS/Velmorin", "exit 0"); }, "\"Contents/MacOS/Velmorin\" was changed"},
        {"mode", [&] { fs::permissions(bundle + "/Contents/Resources/a file", fs::perms::owner_exec, fs::perm_options::add); },
         [&] { fs::permissions(bundle + "/Contents/Resources/a file", fs::perms::owner_exec, fs::perm_options::remove); },
         "\"Contents/Resources/a file\" was changed"},
        {"link", [&] { fs::remove(bundle + "/Contents/Resources/link"); fs::create_symlink("/bin/sh", bundle + "/Contents/Resources/link"); },
         [&] { fs::remove(bundle + "/Contents/Resources/link"); fs::create_symlink("../MacOS/Velmorin", bundle + "/Contents/Resources/link"); },
         "\"Contents/Resources/link\" was changed"},
        {"added", [&] { put(bundle + "/Contents/MacOS/helper", ""); }, [&] { fs::remove(bundle + "/Contents/MacOS/helper"); },
         "\"Contents/MacOS/helper\" is not covered by the signature"},
        {"removed", [&] { fs::rename(bundle + "/Contents/Resources/a file", dir / "aside"); },
         [&] { fs::rename(dir / "aside", bundle + "/Contents/Resources/a file"); }, "\"Contents/Resources/a file\" is missing"},
        {"seal removed", [&] { fs::rename(seal, dir / "seal"); }, [&] { fs::rename(dir / "seal", seal); }, "it is not signed"},
        {"seal a link to a good seal", [&] { fs::rename(seal, dir / "seal"); fs::create_symlink(dir / "seal", seal); },
         [&] { fs::remove(seal); fs::rename(dir / "seal", seal); }, "it is not signed"},
        // Anyone can list digests: without the private key the seal's signature does not match.
        {"changed and sealed again with its key named but without it",
         [&] {
             write_script(bundle + "/Contents/MacOS/Velmorin", "exit 1");
             std::string text = signed_seal;
             // A line of the seal holds the digest, a space and the path. The search includes that
             // space and the newline, so it matches the whole path, and the digest is the 64 hex
             // digits just before the position found.
             const auto line = text.find(" Contents/MacOS/Velmorin\n");
             // The digest now fits the changed file, which leaves the signature over the seal as
             // the one thing that can still give the change away.
             text.replace(line - 64, 64, platform::sha256_file(bundle + "/Contents/MacOS/Velmorin").value());
             put(seal, text);
         },
         [&] {
             write_script(bundle + "/Contents/MacOS/Velmorin", "exit 0");
             put(seal, signed_seal);
         },
         "its signature is not valid"},
        {"changed and signed with another key",
         [&] {
             write_script(bundle + "/Contents/MacOS/Velmorin", "exit 1");
             // Signing replaces the seal with a consistent one, so the refusal has to come from
             // comparing keys. Its text shows the first 16 digits of both.
             ASSERT_TRUE(platform::sign_bundle(bundle, other.file));
         },
         [&] {
             write_script(bundle + "/Contents/MacOS/Velmorin", "exit 0");
             put(seal, signed_seal);
         },
         "signed with the key " + other.public_key.substr(0, 16) + "\u2026, not with this app's key " +
             key.public_key.substr(0, 16) + "\u2026"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        auto verified = platform::verify_bundle_signature(bundle, key.public_key);
        // Success is turned into an empty text, which no row expects, so a change that goes
        // unnoticed fails here with the row's name.
        EXPECT_EQ(verified.ok() ? "" : verified.error(), row.error);
        row.undo();
        // Without this check a faulty undo would let the following rows fail for the wrong reason.
        EXPECT_TRUE(platform::verify_bundle_signature(bundle, key.public_key));
    }

    // What is checked is the folder itself: a link to a signed bundle is no signed bundle.
    fs::create_symlink(bundle, dir / "Link.app");
    EXPECT_EQ(platform::verify_bundle_signature(dir / "Link.app", key.public_key).error(), "the app is not a folder");
}

TEST(CodeSignature, TheBuildSignsWithTheKeyTheAppChecksWith) {
    // Derived from the private key file, so a build whose two halves do not belong together fails
    // here and not at a user's first update.
    auto public_key = platform::public_key_of(read_file(kBuildKeyFile));
    ASSERT_TRUE(public_key) << public_key.error();
    EXPECT_EQ(public_key.value(), kAppKey);
    // 64 hex digits are 32 bytes. The tests that print the first 16 digits rely on this length.
    EXPECT_EQ(kAppKey.size(), 64u);
}

// An installed app whose executable runs install_update, and a new version of it in an image.
class RealInstall : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(applications);
        fs::create_directories(tmp);
        fs::create_directories(installed + "/Contents/MacOS");
        // copy_file refuses to overwrite, so running this a second time needs the emptied folder
        // that reset provides.
        fs::copy_file(VELMORIN_INSTALL_PROBE, executable);
        fs::create_directories(installed + "/Contents/Resources/stand-ins");
        for (const char* tool : {"open", "hdiutil", "ditto", "xattr"})
            fs::copy_file(kStandIns + "/" + tool, installed + "/Contents/Resources/stand-ins/" + tool);
        // The new version: on launch it writes where it was started from.
        write_script(next + "/Contents/MacOS/Velmorin", "echo \"$0\" > \"$VELMORIN_TEST_LAUNCHED\"");
        put(next + "/Contents/Resources/version", "4.3.5");
    }

    // Signs the installed app with a key of its own, so that its seal tells whether it changed.
    void seal_installed() { ASSERT_TRUE(platform::sign_bundle(installed, installed_key.file)); }

    // Signs both apps, images the new one and runs the install.
    ToolOutcome install() {
        // Signing comes after all changes to the installed app, since a later one would break the
        // seal that expect_old_app_whole checks.
        seal_installed();
        // The new version must be signed before it is imaged, or the image would hold an unsigned
        // copy.
        EXPECT_TRUE(platform::sign_bundle(next, kBuildKeyFile));
        EXPECT_TRUE(disk_image::create(next, image));
        return run(executable, {image});
    }

    // Starts again from nothing, for tables of cases.
    void reset() {
        // Empties the folder but keeps it, so the paths below stay valid. The keys lie in a folder
        // of their own and survive.
        for (const auto& entry : fs::directory_iterator(root.path())) fs::remove_all(entry.path());
        SetUp();
    }

    void expect_old_app_whole() {
        // The installed app carries the test's key and the new one another, so this passes for the
        // unchanged old bundle and fails for a new or mixed one.
        EXPECT_TRUE(platform::verify_bundle_signature(installed, installed_key.public_key));
        EXPECT_EQ(names_in(applications), std::vector<std::string>{"Velmorin.app"});
        // The marker would exist if the new version had been started.
        EXPECT_FALSE(fs::exists(launched));
    }

    // Members are built in this order and destroyed in reverse: the paths need their folders
    // first, and the environment is put back before the folders are removed.
    TempDir keys;
    TestKey installed_key = make_test_key(keys / "installed.pem");
    TestKey mallory = make_test_key(keys / "mallory.pem");
    TempDir root;
    std::string applications = root / "Applications";
    std::string installed = applications + "/Velmorin.app";
    std::string executable = installed + "/Contents/MacOS/Velmorin";
    std::string tmp = root / "tmp";
    std::string next = root / "next/Velmorin.app";
    // Placed in the temporary folder itself, so a listing of that folder shows both that the image
    // was kept and whether anything was left beside it.
    std::string image = tmp + "/Velmorin.dmg";
    std::string launched = root / "launched";
    // Makes the install create its private folder inside the test's own tree, where leftovers can
    // be seen.
    ScopedEnv tmpdir{"TMPDIR", tmp};
    ScopedEnv launch_marker{"VELMORIN_TEST_LAUNCHED", launched};
};

TEST_F(RealInstall, TheNewVersionReplacesTheBundleInPlaceAndIsStarted) {
    auto outcome = install();
    ASSERT_TRUE(outcome.succeeded) << outcome.error_output;
    // The new program runs on its own after the installer has ended, so its marker may come later
    // than the outcome.
    ASSERT_TRUE(wait_for_file(launched));
    // The path is the installed one, so the program was started from its final place and not from
    // the volume or a staging copy.
    EXPECT_EQ(read_file(launched), executable + "\n");
    EXPECT_EQ(read_file(installed + "/Contents/Resources/version"), "4.3.5");
    // The check passes with the app's key, where the old bundle was signed with the test's, so the
    // whole bundle was replaced and not just the version file.
    EXPECT_TRUE(platform::verify_bundle_signature(installed, kAppKey));
    // No probe, staging copy or old app beside it; the private folder with the volume gone, the
    // image kept.
    EXPECT_EQ(names_in(applications), std::vector<std::string>{"Velmorin.app"});
    EXPECT_EQ(names_in(tmp), std::vector<std::string>{"Velmorin.dmg"});
}

// The rows follow the install from its checks through the copy to the launch. Wherever it stops,
// the outcome must be the same: the old app whole, nothing started, nothing left in the temporary
// folder but the image.
TEST_F(RealInstall, ARefusedUpdateLeavesTheInstalledAppWhole) {
    const auto sign_next = [&](const std::string& key_file) { ASSERT_TRUE(platform::sign_bundle(next, key_file)); };
    const auto image_next = [&] { ASSERT_TRUE(disk_image::create(next, image)); };
    // Another bundle signed with the app's key, outside the image.
    const auto signed_elsewhere = [&] {
        const std::string other = root / "other/Velmorin.app";
        write_script(other + "/Contents/MacOS/Velmorin", "echo other > \"$VELMORIN_TEST_LAUNCHED\"");
        // The target carries a good signature, so being a link is the one reason left for refusing
        // it.
        EXPECT_TRUE(platform::sign_bundle(other, kBuildKeyFile));
        return other;
    };
    const std::string seal = next + "/" + std::string(kSealPath);
    const struct {
        const char* name;
        std::function<void()> make_image;
        std::string error;
    } rows[] = {
        {"signed with another key",
         [&] {
             sign_next(mallory.file);
             image_next();
         },
         signature_refused_text("signed with the key " + mallory.public_key.substr(0, 16) + "\u2026, not with this app's key " +
                                kAppKey.substr(0, 16) + "\u2026")},
        {"changed after signing",
         [&] {
             sign_next(kBuildKeyFile);
             // Done between signing and imaging, so the image itself is intact and attaches; the
             // signature check has to find the change.
             put(next + "/Contents/Resources/version", "9.9.9");
             image_next();
         },
         signature_refused_text("\"Contents/Resources/version\" was changed")},
        // The seal's digests rewritten to match the change, as anyone can, without the private key.
        {"changed and sealed again without the key",
         [&] {
             sign_next(kBuildKeyFile);
             // Taken before the change, as it is the text to look for in the seal.
             const std::string before = platform::sha256_file(next + "/Contents/Resources/version").value();
             put(next + "/Contents/Resources/version", "9.9.9");
             std::string text = read_file(seal);
             // Swaps the old 64 digits for the new ones, so that the listed digests agree with the
             // files again.
             text.replace(text.find(before), 64, platform::sha256_file(next + "/Contents/Resources/version").value());
             put(seal, text);
             image_next();
         },
         signature_refused_text("its signature is not valid")},
        {"no app in the image",
         [&] {
             sign_next(kBuildKeyFile);
             // The name differs in one letter's case, so the app is looked for by its exact name.
             fs::rename(next, root / "next/Velmorin.App");
             ASSERT_TRUE(disk_image::create(root / "next", image));
         },
         "The update image contained no app."},
        // Once copied, a link to itself would name the installed path, which passes every check.
        {"the app is a link to itself", [&] { put(image, image_of({{"Velmorin.app", 'l', "Velmorin.app"}})); },
         "The update image contained no app."},
        {"the app is a link to another signed bundle",
         [&] { put(image, image_of({{"Velmorin.app", 'l', signed_elsewhere()}})); }, "The update image contained no app."},
        {"the copy fails",
         [&] {
             // Replaces the copying tool inside the installed bundle, which is where the probe
             // finds its tools.
             write_script(installed + "/Contents/Resources/stand-ins/ditto", "echo 'ditto: No space left on device' >&2; exit 1");
             // The replaced tool is part of the sealed bundle, so the seal is made again;
             // otherwise the old app would seem damaged at the end.
             seal_installed();
             sign_next(kBuildKeyFile);
             image_next();
         },
         copy_failed_text(installed, "ditto: No space left on device")},
        {"the new version has no program",
         [&] {
             // The mode is taken away before signing, so the signature is good and the failure
             // comes at launch. By then the new version stands at the installed path, as the error
             // text shows, so the old one must be put back.
             fs::permissions(next + "/Contents/MacOS/Velmorin", fs::perms(0644));
             sign_next(kBuildKeyFile);
             image_next();
         },
         launch_failed_text("open: no application in " + installed)},
        {"the new version's program cannot run",
         [&] {
             // The system answers "No such file or directory" when a script's interpreter is
             // missing, although the script itself is there.
             put(next + "/Contents/MacOS/Velmorin", "#!/nonexistent/interpreter\n");
             sign_next(kBuildKeyFile);
             image_next();
         },
         launch_failed_text("open: " + executable + ": No such file or directory")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows alter both bundles and the image, so each begins from a freshly built tree.
        reset();
        seal_installed();
        row.make_image();
        auto outcome = run(executable, {image});
        EXPECT_FALSE(outcome.succeeded);
        // The whole error output is compared, so the probe prints the reason and nothing else.
        EXPECT_EQ(outcome.error_output, row.error);
        expect_old_app_whole();
        EXPECT_EQ(names_in(tmp), std::vector<std::string>{"Velmorin.dmg"});  // unmounted, private folder removed
    }
}

TEST_F(RealInstall, ADamagedImageIsNotMounted) {
    seal_installed();
    EXPECT_TRUE(platform::sign_bundle(next, kBuildKeyFile));
    EXPECT_TRUE(disk_image::create(next, image));
    std::string bytes = read_file(image);
    // Flips one bit in the middle and keeps the length, so it is the checksum that must catch it.
    bytes[bytes.size() / 2] ^= 1;
    put(image, bytes);
    auto outcome = run(executable, {image});
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.error_output,
              "Couldn't open the update image: hdiutil: attach failed - checksum of the image does not match: it is "
              "damaged or was altered");
    expect_old_app_whole();
}

TEST_F(RealInstall, AnInstallKilledWhileCopyingLeavesTheInstalledAppWholeAndRunnable) {
    const std::string copying = root / "copying";
    write_script(installed + "/Contents/Resources/stand-ins/ditto", "echo $$ > '" + copying + ".tmp'; mv '" + copying +
                                                                        ".tmp' '" + copying + "'; exec sleep 30");
    seal_installed();
    EXPECT_TRUE(platform::sign_bundle(next, kBuildKeyFile));
    EXPECT_TRUE(disk_image::create(next, image));
    // Started without waiting, since the copy does not finish by itself within the test.
    auto pid = platform::spawn_detached(executable, {image});
    ASSERT_TRUE(pid);
    // The file's appearance shows that the install has reached the copy, which is the moment to
    // stop it.
    ASSERT_TRUE(wait_for_file(copying));
    ::kill(pid.value(), SIGKILL);
    ::kill(std::stoi(read_file(copying)), SIGKILL);

    // SIGKILL leaves the installer no chance to clean up, so this holds only if the copy is made
    // away from the Applications folder and the old app is not touched before the copy is done.
    expect_old_app_whole();
    // Without an image the probe just prints its usage, which is enough to show that the
    // executable still starts.
    auto usage = run(executable, {});
    EXPECT_EQ(usage.error_output, "usage: install_probe <image>\n");  // it still runs
}

}  // namespace
}  // namespace velmorin
