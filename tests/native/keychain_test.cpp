// Saved passwords against a real Secret Service. Each group of tests runs in the session its ctest
// entry sets up: SecretService with an unlocked gnome-keyring (tests/native/with-keyring),
// NoLoginCollection with a gnome-keyring that has no collection to save in, NoSecretService
// where no keychain can be reached, SilentSecretService on a bus where it starts a service that
// never answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLoggingCategory>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "commands/handle_invoke.h"
#include "commands/saved_passwords.h"
#include "commands/session_lock.h"
#include "platform/linux/secret_service.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the child sees
// the same session bus as the tests.
extern char** environ;

namespace velmorin {
namespace {

// The least an app has to offer for a command to run. spawn_task does the work before it returns,
// so a command that hands its work to a task has finished by the time handle_invoke comes back;
// invoke relies on this.
class App : public AppHandle {
public:
    App() { managed.put(std::make_shared<SessionLock>()); }
    void show_main_window() override {}
    // A command that tried to end the process would abort the test run instead of leaving it with
    // an exit status that could pass for success.
    [[noreturn]] void exit_process(int) override { std::abort(); }
    void spawn_task(std::function<void()> work) override {
        ++tasks;
        work();
    }
    ManagedState& state() override { return managed; }
    ManagedState managed;
    int tasks = 0;
};

// Calls a command the way a page does and returns its answer.
Result<Json> invoke(const char* name, Json args) {
    // A new App for each call, so nothing kept in its managed state carries over from a save to
    // the read that follows.
    App app;
    // Empty until the callback runs, which tells a command that gave no answer from one that
    // answered null. The callback holds a reference to this local, so the answer has to come
    // before invoke returns.
    std::optional<Result<Json>> answer;
    const bool handled =
        handle_invoke(CommandCall{name, std::move(args), "main", [&](Result<Json> r) { answer.emplace(std::move(r)); }}, app);
    EXPECT_TRUE(handled) << name;
    if (!answer) return make_error("not answered");
    return std::move(*answer);
}

Json value_of(const Result<Json>& answer) {
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? answer.value() : Json("<error>");
}

// The items of the app's service and this account, as another Secret Service client sees them.
int items_seen_by_secret_tool(const std::string& account) {
    // secret-tool starts each item with its object path in brackets, so counting lines that begin
    // with "[/" counts items. --all is needed to see duplicates. G_MESSAGES_DEBUG is removed so
    // that debug lines stay out of the output. The account is put in single quotes and must not
    // contain one itself.
    const std::string command =
        "env -u G_MESSAGES_DEBUG secret-tool search --all server com.velmorin.native user '" + account + "' 2>&1 | grep -c '^\\[/'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    int count = -1;
    // grep -c prints 0 when nothing matches, so 0 is a real count and -1 means that no number
    // could be read.
    if (std::fscanf(pipe, "%d", &count) != 1) count = -1;
    ::pclose(pipe);
    return count;
}

// Returns the bytes as the tool printed them, with nothing trimmed, so a password that ends in a
// newline can be compared exactly. An empty string also stands for a pipe that could not be
// opened.
std::string secret_tool_lookup(const std::string& account) {
    const std::string command = "env -u G_MESSAGES_DEBUG secret-tool lookup server com.velmorin.native user '" + account + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[256];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(SecretService, SavingTwiceKeepsOneItemWithTheSecondPassword) {
    EXPECT_EQ(value_of(invoke("save_saved_password", {{"username", "twice"}, {"password", "first"}})), Json(nullptr));
    EXPECT_EQ(value_of(invoke("save_saved_password", {{"username", "twice"}, {"password", "second"}})), Json(nullptr));
    EXPECT_EQ(value_of(invoke("get_saved_password", {{"username", "twice"}})), Json("second"));
    // Reading back "second" would not rule out a leftover first item; the count from another
    // client does.
    EXPECT_EQ(items_seen_by_secret_tool("twice"), 1);
    EXPECT_EQ(secret_tool_lookup("twice"), "second");
}

TEST(SecretService, PasswordsOutsideAsciiRoundTripUnchanged) {
    // Paired by index with the passwords below. The last, plain account carries the password with
    // quotes, a backslash, a tab, and a space and a newline at its ends, which must be neither
    // escaped nor trimmed.
    const std::string accounts[] = {"\xC3\x9Cnal", "\xE5\xBC\xA0\xE4\xBC\x9F", "ada"};
    const std::string passwords[] = {
        "p\xC3\xA4ss w\xC3\xB6rd",                      // Latin-1 range
        "\xE5\xAF\x86\xE7\xA0\x81\xF0\x9F\x94\x91",     // CJK and an emoji beyond the BMP
        " \"quoted\" \\ and\ttabs\n ",
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(accounts[i]);
        EXPECT_EQ(value_of(invoke("save_saved_password", {{"username", accounts[i]}, {"password", passwords[i]}})),
                  Json(nullptr));
        EXPECT_EQ(value_of(invoke("get_saved_password", {{"username", accounts[i]}})), Json(passwords[i]));
        // A second client has to see the same bytes. An encoding private to the app would pass the
        // check above and fail here.
        EXPECT_EQ(secret_tool_lookup(accounts[i]), passwords[i]);
    }
}

TEST(SecretService, UserNamesThatDifferOnlyInCaseAreTwoItems) {
    ASSERT_TRUE(invoke("save_saved_password", {{"username", "Case"}, {"password", "upper"}}).ok());
    ASSERT_TRUE(invoke("save_saved_password", {{"username", "case"}, {"password", "lower"}}).ok());
    // If case were ignored, the second save would have replaced the first and this would read
    // "lower".
    EXPECT_EQ(value_of(invoke("get_saved_password", {{"username", "Case"}})), Json("upper"));
    EXPECT_EQ(value_of(invoke("get_saved_password", {{"username", "case"}})), Json("lower"));
}

TEST(SecretService, AMissingItemReadsNullAndDeletesAsSuccess) {
    // A missing item is an answer of null, not an error, so callers can tell it from a keychain
    // that failed.
    EXPECT_EQ(value_of(invoke("get_saved_password", {{"username", "nobody"}})), Json(nullptr));
    EXPECT_EQ(value_of(invoke("delete_saved_password", {{"username", "nobody"}})), Json(nullptr));
    EXPECT_EQ(value_of(invoke("delete_saved_password", {{"username", "nobody"}})), Json(nullptr));
}

TEST(SecretService, DeletingRemovesTheItem) {
    ASSERT_TRUE(invoke("save_saved_password", {{"username", "gone"}, {"password", "pw"}}).ok());
    // The extra password argument has no effect on the deletion.
    EXPECT_EQ(value_of(invoke("delete_saved_password", {{"username", "gone"}, {"password", "ignored"}})), Json(nullptr));
    EXPECT_EQ(value_of(invoke("get_saved_password", {{"username", "gone"}})), Json(nullptr));
    EXPECT_EQ(items_seen_by_secret_tool("gone"), 0);
}

TEST(SecretService, ANulCharacterIsRefusedRatherThanCutShort) {
    ASSERT_TRUE(invoke("save_saved_password", {{"username", "nul"}, {"password", "kept"}}).ok());
    // The length 9 is 3 + 1 + 5 characters. Without it the string would end at the NUL and "cut"
    // would be saved as an ordinary password.
    auto saved = invoke("save_saved_password", {{"username", "nul"}, {"password", std::string("cut\0short", 9)}});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(value_of(invoke("get_saved_password", {{"username", "nul"}})), Json("kept"));
    // "nul" followed by a NUL and more must not reach the item of "nul".
    auto other = invoke("save_saved_password", {{"username", std::string("nul\0x", 5)}, {"password", "other"}});
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(value_of(invoke("get_saved_password", {{"username", "nul"}})), Json("kept"));
}

TEST(SecretService, PasswordsNeverReachTheLog) {
    // Every Qt category at debug level; G_MESSAGES_DEBUG=all is set by the test command.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    // An unusual text, so that finding it in the output can only mean the password was written
    // there. Besides a normal save, read and delete, the calls below include a save refused for
    // its NUL, whose error path must not print the password either.
    const std::string password = "never-logged-7f3a9c";
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    (void)invoke("save_saved_password", {{"username", "logged"}, {"password", password}});
    (void)invoke("get_saved_password", {{"username", "logged"}});
    (void)invoke("save_saved_password", {{"username", "logged"}, {"password", std::string("x\0", 2) + password}});
    (void)invoke("delete_saved_password", {{"username", "logged"}});
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Taken back before the checks, so the debug rule does not stay on for later tests.
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(err.find(password), std::string::npos) << err;
    EXPECT_EQ(out.find(password), std::string::npos) << out;
}

TEST(NoSecretService, EveryCommandSaysTheKeychainCouldNotBeReached) {
    const std::pair<const char*, Json> calls[] = {
        {"get_saved_password", {{"username", "ada"}}},
        {"save_saved_password", {{"username", "ada"}, {"password", "pw"}}},
        {"delete_saved_password", {{"username", "ada"}}},
    };
    for (const auto& [name, args] : calls) {
        auto answer = invoke(name, args);
        ASSERT_FALSE(answer.ok()) << name << " answered " << answer.value().dump();
        // rfind with position 0 can only match at the start, so this tests for the prefix. The
        // size check below requires a reason after it.
        EXPECT_EQ(answer.error().rfind("The keychain could not be reached: ", 0), 0u) << answer.error();
        EXPECT_EQ(answer.error_kind(), ErrorKind::Unreachable) << answer.error();
        EXPECT_GT(answer.error().size(), std::string("The keychain could not be reached: ").size()) << answer.error();
    }
}

TEST(NoLoginCollection, AKeychainThatIsReachedButFailsSaysSo) {
    // Reading finds nothing to read; saving needs a collection, and so a prompt that cannot be shown.
    EXPECT_EQ(value_of(invoke("get_saved_password", {{"username", "ada"}})), Json(nullptr));
    auto saved = invoke("save_saved_password", {{"username", "ada"}, {"password", "pw"}});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().rfind("The keychain failed: ", 0), 0u) << saved.error();
    // The kind separates a keychain that answered and failed from one that could not be reached,
    // which gives Unreachable.
    EXPECT_EQ(saved.error_kind(), ErrorKind::Other) << saved.error();
    EXPECT_GT(saved.error().size(), std::string("The keychain failed: ").size()) << saved.error();
}

// Starts the silent Secret Service and waits until it owns its name; ends it when dropped.
class SilentService {
public:
    SilentService() {
        int out[2];
        // O_CLOEXEC keeps both pipe ends from the child; the copy that adddup2 places on its
        // standard output stays open. A failed pipe leaves ready_ false and pid_ at -1.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string program = VELMORIN_SILENT_SECRET_SERVICE;
        char* argv[] = {program.data(), nullptr};
        // posix_spawn returns an error number and may leave the pid unset, so -1 is stored to keep
        // the destructor from signalling some other process.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // Five characters and a zero at the end, so the buffer can be compared as a string.
        char ready[6] = {};
        pollfd wait{out[0], POLLIN, 0};
        // Each step runs only if the one before it worked, so read is not called without data and
        // cannot block. The parent's write end is already closed: a child that exits early gives
        // end of file, and this becomes false without waiting the full ten seconds.
        ready_ = pid_ > 0 && ::poll(&wait, 1, 10'000) == 1 && ::read(out[0], ready, 5) == 5 &&
                 std::string(ready) == "ready";
        ::close(out[0]);
    }
    ~SilentService() {
        // kill with -1 would signal every process the user may signal, hence the test for a
        // positive pid. waitpid then reaps the child, so the service is gone before the next step.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

TEST(SilentSecretService, AKeychainThatNeverAnswersFailsAfterItsTimeoutInsteadOfHoldingTheCaller) {
    SilentService service;
    // Without a service that owns the name, the save could fail for another reason than the
    // timeout.
    ASSERT_TRUE(service.ready());
    // Made directly rather than through invoke, so that the test can set a short timeout.
    auto keychain = platform::make_secret_service_keychain(std::chrono::seconds(2));
    const auto started = std::chrono::steady_clock::now();
    auto saved = save_saved_password(*keychain, "ada", "pw");
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "The keychain failed: no answer within 2 seconds");
    // The lower bound shows that the call waited out its timeout and did not fail early; the upper
    // one leaves room for a slow machine but catches a call that hangs.
    EXPECT_GE(waited, std::chrono::seconds(2));
    EXPECT_LT(waited, std::chrono::seconds(10));
}

}  // namespace
}  // namespace velmorin

int main(int argc, char** argv) {
    // Created before the tests and alive until main returns, so Qt has its application object
    // throughout.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // This is 0 when no test failed, which is also the case when no test ran.
    const int failed = RUN_ALL_TESTS();
    // Each ctest entry selects its group by name: a name that selects nothing must not pass.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "no test matched the filter\n");
        return 1;
    }
    return failed;
}
