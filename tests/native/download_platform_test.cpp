// The file, folder and process services behind saving images and opening the settings.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "commands/input_commands.h"
#include "core/os_error.h"
#include "platform/downloads.h"
#include "platform/files.h"
#include "platform/spawn.h"
#include "support/null_app.h"
#include "support/temp_dir.h"

namespace velmorin {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

template <typename Probe>
bool eventually(Probe probe) {
    for (int i = 0; i < 500; ++i) {
        if (probe()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Files, CreateDirAllMakesParentsAndAcceptsWhatIsThere) {
    TempDir dir;
    EXPECT_TRUE(platform::create_dir_all(dir / "a/b/c").ok());
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(platform::create_dir_all(dir / "a/b/c/").ok());
    fs::create_directory_symlink(dir / "a", dir / "link");
    EXPECT_TRUE(platform::create_dir_all(dir / "link").ok());
    write_file(dir / "file", "x");
    EXPECT_EQ(platform::create_dir_all(dir / "file").error(), "File exists (os error 17)");
    EXPECT_EQ(platform::create_dir_all(dir / "file/sub").error(), "Not a directory (os error 20)");
}

TEST(Files, NewFilesNeverOpenWhatIsThere) {
    TempDir dir;
    write_file(dir / "taken", "keep");
    fs::create_symlink(dir / "target", dir / "dangling");
    for (const char* name : {"taken", "dangling"}) {
        auto file = platform::create_new_file(dir / name);
        ASSERT_FALSE(file) << name;
        EXPECT_EQ(file.error(), os_error_text(EEXIST)) << name;
        EXPECT_EQ(file.error_kind(), ErrorKind::Exists) << name;
    }
    EXPECT_EQ(read_file(dir / "taken"), "keep");
    EXPECT_FALSE(fs::exists(dir / "target"));
    auto fresh = platform::create_new_file(dir / "fresh");
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(platform::write_all(fresh.value().get(), "bytes").ok());
    EXPECT_EQ(read_file(dir / "fresh"), "bytes");
}

TEST(Files, AFullDeviceGivesTheSystemsText) {
    platform::UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full);
    EXPECT_EQ(platform::write_all(full.get(), "x").error(), "No space left on device (os error 28)");
}

TEST(DownloadsDir, ComesFromUserDirsElseHomeDownloads) {
    TempDir home;
    ScopedEnv set_home("HOME", home.path());
    ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(platform::downloads_dir(), home / "Downloads");

    fs::create_directories(home / ".config");
    write_file(home / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    EXPECT_EQ(platform::downloads_dir(), home / "Fetched");

    TempDir config;
    write_file(config / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/srv/incoming\"\n");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
        EXPECT_EQ(platform::downloads_dir(), "/srv/incoming");
    }
    {
        ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");  // invalid, so ignored
        EXPECT_EQ(platform::downloads_dir(), home / "Fetched");
    }
}

// A folder on PATH holding an "open" that writes its arguments down.
class FakeOpen : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(bin + "/open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (dir / "args.tmp") + "\"\nmv \"" +
                                      (dir / "args.tmp") + "\" \"" + (dir / "args") + "\"\n");
        fs::permissions(bin + "/open", fs::perms::owner_all);
    }

    TempDir dir;
    std::string bin = [this] {
        fs::create_directory(dir / "bin");
        return dir / "bin";
    }();
};

TEST_F(FakeOpen, OpenAccessibilitySettingsAnswersNullAndStartsNothing) {
    // Whatever "open" the search path names stays unstarted: this platform has no settings page
    // for the permission.
    ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
    testing::NullApp app;
    CommandCall call{"open_accessibility_settings", Bytes{1}, "main", nullptr};
    EXPECT_EQ(open_accessibility_settings(call, app).value(), Json(nullptr));
    // A started child would have written within this time (the reaping test below sees one do so).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(dir / "args"));
}

TEST_F(FakeOpen, ADetachedChildIsReapedAndStartsWithDefaultSignals) {
    // grep reads its own status: the shell, while it waits for a child, blocks signals of its own.
    write_file(bin + "/report", "#!/bin/sh\nexec grep -E '^Sig(Ign|Blk)' /proc/self/status > \"" + (dir / "signals") + "\"\n");
    fs::permissions(bin + "/report", fs::perms::owner_all);
    ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old {};
    ::sigaction(SIGPIPE, &ignore, &old);
    auto pid = platform::spawn_detached("report", {});
    ::sigaction(SIGPIPE, &old, nullptr);
    ASSERT_TRUE(pid.ok()) << pid.error();
    ASSERT_TRUE(eventually([&] { return fs::exists(dir / "signals") && !read_file(dir / "signals").empty(); }));
    // SIGPIPE is bit 13 of SigIgn; nothing is blocked.
    const std::string signals = read_file(dir / "signals");
    EXPECT_NE(signals.find("SigBlk:\t0000000000000000"), std::string::npos) << signals;
    const auto ignored = std::stoull(signals.substr(signals.find("SigIgn:\t") + 8, 16), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << signals;
    // Reaped in the background: the process disappears rather than staying a zombie.
    EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + std::to_string(pid.value())); }));

    EXPECT_EQ(platform::spawn_detached("no-such-program-here", {}).error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace velmorin
