#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "commands/login_lock.h"
#include "core/bundle_identifier.h"
#include "platform/file_lock.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

extern char** environ;

namespace velmorin {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// Moves a descriptor above the standard ones and the holder's start descriptor, close-on-exec.
platform::UniqueFd high_fd(int fd) {
    platform::UniqueFd moved(::fcntl(fd, F_DUPFD_CLOEXEC, 10));
    ::close(fd);
    return moved;
}

struct Pipe {
    platform::UniqueFd read, write;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        read = high_fd(fds[0]);
        write = high_fd(fds[1]);
    }
};

// Closing the write end starts every holder that shares this signal at the same moment.
struct StartSignal {
    Pipe pipe;
    void fire() { pipe.write.reset(); }
    // Starts one round of `holders` holders in --rounds mode: a byte each, in one write.
    void round(int holders) {
        const std::string bytes(holders, 'r');
        if (::write(pipe.write.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("cannot start a round");
    }
};

// Another instance of the app, as far as locks go: a process that acquires one account's lock
// and holds it until it is told to quit or is killed.
class Holder {
public:
    // `rounds`: one process that races once per StartSignal::round (see lock_holder.cpp).
    Holder(const std::string& username, StartSignal& start, bool rounds = false) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, hold_.read.get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, answer_.write.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, start.pipe.read.get(), 3);
        std::string program = VELMORIN_LOCK_HOLDER;
        std::string rounds_flag = "--rounds";
        char* argv[] = {program.data(), rounds ? rounds_flag.data() : const_cast<char*>(username.c_str()),
                        rounds ? const_cast<char*>(username.c_str()) : nullptr, nullptr};
        const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start the lock holder");
        hold_.read.reset();
        answer_.write.reset();
    }
    ~Holder() {
        if (pid_ > 0) quit();
    }

    // "true", "false" or "error: ..." once the holder has tried; empty when it never answers.
    std::string answer() {
        std::string line;
        pollfd wait{answer_.read.get(), POLLIN, 0};
        char c;
        while (::poll(&wait, 1, 10'000) == 1 && ::read(answer_.read.get(), &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    // Ends a round of a --rounds holder: it releases the lock and answers "free".
    std::string release() {
        const char c = 'r';
        if (::write(hold_.write.get(), &c, 1) != 1) return "cannot write";
        return answer();
    }

    // Lets the holder end normally; the system drops its lock as it exits.
    int quit() {
        hold_.write.reset();
        return reap();
    }

    // Ends the holder as a crash would: no clean-up of any kind runs.
    int crash() {
        ::kill(pid_, SIGKILL);
        return reap();
    }

private:
    int reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    Pipe hold_, answer_;
    pid_t pid_ = -1;
};

std::string holder_answer(const std::string& username) {
    StartSignal start;
    Holder holder(username, start);
    start.fire();
    return holder.answer();
}

class LoginLock : public ::testing::Test {
protected:
    TempDir scratch;
    ScopedEnv data_home{"XDG_DATA_HOME", scratch / "data"};
    const std::string lock_dir = scratch / "data/com.velmorin.native/session-locks";

    // Whether another open of the file could take its lock now.
    bool lockable(const std::string& name) {
        platform::UniqueFd fd(::open((lock_dir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
        return fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
    }
};

TEST_F(LoginLock, NamesThatCleanAlikeShareOneLockFile) {
    struct Case {
        const char* first;
        const char* second;
        const char* file;
    };
    const Case cases[] = {
        {"Alice", "ALICE", "alice.lock"},
        {"alice", "Alice", "alice.lock"},
        {"a.b", "ab", "ab.lock"},
        {"\xC3\x9Cnal", "nal", "nal.lock"},          // Ünal
        {"\xE2\x84\xAA" "im", "kim", "kim.lock"},    // KELVIN SIGN, im
        {"\xC4\xB0lker", "ilker", "ilker.lock"},     // İlker
    };
    for (const auto& c : cases) {
        SessionLock mine;
        ASSERT_EQ(acquire_login_lock(mine, c.first).value(), true) << c.first;
        EXPECT_TRUE(std::filesystem::is_regular_file(lock_dir + "/" + c.file)) << c.first;
        EXPECT_FALSE(lockable(c.file)) << c.first;
        // A second instance with the other spelling is refused.
        EXPECT_EQ(holder_answer(c.second), "false") << c.second;
        release_login_lock(mine);
        EXPECT_TRUE(lockable(c.file)) << c.first;
    }
}

TEST_F(LoginLock, NamesThatCleanToNothingAreRefusedAndTouchNoFolder) {
    for (const char* name : {"", "...", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xE2\x9C\x93 !"}) {
        SessionLock mine;
        auto taken = acquire_login_lock(mine, name);
        ASSERT_FALSE(taken.ok()) << name;
        EXPECT_EQ(taken.error(), "Invalid username");
        EXPECT_FALSE(mine.held.has_value());
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "data"));
}

TEST_F(LoginLock, FirstUseCreatesTheFoldersAndAnEmptyFileWithTheirModes) {
    const mode_t old_mask = ::umask(022);
    SessionLock mine;
    auto taken = acquire_login_lock(mine, "ada");
    ::umask(old_mask);
    ASSERT_TRUE(taken.ok()) << taken.error();
    EXPECT_TRUE(taken.value());
    struct stat st {};
    ASSERT_EQ(::stat((scratch / "data/com.velmorin.native").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat(lock_dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat((lock_dir + "/ada.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_size, 0);
    // The held file is not handed to child processes.
    ASSERT_TRUE(mine.held.has_value());
    EXPECT_TRUE(::fcntl(mine.held->get(), F_GETFD) & FD_CLOEXEC);
}

TEST_F(LoginLock, AFileLeftFromAnEarlierRunIsReusedAndTruncated) {
    std::filesystem::create_directories(lock_dir);
    std::ofstream(lock_dir + "/ada.lock") << "left over";
    SessionLock mine;
    EXPECT_TRUE(acquire_login_lock(mine, "Ada").value());
    EXPECT_EQ(std::filesystem::file_size(lock_dir + "/ada.lock"), 0u);
}

TEST_F(LoginLock, TheSameInstanceAcquiringTheSameAccountAgainIsRefusedAndKeepsItsLock) {
    SessionLock mine;
    ASSERT_TRUE(acquire_login_lock(mine, "ada").value());
    const int held = mine.held->get();
    EXPECT_FALSE(acquire_login_lock(mine, "ADA").value());
    ASSERT_TRUE(mine.held.has_value());
    EXPECT_EQ(mine.held->get(), held);
    EXPECT_FALSE(lockable("ada.lock"));
}

TEST_F(LoginLock, SwitchingToAFreeAccountTakesItThenDropsTheOldOne) {
    SessionLock mine;
    ASSERT_TRUE(acquire_login_lock(mine, "ada").value());
    EXPECT_TRUE(acquire_login_lock(mine, "bob").value());
    EXPECT_TRUE(lockable("ada.lock"));
    EXPECT_FALSE(lockable("bob.lock"));
    EXPECT_EQ(holder_answer("ada"), "true");
}

TEST_F(LoginLock, SwitchingToAnAccountHeldElsewhereIsRefusedAndKeepsTheOldOne) {
    SessionLock mine;
    ASSERT_TRUE(acquire_login_lock(mine, "ada").value());
    StartSignal start;
    Holder other("bob", start);
    start.fire();
    ASSERT_EQ(other.answer(), "true");
    EXPECT_FALSE(acquire_login_lock(mine, "bob").value());
    EXPECT_FALSE(lockable("ada.lock"));
    EXPECT_EQ(holder_answer("ada"), "false");
}

TEST_F(LoginLock, ReleasingWithNothingHeldChangesNothingAlsoTwice) {
    SessionLock mine;
    release_login_lock(mine);
    release_login_lock(mine);
    EXPECT_FALSE(mine.held.has_value());
    EXPECT_FALSE(std::filesystem::exists(scratch / "data"));
}

TEST_F(LoginLock, ALockFolderThatCannotBeCreatedIsAnErrorWithTheSystemText) {
    std::filesystem::create_directories(scratch / "data");
    std::ofstream(scratch / "data/com.velmorin.native") << "a file where the folder belongs";
    SessionLock mine;
    auto taken = acquire_login_lock(mine, "ada");
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error(), "Not a directory (os error 20)");
    EXPECT_FALSE(mine.held.has_value());
}

TEST_F(LoginLock, ALockFileThatCannotBeOpenedAnswersFalseAndKeepsTheHeldLock) {
    SessionLock mine;
    ASSERT_TRUE(acquire_login_lock(mine, "ada").value());
    std::filesystem::create_directories(lock_dir + "/bob.lock");  // a folder cannot be opened for writing
    EXPECT_FALSE(acquire_login_lock(mine, "bob").value());
    EXPECT_FALSE(lockable("ada.lock"));
}

TEST_F(LoginLock, ASecondInstanceIsRefusedUntilTheHolderQuits) {
    StartSignal start;
    Holder first("carol", start);
    start.fire();
    ASSERT_EQ(first.answer(), "true");
    EXPECT_EQ(holder_answer("Carol"), "false");
    SessionLock mine;
    EXPECT_FALSE(acquire_login_lock(mine, "CAROL").value());
    EXPECT_EQ(first.quit(), 0);
    EXPECT_TRUE(acquire_login_lock(mine, "carol").value());
}

TEST_F(LoginLock, AHolderThatCrashesFreesTheAccount) {
    StartSignal start;
    Holder first("dave", start);
    start.fire();
    ASSERT_EQ(first.answer(), "true");
    EXPECT_EQ(holder_answer("dave"), "false");
    const int status = first.crash();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(holder_answer("dave"), "true");
}

TEST_F(LoginLock, TwoInstancesRacingForOneAccountAlwaysYieldExactlyOneHolder) {
    // Two processes that race once per round, so no round waits for a process to start; the
    // first round also races to create the folders and the file.
    constexpr int kRounds = 200;
    int one_holder = 0;
    StartSignal start;
    Holder a("racer", start, true), b("Racer", start, true);
    for (int round = 0; round < kRounds; ++round) {
        start.round(2);
        const std::string first = a.answer(), second = b.answer();
        const bool exactly_one = (first == "true" && second == "false") || (first == "false" && second == "true");
        EXPECT_TRUE(exactly_one) << "round " << round << ": " << first << " / " << second;
        one_holder += exactly_one;
        // Both let go before the next round, so each round starts with the account free.
        EXPECT_EQ(a.release(), "free") << "round " << round;
        EXPECT_EQ(b.release(), "free") << "round " << round;
        EXPECT_TRUE(lockable("racer.lock")) << "round " << round;
    }
    EXPECT_EQ(one_holder, kRounds);
    EXPECT_EQ(a.quit(), 0);
    EXPECT_EQ(b.quit(), 0);
}

}  // namespace
}  // namespace velmorin
