#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "core/lock_name.h"

namespace velmorin {
namespace {

struct NameCase {
    const char* username;
    const char* lock_name;
};

TEST(LockName, LowerCasedThenOnlyAsciiLettersDigitsDashAndUnderscore) {
    const NameCase cases[] = {
        {"Alice", "alice"},
        {"ALICE", "alice"},
        {"alice", "alice"},
        {"a.b", "ab"},
        {"ab", "ab"},
        {"\xC3\x9Cnal", "nal"},                  // Ünal: the lower-case ü is dropped
        {"\xE2\x84\xAA" "elvin", "kelvin"},      // KELVIN SIGN lower-cases to the letter k
        {"\xC4\xB0stanbul", "istanbul"},         // I WITH DOT ABOVE: i and a combining dot, which is dropped
        {"Mary-Jane_99", "mary-jane_99"},
        {" spaced out ", "spacedout"},
        {"tab\tand\nnewline", "tabandnewline"},
        {"ｆｕｌｌ", ""},                        // full-width letters stay outside ASCII
        {"", ""},
        {"...", ""},
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", ""},  // Привет
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91 42", "42"},     // ΣΟΦΙΑ 42
        {"bad\xFFutf8", "badutf8"},
    };
    for (const auto& c : cases) EXPECT_EQ(lock_name(c.username), c.lock_name) << c.username;
}

TEST(LockName, FullLowerCasingUsesTheMultiCharacterMappingsAndTheFinalSigma) {
    const NameCase cases[] = {
        {"\xC4\xB0", "i\xCC\x87"},                                  // İ -> i + U+0307 (two characters)
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ -> οδος, final ς
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                   // ΣΑ -> σα: not at a word's end
        {"\xCE\x9F\xCE\xA3 \xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82 \xCE\xBF\xCF\x82"},  // ΟΣ ΟΣ -> ος ος
        {"\xE2\x84\xAA", "k"},                                       // KELVIN SIGN
        {"I", "i"},                                                  // not the Turkish dotless ı
        {"\xC3\x84" "BC", "\xC3\xA4" "bc"},
    };
    for (const auto& c : cases) EXPECT_EQ(full_lowercase(c.username), c.lock_name) << c.username;
}

TEST(LockName, TheDefaultLocaleDoesNotChangeTheName) {
    // Under Turkish rules I would lower-case to a dotless i and the letter would be lost.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale before = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(lock_name("ILKAY"), "ilkay");
    icu::Locale::setDefault(before, status);
}

}  // namespace
}  // namespace velmorin
