// The bundle seal that stands in for code signing: its text, and what a check of it refuses.
#include <gtest/gtest.h>

#include "core/bundle_seal.h"

namespace velmorin {
namespace {

const std::string kA(64, 'a'), kB(64, 'b'), kC(64, 'c');

BundleSeal sample() {
    return {"Velmorin Native Developer",
            {{"Contents/Resources/icons/32x32.png", SealedKind::File, kB},
             {"Contents/MacOS/Velmorin", SealedKind::Executable, kA},
             {"Contents/Resources/current", SealedKind::Link, kC}}};
}

TEST(BundleSeal, TheTextListsTheEntriesSortedAndReadsBack) {
    auto text = seal_text(sample());
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text.value(), "velmorin-signature 1\n"
                            "identity Velmorin Native Developer\n"
                            "exec " + kA + " Contents/MacOS/Velmorin\n"
                            "link " + kC + " Contents/Resources/current\n"
                            "file " + kB + " Contents/Resources/icons/32x32.png\n");
    auto read = parse_seal(text.value());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value().identity, "Velmorin Native Developer");
    EXPECT_TRUE(check_seal(read.value(), "Velmorin Native Developer", sample().entries));
}

TEST(BundleSeal, PathsWithBlanksSurviveAndLineBreaksAreRefused) {
    BundleSeal seal{"Dev", {{"Contents/Resources/a file with blanks", SealedKind::File, kA}}};
    auto read = parse_seal(seal_text(seal).value());
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), seal);
    EXPECT_FALSE(seal_text({"Dev", {{"Contents/a\nb", SealedKind::File, kA}}}));
    EXPECT_FALSE(seal_text({"Two\nlines", {}}));
    EXPECT_FALSE(seal_text({"", {}}));
}

TEST(BundleSeal, TextThatIsNoSealIsRefused) {
    const std::string good = seal_text(sample()).value();
    for (const std::string& text : {
             std::string(""),
             std::string("velmorin-signature 2\nidentity Dev\n"),
             std::string("identity Dev\n"),
             std::string("velmorin-signature 1\nidentity \n"),
             std::string("velmorin-signature 1\nidentity Dev\nfile " + kA + "\n"),
             std::string("velmorin-signature 1\nidentity Dev\nfolder " + kA + " Contents\n"),
             std::string("velmorin-signature 1\nidentity Dev\nfile " + kA.substr(1) + " Contents/x\n"),
             std::string("velmorin-signature 1\nidentity Dev\nfile " + std::string(64, 'A') + " Contents/x\n"),
             good.substr(0, good.size() - 1),  // cut short
         })
        EXPECT_EQ(parse_seal(text).error(), "its signature cannot be read") << text;
    EXPECT_TRUE(parse_seal("velmorin-signature 1\nidentity Dev\n"));
}

TEST(BundleSeal, TheCheckNamesTheFirstDifference) {
    using Entries = std::vector<SealedEntry>;
    const Entries entries = sample().entries;
    const auto with = [&](auto change) {
        Entries changed = entries;
        change(changed);
        return changed;
    };
    const struct {
        const char* identity;
        Entries found;
        const char* error;  // empty: the check passes
    } rows[] = {
        {"Velmorin Native Developer", entries, ""},
        {"Someone Else", entries, "signed by \"Velmorin Native Developer\", not by \"Someone Else\""},
        {"Velmorin Native Developer", with([&](Entries& e) { e[1].digest = kB; }), "\"Contents/MacOS/Velmorin\" was changed"},
        {"Velmorin Native Developer", with([&](Entries& e) { e[1].kind = SealedKind::File; }),
         "\"Contents/MacOS/Velmorin\" was changed"},
        {"Velmorin Native Developer", with([&](Entries& e) { e.erase(e.begin()); }),
         "\"Contents/Resources/icons/32x32.png\" is missing"},
        {"Velmorin Native Developer", with([&](Entries& e) { e.push_back({"Contents/MacOS/helper", SealedKind::Executable, kA}); }),
         "\"Contents/MacOS/helper\" is not covered by the signature"},
        {"Velmorin Native Developer", with([&](Entries& e) { e.push_back({"Contents/Z", SealedKind::File, kA}); }),
         "\"Contents/Z\" is not covered by the signature"},
        {"Velmorin Native Developer", {}, "\"Contents/MacOS/Velmorin\" is missing"},
    };
    for (const auto& row : rows) {
        const auto checked = check_seal(sample(), row.identity, row.found);
        if (*row.error) EXPECT_EQ(checked.ok() ? "" : checked.error(), row.error);
        else EXPECT_TRUE(checked) << checked.error();
    }
}

}  // namespace
}  // namespace velmorin
