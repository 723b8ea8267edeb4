/*
 * Pins how ArgReader takes one named argument out of a command's arguments: it gives either the
 * value or an error whose full text names the argument and the command. Arguments are built
 * directly as JSON or bytes, or parsed from page text with parse_page_args when the escapes in
 * that text matter. Error texts are compared whole, so rewording a message means changing the rows
 * here too. The tests share no state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <type_traits>

#include "core/args.h"

namespace velmorin {
namespace {

struct StringCase {
    const char* what;
    // Holds either JSON or a bytes payload; the last row of the table uses bytes, which have no
    // keys to look up.
    CommandArgs args;
    const char* expected;  // the value, or the whole error text
    // Tells which side of the result expected is compared with.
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
        // ASSERT ends the test on a mismatch, since the next line takes the value or the error
        // according to c.ok and would otherwise ask for the one that is not there.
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
            // A null username in the row means that reading must fail, and with this exact reason.
            ASSERT_FALSE(username.ok()) << c.json;
            EXPECT_EQ(username.error(), not_text) << c.json;
        }
        // Read in all the rows, because a bad value or key elsewhere in the object must not spoil
        // its neighbours.
        auto password = reader.string("password");
        ASSERT_TRUE(password.ok()) << c.json << ": " << password.error();
        EXPECT_EQ(password.value(), c.password) << c.json;
    }
    // Malformed text reads as no arguments, as before.
    EXPECT_EQ(parse_page_args("{\"username\":"), Json::object());
    // Text that parses is kept even when it is no object. Here the lone surrogate comes back as
    // U+FFFD, whose UTF-8 bytes are EF BF BD.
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
    // Neither the number 1 nor the string "true" above is converted, so a page has to send a real
    // boolean.
    EXPECT_EQ(ArgReader("set_window_pinned", Json{{"pinned", 1}}).boolean("pinned").error(),
              "invalid args `pinned` for command `set_window_pinned`: invalid type: integer `1`, expected a boolean");
}

// One rule for every argument a page sends: a value of another type is an error naming the
// argument; a required argument must be there, null included; an optional one left out or null
// takes its default (shown here as "none").
TEST(ArgReader, OneStrictnessRuleForRequiredAndOptionalArguments) {
    using Reading = std::function<Result<std::string>(const ArgReader&)>;
    // Wraps a typed read so that readers with different return types fit one map and compare as
    // text. The inner lambda copies read, because the returned function outlives this call's
    // parameter.
    auto shown = [](const auto& read) -> Reading {
        return [read](const ArgReader& args) -> Result<std::string> {
            VELMORIN_TRY(auto value, read(args));
            // The type is chosen at compile time, so the branches that dereference value are not
            // compiled for a plain string or bool. Dumping a string keeps its quotes, which tells
            // the text "none" from a missing value.
            if constexpr (std::is_same_v<decltype(value), std::string>) return Json(value).dump();
            else if constexpr (std::is_same_v<decltype(value), bool>) return Json(value).dump();
            else if constexpr (std::is_same_v<decltype(value), const Json*>) return value ? value->dump() : "none";
            else return value ? Json(*value).dump() : "none";
        };
    };
    const std::map<std::string, Reading> readers{
        {"string", shown([](const ArgReader& a) { return a.string("title"); })},
        {"boolean", shown([](const ArgReader& a) { return a.boolean("title"); })},
        {"optional string", shown([](const ArgReader& a) { return a.optional_string("title"); })},
        {"optional boolean", shown([](const ArgReader& a) { return a.optional_boolean("title"); })},
        {"optional number", shown([](const ArgReader& a) { return a.optional_number("title"); })},
        {"optional value", shown([](const ArgReader& a) { return a.optional_value("title"); })},
    };
    const std::string prefix = "invalid args `title` for command `window:set_title`: ";
    const std::string missing = prefix + "command window:set_title missing required key title";
    const struct {
        const char* reader;
        // Braced as {{"title", 7}}, a list of key and value pairs becomes an object.
        Json args;
        // Numbers are expected as floating point, so 420 is shown as "420.0".
        std::string expected;  // what was read, or the whole error text
    } cases[] = {
        {"string", {{"title", "Ada"}}, "\"Ada\""},
        {"string", Json::object(), missing},
        {"string", {{"title", nullptr}}, prefix + "invalid type: null, expected a string"},
        {"string", {{"title", 7}}, prefix + "invalid type: integer `7`, expected a string"},
        {"boolean", {{"title", true}}, "true"},
        {"boolean", Json::object(), missing},
        {"boolean", {{"title", "true"}}, prefix + "invalid type: string \"true\", expected a boolean"},
        {"optional string", {{"title", "Ada"}}, "\"Ada\""},
        {"optional string", Json::object(), "none"},
        {"optional string", {{"title", nullptr}}, "none"},
        {"optional string", {{"title", 7}}, prefix + "invalid type: integer `7`, expected a string"},
        {"optional string", {{"title", Json::array()}}, prefix + "invalid type: sequence, expected a string"},
        {"optional boolean", {{"title", false}}, "false"},
        {"optional boolean", {{"title", nullptr}}, "none"},
        {"optional boolean", {{"title", 1}}, prefix + "invalid type: integer `1`, expected a boolean"},
        {"optional number", {{"title", 420}}, "420.0"},
        {"optional number", {{"title", -1.5}}, "-1.5"},
        {"optional number", Json::object(), "none"},
        {"optional number", {{"title", "420"}}, prefix + "invalid type: string \"420\", expected a number"},
        {"optional number", {{"title", true}}, prefix + "invalid type: boolean `true`, expected a number"},
        {"optional value", {{"title", {{"x", 1}}}}, "{\"x\":1}"},
        {"optional value", {{"title", nullptr}}, "none"},
        {"optional value", Json::object(), "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reader) + " of " + c.args.dump());
        // The map's at throws on a misspelled reader name instead of adding an empty entry. The
        // result is text of its own, so nothing points into the arguments once this line ends.
        auto read = readers.at(c.reader)(ArgReader("window:set_title", c.args));
        EXPECT_EQ(read ? read.value() : read.error(), c.expected);
    }
    // A key inside an object argument is named with the argument that holds it.
    const Json options{{"width", "wide"}};
    // The third parameter just names the holder: the reader gets the inner object itself, looks up
    // "width" in it and reports "options.width".
    EXPECT_EQ(ArgReader("webview:create", options, "options").optional_number("width").error(),
              "invalid args `options.width` for command `webview:create`: invalid type: string \"wide\", expected a number");
    // A lone surrogate is no text for an optional argument either.
    const CommandArgs sent = parse_page_args(R"({"title":"\ud800"})");
    // Being optional excuses a missing or null value, not a bad one, so this is an error and not
    // "none".
    EXPECT_EQ(ArgReader("window:set_title", sent).optional_string("title").error(),
              prefix + "not valid text: it holds a lone UTF-16 surrogate");
}

}  // namespace
}  // namespace velmorin
