#include <gtest/gtest.h>

#include <string>

#include "core/page_message.h"

namespace velmorin {
namespace {

std::string nested(std::size_t depth, char open = '[', char close = ']') {
    return std::string(depth, open) + std::string(depth, close);
}

TEST(PageJsonDepth, RefusesNestingBeyondTheLimitBeforeParsing) {
    const std::pair<std::string, bool> cases[] = {
        {"{}", true},
        {R"({"event":"x","payload":{"a":[1,{"b":null}]}})", true},
        {nested(kPageJsonMaxDepth), true},
        {nested(kPageJsonMaxDepth + 1), false},
        {nested(50'000), false},
        {nested(50'000, '{', '}'), false},
        // Brackets inside strings, escaped quotes included, are text.
        {"[\"" + std::string(100'000, '[') + "\"]", true},
        {R"(["\"[[[[", "\\"])" + nested(kPageJsonMaxDepth - 1), true},
        {R"(["\\"])" + nested(kPageJsonMaxDepth + 1), false},
        // Closers do not pay for later openers.
        {std::string(1000, ']') + nested(kPageJsonMaxDepth + 1), false},
        {"", true},
    };
    for (const auto& [json, accepted] : cases) {
        auto checked = check_page_json_depth(json);
        EXPECT_EQ(checked.ok(), accepted) << json.substr(0, 80);
        if (!checked) EXPECT_EQ(checked.error(), "the message nests deeper than 64 levels");
    }
}

TEST(PageTextSize, RefusesTextsBeyondTheLimit) {
    EXPECT_TRUE(check_page_text_size(0).ok());
    EXPECT_TRUE(check_page_text_size(kPageTextMaxChars).ok());
    auto refused = check_page_text_size(kPageTextMaxChars + 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the message is too large: 4194305 characters, at most 4194304");
}

}  // namespace
}  // namespace velmorin
