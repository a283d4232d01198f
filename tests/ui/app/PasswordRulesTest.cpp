/*
 * Checks the password and email helpers from PasswordRules through three gtest value-parameterized
 * tables. Each table has a case struct, a TestWithParam fixture and one TEST_P that calls a single
 * helper. passwordStrength is checked for score, label and colour, passwordRuleViolation for the
 * first broken rule's message, and isValidEmail for a match of the whole text. To add a case, add
 * a row to the matching INSTANTIATE_TEST_SUITE_P list.
 */
#include "PasswordRules.h"

#include <gtest/gtest.h>

namespace velnor {
namespace {

// Passwords are UTF-16 literals so that non-ASCII letters and surrogate pairs reach the helper
// unchanged.
struct StrengthCase {
    const char16_t* password;
    double score;
    const char* label;
    QColor color;
};

// The colours the meter may show, paired with labels as the rows below pair them; an empty
// password also gets red.
const QColor red(0xFF, 0x52, 0x52), amber(0xFF, 0xD7, 0x40), blue(0x21, 0x96, 0xF3),
    green(0x4C, 0xAF, 0x50);

class StrengthTable : public ::testing::TestWithParam<StrengthCase> {};

// Each of four rules adds 0.25: length of 8 or more, an uppercase letter, a digit and a special
// character. For example, "Abcdefgh" meets length and uppercase for 0.5, "Fair", amber, and "Ab1!"
// meets all but length for 0.75.
TEST_P(StrengthTable, ScoresOneQuarterPerRuleMet) {
    const StrengthCase& c = GetParam();
    const PasswordStrength strength = passwordStrength(QString::fromUtf16(c.password));
    // Quarters are exact in binary, so a double comparison needs no tolerance.
    EXPECT_DOUBLE_EQ(strength.score, c.score);
    EXPECT_EQ(strength.label, QString::fromLatin1(c.label));
    EXPECT_EQ(strength.color, c.color);
}

INSTANTIATE_TEST_SUITE_P(
    PasswordRules, StrengthTable,
    ::testing::Values(StrengthCase{u"", 0.0, "", red},
                      // Non-empty but meeting nothing is still "Weak", not empty.
                      StrengthCase{u"abc", 0.0, "Weak", red},
                      StrengthCase{u"abcdefgh", 0.25, "Weak", red},
                      StrengthCase{u"Abcdefgh", 0.5, "Fair", amber},
                      StrengthCase{u"Abcdefg1", 0.75, "Good", blue},
                      StrengthCase{u"Abcdefg1!", 1.0, "Strong", green},
                      StrengthCase{u"Ab1!", 0.75, "Good", blue},
                      // Letters and punctuation outside the ASCII classes earn nothing.
                      StrengthCase{u"\u00C9\u00C9\u00C9-_+=/;~ ", 0.25, "Weak", red},
                      StrengthCase{u"\uFF21\uFF11abcdefgh", 0.25, "Weak", red}));

struct RuleCase {
    const char16_t* password;
    const char* message; // empty: accepted
};

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

// Length is checked before the kinds, so "Ab1!" reports length although it has every kind, and
// "Abcdefg1-" is 9 units long but the hyphen is not special.
TEST_P(RuleTable, ReportsTheFirstBrokenRule) {
    EXPECT_EQ(passwordRuleViolation(QString::fromUtf16(GetParam().password)),
              QString::fromLatin1(GetParam().message));
}

const char* const tooShort = "Password must be at least 8 characters";
const char* const missingKind =
    "Password must contain at least 1 uppercase letter, 1 number, and 1 special character";

// The emoji rows: 6 + 1 = 7 units fall short, while 6 + 3 = 9 units pass with "A", "1" and "!". In
// the last row the seven spaces count towards length and "|" counts as special.
INSTANTIATE_TEST_SUITE_P(
    PasswordRules, RuleTable,
    ::testing::Values(RuleCase{u"", tooShort}, RuleCase{u"Ab1!", tooShort},
                      // Length counts UTF-16 units: three emoji are six units.
                      RuleCase{u"\U0001F600\U0001F600\U0001F600A", tooShort},
                      RuleCase{u"\U0001F600\U0001F600\U0001F600A1!", ""},
                      RuleCase{u"abcdefgh", missingKind}, RuleCase{u"Abcdefg1-", missingKind},
                      RuleCase{u"abcdefg1!", missingKind}, RuleCase{u"Abcdefgh!", missingKind},
                      RuleCase{u"Abcdefg1!", ""}, RuleCase{u"ABCDEFG1\"", ""},
                      RuleCase{u"       A1|", ""}));

struct EmailCase {
    const char* email;
    bool valid;
};

class EmailTable : public ::testing::TestWithParam<EmailCase> {};

// The address is streamed into the failure message so a failing row names itself.
TEST_P(EmailTable, MatchesTheWholeText) {
    EXPECT_EQ(isValidEmail(QString::fromUtf8(GetParam().email)), GetParam().valid)
        << GetParam().email;
}

// The trailing newline and leading "x " rows fail, so the pattern must cover the text from its
// first to its last character.
INSTANTIATE_TEST_SUITE_P(
    PasswordRules, EmailTable,
    ::testing::Values(EmailCase{"user@example.com", true}, EmailCase{"first.last-x_y@a-b.c.de", true},
                      EmailCase{"u@mail.example.info", true},
                      // The last label takes 2 to 4 characters.
                      EmailCase{"user@example.museum", false}, EmailCase{"user@example.c", false},
                      EmailCase{"user@example", false}, EmailCase{"@example.com", false},
                      EmailCase{"user@@example.com", false}, EmailCase{"us er@example.com", false},
                      EmailCase{"user@example.com\n", false}, EmailCase{"x user@example.com", false},
                      // \w is ASCII only.
                      EmailCase{"jos\xC3\xA9@example.com", false},
                      EmailCase{"user@\xD8\xA8\xD8\xB1\xD9\x8A\xD8\xAF.com", false}));

} // namespace
} // namespace velnor
