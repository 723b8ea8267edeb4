// The bundle seal that stands in for code signing: its text, and what a check of it refuses. The
// signature itself is checked in install_platform_test.cpp, with real keys.
#include <gtest/gtest.h>

#include "core/bundle_seal.h"

namespace velmorin {
namespace {

// Digests and keys are 64 lower case hex digits and the signature is 128. A test below shows that
// a digest of 63 digits is refused, so a fixture of another width would fail for its length and
// hide what the test is after.
const std::string kA(64, 'a'), kB(64, 'b'), kC(64, 'c');
const std::string kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kOtherKey = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";
const std::string kSignature(128, 'e');

// One entry of each kind, deliberately not in path order, so the tests can tell sorted output from
// copied output. The entry check below changes the executable as e[1] and drops the icon as the
// first element, so this order matters there.
BundleSeal sample() {
    return {kKey,
            {{"Contents/Resources/icons/32x32.png", SealedKind::File, kB},
             {"Contents/MacOS/Velmorin", SealedKind::Executable, kA},
             {"Contents/Resources/current", SealedKind::Link, kC}}};
}

TEST(BundleSeal, TheTextListsTheEntriesSortedEndsWithTheSignatureAndReadsBack) {
    auto body = seal_body(sample());
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(body.value(), "velmorin-signature 2\n"
                            "key " + kKey + "\n"
                            "exec " + kA + " Contents/MacOS/Velmorin\n"
                            "link " + kC + " Contents/Resources/current\n"
                            "file " + kB + " Contents/Resources/icons/32x32.png\n");
    // The signature line is only appended: what gets signed is the body without it, which is why
    // parse_seal hands the body back separately.
    const std::string text = signed_seal_text(body.value(), kSignature);
    EXPECT_EQ(text, body.value() + "signature " + kSignature + "\n");
    auto read = parse_seal(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value().body, body.value());  // exactly the bytes that were signed
    EXPECT_EQ(read.value().signature, kSignature);
    EXPECT_EQ(read.value().seal.key, kKey);
    // The parsed text lists the entries by path while sample() does not, so this passes only if
    // the check disregards the order of the found entries.
    EXPECT_TRUE(check_seal_entries(read.value().seal, sample().entries));
}

TEST(BundleSeal, PathsWithBlanksSurviveAndLineBreaksAreRefused) {
    // The path comes last on its line, after the kind and the digest, so blanks in it need no
    // quoting.
    BundleSeal seal{kKey, {{"Contents/Resources/a file with blanks", SealedKind::File, kA}}};
    auto read = parse_seal(signed_seal_text(seal_body(seal).value(), kSignature));
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value().seal, seal);
    // A line break inside a path would end its line early and turn the rest into a line of its
    // own, so it is refused when the text is written.
    EXPECT_FALSE(seal_body({kKey, {{"Contents/a\nb", SealedKind::File, kA}}}));
    EXPECT_FALSE(seal_body({"Velmorin Native Developer", {}}));  // a key, not a name
    EXPECT_FALSE(seal_body({"", {}}));
}

TEST(BundleSeal, TextThatIsNoSealIsRefused) {
    const std::string body = seal_body(sample()).value();
    const std::string good = signed_seal_text(body, kSignature);
    // The header line takes 21 characters with its line break, so head.substr(21) below keeps the
    // key line alone.
    const std::string head = "velmorin-signature 2\nkey " + kKey + "\n";
    const std::string sig = "signature " + kSignature + "\n";
    // Every refusal gives the same message, so a failing row is recognised by its text and not by
    // its error.
    for (const std::string& text : {
             std::string(""),
             body,                                                             // not signed
             "velmorin-signature 1\nidentity Dev\n" + sig,                     // the old seal of a copyable name
             "velmorin-signature 2\nidentity Dev\n" + sig,
             head.substr(21) + sig,                                            // no header
             "velmorin-signature 2\nkey \n" + sig,
             "velmorin-signature 2\nkey " + std::string(64, 'A') + "\n" + sig,
             head + "signature \n",
             head + "signature xyz\n",
             head + "file " + kA + "\n" + sig,
             head + "folder " + kA + " Contents\n" + sig,
             head + "file " + kA.substr(1) + " Contents/x\n" + sig,
             head + sig + "file " + kA + " Contents/x\n",                      // nothing after the signature
             good.substr(0, good.size() - 1),                                  // cut short
         })
        EXPECT_EQ(parse_seal(text).error(), "its signature cannot be read") << text;
    // A seal without entries is valid. The rows above that start with head and end with sig are
    // therefore refused for what they put in between.
    EXPECT_TRUE(parse_seal(head + sig));
}

TEST(BundleSeal, TheKeyMustBeTheRunningAppsKey) {
    EXPECT_TRUE(check_seal_key(sample(), kKey));
    // The message shows the first 16 of the 64 digits, the seal's key first and the running app's
    // key second.
    EXPECT_EQ(check_seal_key(sample(), kOtherKey).error(),
              "signed with the key 0123456789abcdef\u2026, not with this app's key fedcba9876543210\u2026");
}

TEST(BundleSeal, TheEntryCheckNamesTheFirstDifference) {
    using Entries = std::vector<SealedEntry>;
    const Entries entries = sample().entries;
    // Works on a copy, so each row differs from the sealed entries by its own change alone.
    const auto with = [&](auto change) {
        Entries changed = entries;
        change(changed);
        return changed;
    };
    // The first difference goes by path: with nothing found, the executable is reported although
    // the icon stands first in sample(). "Contents/Z" sorts after all sealed paths and so covers
    // an extra entry at the very end.
    const struct {
        Entries found;
        const char* error;  // empty: the check passes
    } rows[] = {
        {entries, ""},
        {with([&](Entries& e) { e[1].digest = kB; }), "\"Contents/MacOS/Velmorin\" was changed"},
        {with([&](Entries& e) { e[1].kind = SealedKind::File; }), "\"Contents/MacOS/Velmorin\" was changed"},
        {with([&](Entries& e) { e.erase(e.begin()); }), "\"Contents/Resources/icons/32x32.png\" is missing"},
        {with([&](Entries& e) { e.push_back({"Contents/MacOS/helper", SealedKind::Executable, kA}); }),
         "\"Contents/MacOS/helper\" is not covered by the signature"},
        {with([&](Entries& e) { e.push_back({"Contents/Z", SealedKind::File, kA}); }),
         "\"Contents/Z\" is not covered by the signature"},
        {{}, "\"Contents/MacOS/Velmorin\" is missing"},
    };
    for (const auto& row : rows) {
        const auto checked = check_seal_entries(sample(), row.found);
        // A check that passes unexpectedly is compared as an empty text, because only a failed
        // result has an error to read.
        if (*row.error) EXPECT_EQ(checked.ok() ? "" : checked.error(), row.error);
        else EXPECT_TRUE(checked) << checked.error();
    }
}

TEST(BundleSeal, HexRoundTripsAndRefusesWhatIsNotLowerCaseHex) {
    // The length is given because the first byte is zero, and a plain C string would end there.
    EXPECT_EQ(to_hex(std::string("\x00\x7f\xff", 3)), "007fff");
    EXPECT_EQ(from_hex("007fff"), std::string("\x00\x7f\xff", 3));
    // Empty text is refused too, not read as zero bytes. "0" is half a byte, and the others hold a
    // capital, a G or a blank.
    for (const char* text : {"", "0", "0G", "00FF", "0 "}) EXPECT_FALSE(from_hex(text)) << text;
}

}  // namespace
}  // namespace velmorin
