/*
 * Checks the terminal's keyboard encoding. encodeTerminalOutput applies the Ctrl and Alt latches
 * to each typed character, while encodeVirtualKey applies them to a whole on-screen key sequence.
 * A third test pins the on-screen key bar: its labels, order, types and sequences.
 */
#include "terminal/InputEncoder.h"

#include "terminal/VirtualKeys.h"

#include <gtest/gtest.h>
#include <vector>

namespace velnor {
namespace {

// Bytes become unsigned ints so that values above 127, such as the UTF-8 bytes, compare and print
// as numbers.
std::vector<int> bytesOf(const QByteArray& bytes) {
    std::vector<int> out;
    for (char c : bytes)
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

struct TypedCase {
    const char* name;
    QString text;
    // The case names pair the first latch with Ctrl and the second with Alt.
    ModifierLatches latches;
    std::vector<int> expected;
};

TEST(InputEncoder, TypedTextFollowsTheLatchesCharacterByCharacter) {
    // Ctrl maps a letter of either case to its control code (c gives 3) and leaves digits alone.
    // Both backspace codes, 8 and 127, leave as 127, as does Ctrl H. Alt puts ESC before every
    // character, so the three-character ESC [ A grows to six bytes. A surrogate pair counts as one
    // character and gets one ESC.
    const std::vector<TypedCase> cases = {
        {"plain ls and Enter", "ls\r", {}, {'l', 's', 13}},
        {"ctrl lower c", "c", {true, false}, {3}},
        {"ctrl upper C", "C", {true, false}, {3}},
        {"ctrl leaves digits", "1", {true, false}, {'1'}},
        {"ctrl d", "d", {true, false}, {4}},
        {"backspace as BS", QString(QChar(8)), {}, {127}},
        {"backspace as DEL", QString(QChar(127)), {}, {127}},
        {"ctrl backspace", QString(QChar(127)), {true, false}, {127}},
        {"ctrl H is BS and leaves as DEL", "H", {true, false}, {127}},
        {"alt backspace", QString(QChar(127)), {false, true}, {27, 127}},
        {"alt x", "x", {false, true}, {27, 'x'}},
        {"ctrl and alt a", "a", {true, true}, {27, 1}},
        {"alt applies to every character of a sequence",
         "\033[A",
         {false, true},
         {27, 27, 27, 91, 27, 65}},
        {"ctrl turns the A of a sequence into 1", "\033[A", {true, false}, {27, 91, 1}},
        {"e acute as UTF-8", QStringLiteral("é"), {}, {0xC3, 0xA9}},
        {"emoji outside the BMP is one character",
         QStringLiteral("😀"),
         {false, true},
         {27, 0xF0, 0x9F, 0x98, 0x80}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bytesOf(encodeTerminalOutput(c.text, c.latches)), c.expected) << c.name;
}

struct KeyCase {
    const char* sequence;
    ModifierLatches latches;
    QByteArray expected;
};

TEST(InputEncoder, VirtualKeysChangeOnlyArrowsWithCtrlAndPrefixOneEscWithAlt) {
    // Ctrl rewrites only the four arrows into the 1;5 form and leaves Home, F1 and Tab alone. Alt
    // adds one ESC before the whole sequence, unlike typed text, and with both latches the ESC
    // precedes the rewritten arrow.
    const std::vector<KeyCase> cases = {
        {"\033[A", {true, false}, "\033[1;5A"},
        {"\033[B", {true, false}, "\033[1;5B"},
        {"\033[C", {true, false}, "\033[1;5C"},
        {"\033[D", {true, false}, "\033[1;5D"},
        {"\033[H", {true, false}, "\033[H"},
        {"\033OP", {true, false}, "\033OP"},
        {"\t", {true, false}, "\t"},
        {"-", {false, true}, "\033-"},
        {"\t", {false, true}, "\033\t"},
        {"\033", {false, true}, "\033\033"},
        {"\033[A", {true, true}, "\033\033[1;5A"},
        {"\033[D", {true, true}, "\033\033[1;5D"},
        {"\033[A", {}, "\033[A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeVirtualKey(QString::fromLatin1(c.sequence), c.latches), c.expected)
            << c.sequence;
}

TEST(VirtualKeys, BarHasTheTwentySixKeysInOrderWithTheirSequences) {
    struct Expected {
        const char* label;
        const char* sequence; // nullptr: the key sends nothing itself
        VirtualKeyType type;
    };
    using T = VirtualKeyType;
    const std::vector<Expected> expected = {
        {"Hide", nullptr, T::Action},      {"Esc", "\033", T::Action},
        {"Tab", "\t", T::Action},          {"Ctrl", nullptr, T::Toggle},
        {"Alt", nullptr, T::Toggle},       {"-", "-", T::Character},
        {"/", "/", T::Character},          {":", ":", T::Character},
        {"Home", "\033[H", T::Character},  {"Up", "\033[A", T::Character},
        {"End", "\033[F", T::Character},   {"Left", "\033[D", T::Character},
        {"Down", "\033[B", T::Character},  {"Right", "\033[C", T::Character},
        {"F1", "\033OP", T::Character},    {"F2", "\033OQ", T::Character},
        {"F3", "\033OR", T::Character},    {"F4", "\033OS", T::Character},
        {"F5", "\033[15~", T::Character},  {"F6", "\033[17~", T::Character},
        {"F7", "\033[18~", T::Character},  {"F8", "\033[19~", T::Character},
        {"F9", "\033[20~", T::Character},  {"F10", "\033[21~", T::Character},
        {"F11", "\033[23~", T::Character}, {"F12", "\033[24~", T::Character},
    };
    const auto& keys = virtualKeys();
    // Asserting the size first keeps the loop from indexing past either list.
    ASSERT_EQ(keys.size(), expected.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(keys[i].label, QString::fromLatin1(expected[i].label));
        EXPECT_EQ(keys[i].type, expected[i].type);
        // A null expected sequence means the key's optional sequence must be empty.
        if (expected[i].sequence)
            EXPECT_EQ(keys[i].sequence, QString::fromLatin1(expected[i].sequence));
        else
            EXPECT_FALSE(keys[i].sequence.has_value());
    }
}

} // namespace
} // namespace velnor
