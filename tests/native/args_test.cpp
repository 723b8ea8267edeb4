#include <gtest/gtest.h>

#include "core/args.h"

namespace velmorin {
namespace {

struct StringCase {
    const char* what;
    CommandArgs args;
    const char* expected;  // the value, or the whole error text
    bool ok;
};

TEST(ArgReader, StringsAreReadWithoutCoercion) {
    const StringCase cases[] = {
        {"a string", Json{{"username", "ada"}}, "ada", true},
        {"extra keys are ignored", Json{{"username", "ada"}, {"password", "x"}}, "ada", true},
        {"missing key", Json{{"user", "ada"}},
         "invalid args `username` for command `acquire_login_lock`: command acquire_login_lock missing required key username",
         false},
        {"keys are case-sensitive", Json{{"Username", "ada"}},
         "invalid args `username` for command `acquire_login_lock`: command acquire_login_lock missing required key username",
         false},
        {"null", Json{{"username", nullptr}},
         "invalid args `username` for command `acquire_login_lock`: invalid type: null, expected a string", false},
        {"a number", Json{{"username", 7}},
         "invalid args `username` for command `acquire_login_lock`: invalid type: integer `7`, expected a string", false},
        {"an array", Json{{"username", Json::array()}},
         "invalid args `username` for command `acquire_login_lock`: invalid type: sequence, expected a string", false},
        {"a value that is no object has no keys", Json::array({"username"}),
         "invalid args `username` for command `acquire_login_lock`: command acquire_login_lock missing required key username",
         false},
        {"a bytes payload", Bytes{'a', 'd', 'a'},
         "invalid args `username` for command `acquire_login_lock`: command acquire_login_lock expected a value for key "
         "username but the call carried a bytes payload",
         false},
    };
    for (const auto& c : cases) {
        auto result = ArgReader("acquire_login_lock", c.args).string("username");
        ASSERT_EQ(result.ok(), c.ok) << c.what;
        EXPECT_EQ(c.ok ? result.value() : result.error(), c.expected) << c.what;
    }
}

TEST(ArgReader, BooleansAcceptOnlyTrueAndFalse) {
    EXPECT_TRUE(ArgReader("set_window_pinned", Json{{"pinned", true}}).boolean("pinned").value());
    EXPECT_FALSE(ArgReader("set_window_pinned", Json{{"pinned", false}}).boolean("pinned").value());
    EXPECT_EQ(ArgReader("set_window_pinned", Json::object()).boolean("pinned").error(),
              "invalid args `pinned` for command `set_window_pinned`: command set_window_pinned missing required key "
              "pinned");
    EXPECT_EQ(ArgReader("set_window_pinned", Json{{"pinned", "true"}}).boolean("pinned").error(),
              "invalid args `pinned` for command `set_window_pinned`: invalid type: string \"true\", expected a boolean");
    EXPECT_EQ(ArgReader("set_window_pinned", Json{{"pinned", 1}}).boolean("pinned").error(),
              "invalid args `pinned` for command `set_window_pinned`: invalid type: integer `1`, expected a boolean");
}

}  // namespace
}  // namespace velmorin
