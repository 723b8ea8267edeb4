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

TEST(ArgReader, AKeyHoldingALoneSurrogateIsNotTextAndTheOthersReadAsSent) {
    // JSON.stringify writes a lone UTF-16 surrogate as an escape that is no text.
    const std::string not_text =
        "invalid args `username` for command `save_saved_password`: not valid text: it holds a lone UTF-16 surrogate";
    const struct {
        const char* json;
        const char* username;  // the value, or null when it is not text
        const char* password;
    } cases[] = {
        {R"({"username":"a\ud800b","password":"pw"})", nullptr, "pw"},
        {R"({"username":"\udc00","password":"pw"})", nullptr, "pw"},
        {R"({"username":"end\ud83d","password":"pw"})", nullptr, "pw"},
        {R"({"username":["deep",{"x":"\udbff\u0041"}],"password":"pw"})", nullptr, "pw"},
        {R"({"password":"pw","username":"\ud83d\ude00"})", "\xF0\x9F\x98\x80", "pw"},  // a pair is text
        {R"({"username":"ada","password":"pw","extra":"\ud800"})", "ada", "pw"},
        {R"({"username":"ada","\ud800":"x","password":"pw"})", "ada", "pw"},
        {R"({ "username" : "a\\ud800" , "password" : "p\"w" })", "a\\ud800", "p\"w"},  // an escaped backslash
    };
    for (const auto& c : cases) {
        const CommandArgs args = parse_page_args(c.json);
        const ArgReader reader("save_saved_password", args);
        auto username = reader.string("username");
        if (c.username) {
            ASSERT_TRUE(username.ok()) << c.json << ": " << username.error();
            EXPECT_EQ(username.value(), c.username) << c.json;
        } else {
            ASSERT_FALSE(username.ok()) << c.json;
            EXPECT_EQ(username.error(), not_text) << c.json;
        }
        auto password = reader.string("password");
        ASSERT_TRUE(password.ok()) << c.json << ": " << password.error();
        EXPECT_EQ(password.value(), c.password) << c.json;
    }
    // Malformed text reads as no arguments, as before.
    EXPECT_EQ(parse_page_args("{\"username\":"), Json::object());
    EXPECT_EQ(parse_page_args("[\"\\ud800\"]"), Json::array({"\xEF\xBF\xBD"}));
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
