// install_update step by step against a recording system: the order of the steps, the exact tool
// programs and arguments, what each failure returns and what still runs after it. Until the swap
// the installed bundle is never touched, a failed copy or check leaves no staging copy behind, and
// the old app is removed only once the new one has started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "core/os_error.h"
#include "core/update_rules.h"
#include "update/install_update.h"

namespace velmorin {
namespace {

// The paths in this group are only text handed to install_update and compared with the recorded
// calls; nothing is created on disk. The bundle path is what remains of the default executable
// path once /Contents/MacOS/Velmorin is taken off.
const std::string kBundle = "/Applications/Velmorin.app";
const std::string kWork = "/var/folders/x/T/velmorin-update-Q1w2E3";
const std::string kMount = kWork + "/volume";
// Lies in the same folder as the bundle, so the later exchange or rename stays within one folder.
// The number at the end is the answer of RecordingSystem::process_id.
const std::string kStaging = "/Applications/.velmorin-update-staging-4711";
const std::string kImage = kWork + "/Velmorin.dmg";

// Joins the program and its arguments with single spaces and without quoting. An argument that
// held a space would look like two, so the paths used in these tests have none.
std::string line(const LaunchCommand& command) {
    std::string text = command.program;
    for (const auto& arg : command.args) text += " " + arg;
    return text;
}

// Answers from its public fields and does no real work. Each recorded step is added to calls
// before its answer is chosen, so a step that fails is still seen. executable_path and process_id
// are not recorded, which is why a refusal based on the path alone shows an empty list.
class RecordingSystem : public InstallSystem {
public:
    std::vector<std::string> calls;

    Result<std::string> executable = kBundle + "/Contents/MacOS/Velmorin";
    // An errno value for the write probe; 0 lets the probe succeed.
    int probe_error = 0;
    Result<void> mount_point_made = {};
    // The default puts a folder that is no app before the app, so the search has to go past the
    // first entry.
    Result<std::vector<std::optional<DirEntry>>> listing =
        std::vector<std::optional<DirEntry>>{DirEntry{"Applications", true}, DirEntry{"Velmorin.app", true}};
    // Fixed for the whole run: removals, renames and exchanges do not change it, so path_exists
    // gives the same answer before and after them.
    std::set<std::string> existing{kBundle};
    // The key holds the first argument as well, so "hdiutil attach" and "hdiutil detach" can be
    // given different outcomes. For ditto that first argument is the source path.
    std::map<std::string, Result<ToolOutcome>> tools;  // by program and first argument; success otherwise
    Result<void> remove_result = {};
    // Shared by exchange and rename_new, whichever of the two the install picks.
    Result<void> swap_result = {};
    // Keyed by path so that the app in the image and its staging copy can be refused separately.
    std::map<std::string, Result<void>> signatures;  // by bundle; valid otherwise

    Result<std::string> executable_path() override { return executable; }
    std::int64_t process_id() override { return 4711; }
    Result<void> write_probe(const std::string& path) override {
        calls.push_back("probe " + path);
        if (probe_error) return os_error(probe_error);
        return {};
    }
    Result<void> create_dir(const std::string& path) override {
        calls.push_back("mkdir " + path);
        return mount_point_made;
    }
    Result<std::vector<std::optional<DirEntry>>> list_dir(const std::string& path) override {
        calls.push_back("list " + path);
        return listing;
    }
    bool path_exists(const std::string& path) override {
        calls.push_back("exists " + path);
        return existing.count(path) != 0;
    }
    Result<void> remove_tree(const std::string& path) override {
        calls.push_back("rm -r " + path);
        return remove_result;
    }
    void remove_empty_dir(const std::string& path) override { calls.push_back("rmdir " + path); }
    Result<void> exchange(const std::string& a, const std::string& b) override {
        calls.push_back("exchange " + a + " " + b);
        return swap_result;
    }
    Result<void> rename_new(const std::string& from, const std::string& to) override {
        calls.push_back("rename " + from + " " + to);
        return swap_result;
    }
    Result<ToolOutcome> run_and_wait(const LaunchCommand& command) override {
        calls.push_back("run " + line(command));
        // front() needs at least one argument, which holds for every command line expected in
        // these tests.
        auto it = tools.find(command.program + " " + command.args.front());
        // The result type is spelled out so that both arms of the conditional have the same type.
        return it == tools.end() ? Result<ToolOutcome>(ToolOutcome{true, ""}) : it->second;
    }
    Result<void> verify_signature(const std::string& bundle) override {
        calls.push_back("verify " + bundle);
        auto it = signatures.find(bundle);
        return it == signatures.end() ? Result<void>() : it->second;
    }
};

// The probe goes into the folder that holds the bundle, since that is where the staging copy is
// written and swapped.
const std::string kProbe = "probe /Applications/.velmorin-update-probe-4711";
const std::string kMkdir = "mkdir " + kMount;
// The mount point is given on the command line, so the place of the volume is known without
// reading the tool's output. -nobrowse keeps the volume from showing up in the Finder.
const std::string kAttach = "run /usr/bin/hdiutil attach -nobrowse -noautoopen -mountpoint " + kMount + " " + kImage;
const std::string kList = "list " + kMount;
const std::string kApp = kMount + "/Velmorin.app";
const std::string kVerifyApp = "verify " + kApp;
const std::string kCopy = "run /usr/bin/ditto " + kApp + " " + kStaging;
const std::string kVerify = "verify " + kStaging;
const std::string kSwap = "exchange " + kStaging + " " + kBundle;
// Runs on the installed path, so it can only come after the swap has put the new app there. -d
// deletes the attribute and -r does so for everything inside the bundle.
const std::string kXattr = "run /usr/bin/xattr -dr com.apple.quarantine " + kBundle;
// -force detaches the volume even if files on it are still open.
const std::string kDetach = "run /usr/bin/hdiutil detach " + kMount + " -force";
const std::string kRmdir = "rmdir " + kMount;
// -n asks for a new instance. The install runs from an executable inside this same bundle, and
// without the option open would bring the running app forward instead of starting the new one.
const std::string kLaunch = "run /usr/bin/open -n " + kBundle;

using Calls = std::vector<std::string>;

// Puts the seven calls of an install that got as far as looking for an old staging copy in front
// of the rest. The check for that copy is therefore at index 6.
Calls mounted_then(const Calls& rest) {
    Calls calls{kProbe, kMkdir, kAttach, "exists " + kBundle, kList, kVerifyApp, "exists " + kStaging};
    calls.insert(calls.end(), rest.begin(), rest.end());
    return calls;
}

// The tool ran and reported failure. Its error output then goes into a longer message, whereas the
// error of cannot_start, where no tool ran, is passed on as it is.
Result<ToolOutcome> tool_fails(std::string error_output) { return ToolOutcome{false, std::move(error_output)}; }
Result<ToolOutcome> cannot_start() { return make_error(os_error_text(ENOENT)); }

// A failing install: how the system is set up, the text it answers and every call it made.
struct FailureRow {
    // Shown by SCOPED_TRACE, so a failed check names its row.
    const char* name;
    std::function<void(RecordingSystem&)> setup;
    std::string error;
    Calls calls;
    // Other unless the row says so; the row with the unreadable signature expects Denied, which
    // shows that the kind survives the rewording of the text.
    ErrorKind kind = ErrorKind::Other;
};

// Runs each row on a fresh system; none of them may remove the installed bundle.
void check_failures(const std::vector<FailureRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSystem system;
        row.setup(system);
        auto installed = install_update(kImage, kWork, system);
        // A row that installs after all ends check_failures here, because error() has no meaning
        // on a success; later rows are then not run.
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), row.error);
        EXPECT_EQ(installed.error_kind(), row.kind);
        // The whole list is compared, so an extra, missing or reordered step fails the row.
        EXPECT_EQ(system.calls, row.calls);
        // Checked apart from the expected list, so a row whose list wrongly contained this removal
        // would fail too.
        for (const auto& call : system.calls) EXPECT_NE(call, "rm -r " + kBundle);
    }
}

TEST(InstallUpdate, ChecksTheAppCopiesItChecksTheCopySwapsUnmountsLaunchesAndThenRemovesTheOldApp) {
    RecordingSystem system;
    auto installed = install_update(kImage, kWork, system);
    ASSERT_TRUE(installed) << installed.error();
    // After the exchange the staging path holds the old app, so the last call removes the old
    // version. It comes after the launch because until then that copy is the way back.
    EXPECT_EQ(system.calls, mounted_then({kCopy, kVerify, kSwap, kXattr, kDetach, kRmdir, kLaunch, "rm -r " + kStaging}));
}

TEST(InstallUpdate, WithNoInstalledBundleTheCopyIsMovedIntoPlace) {
    RecordingSystem system;
    // With nothing at the bundle path an exchange has no second side, so the expected step is a
    // plain rename. The closing removal of the staging path is still called.
    system.existing.clear();
    ASSERT_TRUE(install_update(kImage, kWork, system));
    EXPECT_EQ(system.calls, mounted_then({kCopy, kVerify, "rename " + kStaging + " " + kBundle, kXattr, kDetach, kRmdir,
                                          kLaunch, "rm -r " + kStaging}));
}

TEST(InstallUpdate, AStagingCopyLeftByAnEarlierRunIsRemovedFirst) {
    RecordingSystem system;
    system.existing.insert(kStaging);
    ASSERT_TRUE(install_update(kImage, kWork, system));
    // Indexes 6 to 8 of the calls: the check for an old staging copy, its removal, and the new
    // copy. The end at 9 is exclusive.
    EXPECT_EQ(Calls(system.calls.begin() + 6, system.calls.begin() + 9), (Calls{"exists " + kStaging, "rm -r " + kStaging, kCopy}));
}

// The empty lists show that not even the write probe ran. The extension is matched by case, so
// Velmorin.APP counts as outside a bundle. The translocated path is a well-formed bundle path and
// is refused for its AppTranslocation folder alone.
TEST(InstallUpdate, ChecksBeforeTheMountFailWithNothingCreatedOrRun) {
    check_failures({
        {"no executable path", [](RecordingSystem& s) { s.executable = make_error(os_error_text(ENOENT)); },
         os_error_text(ENOENT), {}},
        {"outside a bundle", [](RecordingSystem& s) { s.executable = std::string("/usr/local/bin/velmorin"); },
         "Running outside an .app bundle \u2014 install the update manually.", {}},
        {"upper-case extension", [](RecordingSystem& s) { s.executable = std::string("/Applications/Velmorin.APP/Contents/MacOS/Velmorin"); },
         "Running outside an .app bundle \u2014 install the update manually.", {}},
        {"translocated", [](RecordingSystem& s) { s.executable = std::string("/private/var/folders/T/AppTranslocation/9/d/Velmorin.app/Contents/MacOS/Velmorin"); },
         "Velmorin is running from a temporary read-only copy (macOS App Translocation). Quit Velmorin, move it to your "
         "Applications folder, open it from there once, then try updating again.", {}},
    });
}

TEST(InstallUpdate, AProbeRefusedForPermissionOrAReadOnlyDiskStopsTheInstall) {
    for (int error : {EACCES, EPERM, EROFS}) {
        RecordingSystem system;
        system.probe_error = error;
        auto installed = install_update(kImage, kWork, system);
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(),
                  "Velmorin can't write to where it's installed (/Applications) \u2014 the location is read-only, or "
                  "updating it needs an administrator. Move Velmorin to your Applications folder and open it from "
                  "there, or download the update from the website.");
        // The refusal comes before the mount point is made, so there is nothing to clean up.
        EXPECT_EQ(system.calls, Calls{kProbe});
    }
    // Other probe errors do not stop the install. They do not show that the folder is closed to
    // writing, and the steps that follow report their own failures.
    for (int error : {ENOSPC, EEXIST, EISDIR}) {
        RecordingSystem system;
        system.probe_error = error;
        EXPECT_TRUE(install_update(kImage, kWork, system)) << error;
    }
}

TEST(InstallUpdate, AMountPointThatIsAlreadyThereIsRefused) {
    // Made new in the update's private folder: anything there was not made by this install.
    RecordingSystem system;
    system.mount_point_made = make_error(os_error_text(EEXIST));
    EXPECT_EQ(install_update(kImage, kWork, system).error(), "File exists (os error 17)");
    // No rmdir follows: the folder was there before, so this install does not remove it.
    EXPECT_EQ(system.calls, (Calls{kProbe, kMkdir}));
}

TEST(InstallUpdate, AFailedMountReturnsAtOnceWithoutUnmounting) {
    RecordingSystem system;
    // The line breaks and spaces around the tool's message are there to be trimmed; the expected
    // error has only the text between them.
    system.tools.emplace("/usr/bin/hdiutil attach", tool_fails("\n hdiutil: attach failed - checksum of the image does not match \n"));
    auto installed = install_update(kImage, kWork, system);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "Couldn't open the update image: hdiutil: attach failed - checksum of the image does not match");
    EXPECT_EQ(system.calls, (Calls{kProbe, kMkdir, kAttach}));

    // When the tool cannot be started, its error comes back without the "Couldn't open the update
    // image" prefix.
    RecordingSystem missing;
    missing.tools.emplace("/usr/bin/hdiutil attach", cannot_start());
    EXPECT_EQ(install_update(kImage, kWork, missing).error(), "No such file or directory (os error 2)");
    EXPECT_EQ(missing.calls, (Calls{kProbe, kMkdir, kAttach}));
}

// After the mount every failure unmounts and removes the mount point, and the installed bundle
// is neither removed nor swapped.
TEST(InstallUpdate, FailuresAfterTheMountUnmountAndLeaveTheInstalledAppAlone) {
    const std::string removed_staging = "rm -r " + kStaging;
    // The calls up to the listing, for rows that fail there or at the first signature check,
    // before the staging path is looked at.
    const Calls listed{kProbe, kMkdir, kAttach, "exists " + kBundle, kList};
    // Takes the first list by value, so listed can be reused by several rows.
    const auto then = [](Calls calls, const Calls& rest) {
        calls.insert(calls.end(), rest.begin(), rest.end());
        return calls;
    };
    // Must match the key built in run_and_wait: the program, a space and the first argument, here
    // the app in the image.
    const std::string ditto = "/usr/bin/ditto " + kApp;
    // Rows that fail before the copy have no staging removal in their list. From the copy on, the
    // staging path is removed before the unmount, even when ditto could not start, since a failed
    // copy may have left part of the app there.
    check_failures({
        {"listing fails", [](RecordingSystem& s) { s.listing = make_error(os_error_text(EIO)); }, os_error_text(EIO),
         then(listed, {kDetach, kRmdir})},
        {"no app",
         [](RecordingSystem& s) {
             // None of the three counts as an app: the first has the wrong case in its extension,
             // the second is empty, and the third is neither named .app nor flagged as a folder.
             s.listing = std::vector<std::optional<DirEntry>>{DirEntry{"Velmorin.App", true}, std::nullopt, DirEntry{"README", false}};
         },
         "The update image contained no app.", then(listed, {kDetach, kRmdir})},
        {"the app is a link",
         [](RecordingSystem& s) { s.listing = std::vector<std::optional<DirEntry>>{DirEntry{"Velmorin.app", false}}; },
         "The update image contained no app.", then(listed, {kDetach, kRmdir})},
        {"the app in the image is not signed",
         [](RecordingSystem& s) { s.signatures.emplace(kApp, make_error("it is not signed")); },
         signature_refused_text("it is not signed"), then(listed, {kVerifyApp, kDetach, kRmdir})},
        {"the app's signature cannot be read",
         [](RecordingSystem& s) { s.signatures.emplace(kApp, make_error("Permission denied (os error 13)", ErrorKind::Denied)); },
         signature_refused_text("Permission denied (os error 13)"), then(listed, {kVerifyApp, kDetach, kRmdir}), ErrorKind::Denied},
        {"copy fails", [&](RecordingSystem& s) { s.tools.emplace(ditto, tool_fails("ditto: No space left on device\n")); },
         "Couldn't write the update to /Applications/Velmorin.app \u2014 ditto: No space left on device",
         mounted_then({kCopy, removed_staging, kDetach, kRmdir})},
        {"copy says nothing", [&](RecordingSystem& s) { s.tools.emplace(ditto, tool_fails(" \r\n")); },
         "Couldn't write the update to /Applications/Velmorin.app \u2014 ", mounted_then({kCopy, removed_staging, kDetach, kRmdir})},
        {"copy cannot start", [&](RecordingSystem& s) { s.tools.emplace(ditto, cannot_start()); },
         "No such file or directory (os error 2)", mounted_then({kCopy, removed_staging, kDetach, kRmdir})},
        {"the copy's signature is refused",
         [](RecordingSystem& s) { s.signatures.emplace(kStaging, make_error("\"Contents/MacOS/Velmorin\" was changed")); },
         "The update failed its signature check (\"Contents/MacOS/Velmorin\" was changed) \u2014 it was not installed. "
         "Download the update from the website.",
         mounted_then({kCopy, kVerify, removed_staging, kDetach, kRmdir})},
        {"swap fails", [](RecordingSystem& s) { s.swap_result = make_error(os_error_text(EXDEV)); }, os_error_text(EXDEV),
         mounted_then({kCopy, kVerify, kSwap, removed_staging, kDetach, kRmdir})},
        {"stale staging cannot be removed",
         [](RecordingSystem& s) {
             // The one removal in the expected list is the failed one. No copy is started over the
             // old staging copy, and the removal is not tried again.
             s.existing.insert(kStaging);
             s.remove_result = make_error(os_error_text(EBUSY));
         },
         os_error_text(EBUSY), mounted_then({removed_staging, kDetach, kRmdir})},
    });
}

TEST(InstallUpdate, TheQuarantineToolAndTheUnmountDoNotDecideTheOutcome) {
    RecordingSystem system;
    system.tools.emplace("/usr/bin/xattr -dr", tool_fails("xattr: No such xattr: com.apple.quarantine"));
    // Covers both ways to fail: xattr runs and reports an error, while the detach does not start
    // at all. The install still goes on to its last step.
    system.tools.emplace("/usr/bin/hdiutil detach", cannot_start());
    EXPECT_TRUE(install_update(kImage, kWork, system));
    EXPECT_EQ(system.calls.back(), "rm -r " + kStaging);
}

// The old app lies at the staging path after the swap: a launch that fails puts it back and
// removes the new copy.
TEST(InstallUpdate, ALaunchThatFailsSwapsTheOldAppBack) {
    const std::string removed_staging = "rm -r " + kStaging;
    const struct {
        const char* name;
        Result<ToolOutcome> launch;
        // False empties the set of existing paths, so the new app was renamed into place and the
        // way back is a rename too. That leaves the bundle path empty, as it was before.
        bool had_bundle;
        std::string error;
        // An exchange undoes itself when repeated with the same two paths, so kSwap appears here
        // unchanged. The removal after it then hits the new app, not the old one.
        Calls after_launch;
    } rows[] = {
        {"cannot start", cannot_start(), true, "No such file or directory (os error 2)", {kSwap, removed_staging}},
        {"fails after starting", tool_fails("open: no application in /Applications/Velmorin.app\n"), true,
         launch_failed_text("open: no application in /Applications/Velmorin.app"), {kSwap, removed_staging}},
        {"with no bundle before", tool_fails(""), false, launch_failed_text(""),
         {"rename " + kBundle + " " + kStaging, removed_staging}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSystem system;
        system.tools.emplace("/usr/bin/open -n", row.launch);
        if (!row.had_bundle) system.existing.clear();
        auto installed = install_update(kImage, kWork, system);
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), row.error);
        // Cuts the list at the launch, as the earlier calls are covered by other tests. If no
        // launch was recorded, find gives the end and the list is empty; the check below stops
        // there, before begin() + 1 would step past the end.
        const Calls launched(std::find(system.calls.begin(), system.calls.end(), kLaunch), system.calls.end());
        ASSERT_FALSE(launched.empty());
        EXPECT_EQ(Calls(launched.begin() + 1, launched.end()), row.after_launch);
    }
}

}  // namespace
}  // namespace velmorin
