/*
 * Checks how user names and passwords travel from command arguments to a keychain and back, and
 * how failures are worded. The tests call either the plain functions or the commands around them,
 * which take JSON arguments and answer with JSON. Both work on an in-memory keychain that a test
 * can fill, make fail or inspect afterwards. Its call count matters as much as its contents: bad
 * arguments and empty user names must be refused before the keychain is asked at all. Each test
 * has its own keychain, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "commands/saved_passwords.h"
#include "core/bundle_identifier.h"
#include "core/keychain_entry.h"
#include "core/manifest.h"

namespace velmorin {
namespace {

// A keychain in memory: one secret per service and account, and a record of every call.
class FakeKeychain : public platform::Keychain {
public:
    // Nothing found is a success holding an empty optional, which callers must keep apart from a
    // failure. The call is counted before the failure check, so refused calls count too.
    Result<std::optional<std::string>> find_secret(const KeychainEntry& entry) override {
        ++calls;
        if (failure) return *failure;
        auto it = items.find({entry.service, entry.account});
        if (it == items.end()) return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }
    Result<void> store_secret(const KeychainEntry& entry, std::string_view secret) override {
        ++calls;
        if (failure) return *failure;
        // Overwrites an existing entry for the same service and account, which is why saving twice
        // leaves one item.
        items[{entry.service, entry.account}] = std::string(secret);
        return {};
    }
    Result<void> delete_secret(const KeychainEntry& entry) override {
        ++calls;
        if (failure) return *failure;
        // Erasing a key that is not there does nothing, so deleting a missing secret still
        // succeeds.
        items.erase({entry.service, entry.account});
        return {};
    }

    std::map<std::pair<std::string, std::string>, std::string> items;
    // While set, each operation answers with a copy of this error and leaves items untouched.
    std::optional<Error> failure;
    int calls = 0;
};

CommandCall call(std::string name, Json args) { return CommandCall{std::move(name), std::move(args), "main", {}}; }

TEST(KeychainEntry, TheServiceIsTheBundleIdentifierAndTheAccountTheNameAsGiven) {
    // The constant and the identity in the app context must name the same application, since the
    // constant is what the keychain service is expected to equal.
    EXPECT_EQ(kBundleIdentifier, create_app_context({}).identity.identifier);
    // The spaces must survive: trimming them would file the password under another account.
    auto entry = open_keychain_entry(" Alice ");
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(entry.value().service, "com.velmorin.native");
    EXPECT_EQ(entry.value().account, " Alice ");
    EXPECT_FALSE(open_keychain_entry("").ok());
}

// The kind picks the opening words, "could not be reached" or "failed", and is also kept in the
// error, so callers need not read the text to tell the two apart.
TEST(KeychainEntry, ErrorsSayWhetherTheKeychainWasReached) {
    const Error unreachable = keychain_error(ErrorKind::Unreachable, "Could not connect: No such file or directory");
    EXPECT_EQ(unreachable.message, "The keychain could not be reached: Could not connect: No such file or directory");
    EXPECT_EQ(unreachable.kind, ErrorKind::Unreachable);
    const Error failed = keychain_error(ErrorKind::Other, "Cannot create an item in a locked collection");
    EXPECT_EQ(failed.message, "The keychain failed: Cannot create an item in a locked collection");
    EXPECT_EQ(failed.kind, ErrorKind::Other);
}

TEST(SavedPasswords, SavingTwiceKeepsOneItemWithTheSecondPassword) {
    FakeKeychain keychain;
    ASSERT_TRUE(save_saved_password(keychain, "ada", "first").ok());
    ASSERT_TRUE(save_saved_password(keychain, "ada", "second").ok());
    EXPECT_EQ(keychain.items.size(), 1u);
    EXPECT_EQ(get_saved_password(keychain, "ada").value(), std::optional<std::string>("second"));
}

// Names that differ only in case are two accounts; folding the case would let the second save
// overwrite the first password.
TEST(SavedPasswords, UserNamesReachTheKeychainUnchanged) {
    FakeKeychain keychain;
    ASSERT_TRUE(save_saved_password(keychain, "Alice", "upper").ok());
    ASSERT_TRUE(save_saved_password(keychain, "alice", "lower").ok());
    EXPECT_EQ(keychain.items.size(), 2u);
    EXPECT_EQ(keychain.items.at({"com.velmorin.native", "Alice"}), "upper");
    EXPECT_EQ(keychain.items.at({"com.velmorin.native", "alice"}), "lower");
}

TEST(SavedPasswords, NothingSavedReadsNullAndDeletesAsSuccessTwice) {
    FakeKeychain keychain;
    EXPECT_EQ(get_saved_password_command(call("get_saved_password", {{"username", "ada"}}), keychain).value(),
              Json(nullptr));
    // Neither round finds anything to delete, yet both must answer null, so a repeated delete is
    // no error.
    for (int i = 0; i < 2; ++i) {
        auto deleted = delete_saved_password_command(call("delete_saved_password", {{"username", "ada"}}), keychain);
        ASSERT_TRUE(deleted.ok()) << deleted.error();
        EXPECT_EQ(deleted.value(), Json(nullptr));
    }
}

TEST(SavedPasswords, TheCommandsAnswerNullAndTheSavedText) {
    FakeKeychain keychain;
    // Holds UTF-8 sequences of two, three and four bytes, so a step that cut or re-encoded the
    // text would change what is read back.
    const std::string password = "p\xC3\xA4ss w\xC3\xB6rd \xE2\x9C\x93 \xF0\x9F\x94\x91";
    EXPECT_EQ(save_saved_password_command(call("save_saved_password", {{"username", "\xC3\x9Cnal"}, {"password", password}}),
                                          keychain)
                  .value(),
              Json(nullptr));
    EXPECT_EQ(get_saved_password_command(call("get_saved_password", {{"username", "\xC3\x9Cnal"}}), keychain).value(),
              Json(password));
    EXPECT_EQ(delete_saved_password_command(call("delete_saved_password", {{"username", "\xC3\x9Cnal"}}), keychain)
                  .value(),
              Json(nullptr));
    EXPECT_TRUE(keychain.items.empty());
}

TEST(SavedPasswords, AnEmptyUserNameIsAnErrorAndTouchesNoKeychain) {
    FakeKeychain keychain;
    EXPECT_FALSE(get_saved_password(keychain, "").ok());
    EXPECT_FALSE(save_saved_password(keychain, "", "pw").ok());
    EXPECT_FALSE(delete_saved_password(keychain, "").ok());
    // Read before the last delete below, so the zero covers one get, one save and one delete.
    EXPECT_EQ(keychain.calls, 0);
    EXPECT_EQ(delete_saved_password(keychain, "").error(), "Invalid keychain entry: the user name is empty");
}

TEST(SavedPasswords, ASavedPasswordThatIsNotTextIsAnError) {
    FakeKeychain keychain;
    // In turn: bytes that never occur in UTF-8, an overlong form, an encoded surrogate, and a
    // three-byte sequence that stops after two. The two with readable text in front show that the
    // whole secret is checked, not just its start.
    for (const char* bytes : {"\xFF\xFE", "ok\xC0\xAF", "\xED\xA0\x80", "cut \xE2\x82"}) {
        // Put straight into the map, because the point is what reading does with bytes that some
        // other writer left.
        keychain.items[{"com.velmorin.native", "ada"}] = bytes;
        auto read = get_saved_password(keychain, "ada");
        ASSERT_FALSE(read.ok()) << bytes;
        EXPECT_EQ(read.error(), "The saved password is not valid UTF-8 text");
    }
}

TEST(SavedPasswords, KeychainFailuresAreAnsweredWithTheirTextAndKind) {
    FakeKeychain keychain;
    keychain.failure = keychain_error(ErrorKind::Unreachable, "no bus");
    // The three commands share one answer type, so a single loop can check that text and kind both
    // pass through unchanged.
    const Result<Json> answers[] = {
        get_saved_password_command(call("get_saved_password", {{"username", "ada"}}), keychain),
        save_saved_password_command(call("save_saved_password", {{"username", "ada"}, {"password", "x"}}), keychain),
        delete_saved_password_command(call("delete_saved_password", {{"username", "ada"}}), keychain),
    };
    for (const auto& answer : answers) {
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), "The keychain could not be reached: no bus");
        EXPECT_EQ(answer.error_kind(), ErrorKind::Unreachable);
    }
}

TEST(SavedPasswords, ArgumentErrorsStoreNothing) {
    FakeKeychain keychain;
    struct Case {
        Json args;
        const char* error;
    };
    // The order of checking shows in the third case: both values are null, yet the error names
    // username, so that key is read first. In the first case username is fine and the missing
    // password is reported.
    const Case cases[] = {
        {{{"username", "ada"}},
         "invalid args `password` for command `save_saved_password`: command save_saved_password missing required key "
         "password"},
        {Json::object(),
         "invalid args `username` for command `save_saved_password`: command save_saved_password missing required key "
         "username"},
        {{{"username", nullptr}, {"password", nullptr}},
         "invalid args `username` for command `save_saved_password`: invalid type: null, expected a string"},
        {{{"username", "ada"}, {"password", 1234}},
         "invalid args `password` for command `save_saved_password`: invalid type: integer `1234`, expected a string"},
    };
    for (const auto& c : cases) {
        auto answer = save_saved_password_command(call("save_saved_password", c.args), keychain);
        ASSERT_FALSE(answer.ok()) << c.args.dump();
        EXPECT_EQ(answer.error(), c.error);
    }
    // Holds even for the cases with a good username, so all arguments are read before anything is
    // stored.
    EXPECT_EQ(keychain.calls, 0);
    EXPECT_TRUE(keychain.items.empty());
}

TEST(SavedPasswords, ExtraKeysAreIgnored) {
    FakeKeychain keychain;
    keychain.items[{"com.velmorin.native", "ada"}] = "pw";
    // The password given here is not needed for deleting; the item goes by its user name alone.
    auto deleted =
        delete_saved_password_command(call("delete_saved_password", {{"username", "ada"}, {"password", "pw"}}), keychain);
    ASSERT_TRUE(deleted.ok()) << deleted.error();
    EXPECT_TRUE(keychain.items.empty());
}

}  // namespace
}  // namespace velmorin
