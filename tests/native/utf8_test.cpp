// UTF-8 from outside: paths made printable, single characters told apart from longer text.

#include <gtest/gtest.h>

#include "core/utf8.h"

namespace velmorin {
namespace {

TEST(Utf8, IllFormedSequencesBecomeReplacementCharacters) {
    const std::string r = "\xef\xbf\xbd";
    const std::pair<std::string, std::string> cases[] = {
        {"/home/ada/Downloads/cat.png", "/home/ada/Downloads/cat.png"},
        {"/home/\xc3\xa9l\xc3\xa8ve", "/home/\xc3\xa9l\xc3\xa8ve"},
        {"/home/\xe9l\xe8ve", "/home/" + r + "l" + r + "ve"},       // Latin-1 bytes
        {"a\xf0\x9f\x98", "a" + r},                                  // a four-byte sequence cut short
        {"\xc0\xaf", r + r},                                         // overlong: each byte on its own
        {"\xed\xa0\x80", r + r + r},                                 // a surrogate
        {"\xf4\x90\x80\x80", r + r + r + r},                         // beyond U+10FFFF
        {"\xe2\x82\xac\x80", "\xe2\x82\xac" + r},                    // a stray continuation byte
        {"", ""},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(utf8_lossy(bytes), text) << bytes;
}

TEST(Utf8, SingleScalars) {
    EXPECT_EQ(single_scalar("a"), U'a');
    EXPECT_EQ(single_scalar("\xc3\xa9"), U'\u00e9');
    EXPECT_EQ(single_scalar("\xf0\x9f\x98\x80"), U'\U0001F600');
    for (const char* text : {"", "ab", "\xc3", "\xc3\xa9x", "\xff", "e\xcc\x81"}) EXPECT_FALSE(single_scalar(text)) << text;
}

}  // namespace
}  // namespace velmorin
