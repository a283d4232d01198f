/*
 * Tests for TerminalModel that feed it byte streams through write and then read back what it
 * holds: line text, single cells with resolved colours and widths, the cursor, scrollback, damage,
 * and any bytes it sends back through the output handler. Each test builds its own model from
 * rows, columns and, in some tests, a scrollback limit, so no state carries between tests. Several
 * tests trace exact cursor positions, so a change to escape handling, wrapping or resize usually
 * shows up here as a changed line or cell.
 */
#include "terminal/TerminalModel.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace velnor {
namespace {

// Counts terminalChanged calls so a test can check how often the model notifies between takeDamage
// calls.
struct CountingListener : TerminalModelListener {
    int calls = 0;
    void terminalChanged() override { ++calls; }
};

TEST(TerminalModel, InterpretsCursorMovementErasingAndColours) {
    TerminalModel model(5, 20);
    // Traced: after "hello\r\nworld", CSI 1;3H is one-based, so the cursor goes to cell (0,2) and
    // X replaces the second l. CSI 2;1H then CSI K wipe "world" before "red", a reset, a space and
    // truecolour "rgb" are written.
    model.write(QByteArray("hello\r\nworld\033[1;3HX\033[2;1H\033[K\033[31mred\033[0m "
                           "\033[38;2;1;2;3mrgb\033[0m"));
    // lineText leaves out trailing blanks, so a 20-column row compares equal to "heXlo".
    EXPECT_EQ(model.lineText(0), "heXlo");
    EXPECT_EQ(model.lineText(1), "red rgb");

    const TerminalPalette palette;
    EXPECT_EQ(model.cell(1, 0).fg, palette.ansi[1]); // indexed red comes from our palette
    // Cell (1,3) is the space written after SGR 0, so it carries the default palette colours.
    EXPECT_EQ(model.cell(1, 3).fg, palette.foreground);
    EXPECT_EQ(model.cell(1, 3).bg, palette.background);
    // The truecolour parameters 1;2;3 resolve to 0xFF010203: an opaque alpha byte, then red, green
    // and blue.
    EXPECT_EQ(model.cell(1, 4).fg, 0xFF010203u);
}

TEST(TerminalModel, ReverseVideoSwapsResolvedColoursAndWideCharactersTakeTwoCells) {
    TerminalModel model(3, 10);
    // Reverse video is set only for R. The two wide characters then occupy columns 1-2 and 3-4.
    model.write(QByteArray("\033[7mR\033[0m") + QStringLiteral("漢字").toUtf8());
    const TerminalPalette palette;
    EXPECT_EQ(model.cell(0, 0).fg, palette.background);
    EXPECT_EQ(model.cell(0, 0).bg, palette.foreground);
    EXPECT_EQ(model.cell(0, 1).width, 2);
    // The right half of a wide character is a width-0 cell, so it is not a character of its own.
    EXPECT_EQ(model.cell(0, 2).width, 0);
    EXPECT_EQ(model.lineText(0), QStringLiteral("R漢字"));
    // Column 5 is 1 for R plus 2 for each of the two wide characters.
    EXPECT_EQ(model.cursor().col, 5);
}

TEST(TerminalModel, OverwritingHalfOfAWideCharacterBlanksTheOtherHalf) {
    // No orphaned half may remain to be drawn or copied as a character.
    TerminalModel model(2, 10);
    // Both rows start with wide characters at columns 0-1 and 2-3, followed by a narrow one at
    // column 4.
    model.write(QStringLiteral("漢字x\r\n漢字y").toUtf8());
    // The first write lands on the right half of the first row's first character, and the second
    // on the left half of the second row's second character.
    model.write(QByteArray("\033[1;2Ha\033[2;3Hb"));
    // The left half that lost its partner is now a plain space.
    EXPECT_EQ(model.lineText(0), QStringLiteral(" a字x"));
    EXPECT_EQ(model.lineText(1), QStringLiteral("漢b y"));
    EXPECT_EQ(model.cell(0, 0).width, 1);
    EXPECT_EQ(model.cell(1, 3).width, 1);
}

TEST(TerminalModel, Utf8CharacterSplitAcrossTwoWritesIsJoined) {
    TerminalModel model(2, 10);
    const QByteArray euro = QStringLiteral("a€b").toUtf8(); // € is three bytes
    // The first write ends after the first byte of the euro sign, so the model must hold that
    // partial character until the next write completes it.
    model.write(euro.left(2));
    model.write(euro.mid(2));
    EXPECT_EQ(model.lineText(0), QStringLiteral("a€b"));
}

TEST(TerminalModel, ScrollbackKeepsTheNewestLinesUpToItsLimit) {
    // The third argument caps the scrollback at 100 lines.
    TerminalModel model(4, 20, 100);
    QByteArray text;
    for (int i = 0; i < 250; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    model.write(text);

    // 247 lines (0-246) left the screen, and only the newest 100 of them (147-246) are kept.
    EXPECT_EQ(model.scrollbackSize(), 100);
    // 250 lines and a final empty row: rows 0-2 show 247-249, history ends at 246.
    EXPECT_EQ(model.lineText(0), "line 247");
    // Negative indexes read history, with -1 the newest line and -100 the oldest kept line.
    EXPECT_EQ(model.lineText(-1), "line 246");
    EXPECT_EQ(model.lineText(-100), "line 147");
    // A line beyond the kept history reads as empty rather than failing.
    EXPECT_EQ(model.lineText(-101), "");
}

TEST(TerminalModel, DefaultScrollbackIsTenThousandLines) {
    TerminalModel model(24, 80);
    // Without a third constructor argument the limit is 10000.
    EXPECT_EQ(model.scrollbackLimit(), 10000);
    QByteArray text;
    for (int i = 0; i < 10100; ++i)
        text += QByteArray::number(i) + "\r\n";
    model.write(text);
    EXPECT_EQ(model.scrollbackSize(), 10000);
    EXPECT_EQ(model.lineText(-10000), "77"); // 10100 - 23 on screen - 10000 in history
}

TEST(TerminalModel, AlternateScreenLeavesHistoryAloneAndRestoresTheMainScreen) {
    TerminalModel model(3, 10, 50);
    model.write(QByteArray("shell$ "));
    // On the three-row alternate screen, four newlines scroll lines off the top.
    model.write(QByteArray("\033[?1049h\033[Hfull\r\nscreen\r\napp\r\nmore\r\n"));
    EXPECT_TRUE(model.altScreen());
    // Lines scrolled off the alternate screen are dropped, not added to history.
    EXPECT_EQ(model.scrollbackSize(), 0);
    model.write(QByteArray("\033[?1049l"));
    EXPECT_FALSE(model.altScreen());
    // Leaving with 1049l brings back the main screen, and the trailing space of the prompt is
    // trimmed by lineText.
    EXPECT_EQ(model.lineText(0), "shell$");
}

TEST(TerminalModel, ListenerHearsOnceUntilDamageIsTakenAndScrollsAreReported) {
    TerminalModel model(4, 10);
    CountingListener listener;
    model.setListener(&listener);
    // Clears the damage left by construction, so the next write must raise a fresh notification.
    model.takeDamage();

    model.write(QByteArray("a"));
    model.write(QByteArray("b"));
    // The second write adds damage without a second call, because the listener is called only once
    // until takeDamage.
    EXPECT_EQ(listener.calls, 1);
    TerminalDamage damage = model.takeDamage();
    EXPECT_TRUE(damage.dirtyRows[0]);
    EXPECT_FALSE(damage.dirtyRows[2]);

    // From row 0, five newlines on a 4-row screen move down three rows and then scroll twice.
    model.write(QByteArray("\r\n\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(listener.calls, 2);
    damage = model.takeDamage();
    EXPECT_EQ(damage.scrolledLines, 2);
    EXPECT_EQ(damage.linesPushedToScrollback, 2);
    // A take with no write in between returns empty damage.
    EXPECT_FALSE(model.takeDamage().any());
}

TEST(TerminalModel, RemoteCannotReadBackTheTitleOrWriteTheClipboard) {
    TerminalModel model(4, 20);
    QByteArray emitted;
    model.setOutputHandler([&](const char* s, size_t n) { emitted.append(s, qsizetype(n)); });
    // A secret title is set, then the remote asks for it back and also writes and reads the
    // clipboard through OSC 52.
    model.write(QByteArray("\033]0;secret title\007" // set the title
                           "\033[21t\033[20t"        // report title / icon name
                           "\033]52;c;aGVsbG8=\007"  // clipboard write
                           "\033]52;c;?\007"         // clipboard read
                           "ok"));
    EXPECT_TRUE(emitted.isEmpty()) << emitted.toStdString();
    // Seeing "ok" on row 0 shows that each sequence was consumed to its end and none leaked onto
    // the screen.
    EXPECT_EQ(model.lineText(0), "ok");
}

TEST(TerminalModel, KeysAndBracketedPasteGoToTheOutputHandler) {
    TerminalModel model(4, 20);
    QByteArray emitted;
    model.setOutputHandler([&](const char* s, size_t n) { emitted.append(s, qsizetype(n)); });

    model.sendText(QStringLiteral("é"));
    // Outside bracketed mode the paste goes out bare, with its newline turned into a carriage
    // return.
    model.paste(QStringLiteral("a\nb"));
    EXPECT_EQ(emitted, QStringLiteral("éa\rb").toUtf8());

    emitted.clear();
    // The remote program turns on bracketed paste, so later pastes are wrapped in the 200~/201~
    // markers.
    model.write(QByteArray("\033[?2004h"));
    model.paste(QStringLiteral("x"));
    EXPECT_EQ(emitted, QByteArray("\033[200~x\033[201~"));
}

TEST(TerminalModel, HostileByteStreamsNeitherCrashNorGrowWithoutBound) {
    TerminalModel model(24, 80, 200);
    // The fixed seed makes the 1 MiB of noise the same on every run.
    std::mt19937 random(7);
    std::string noise(1 << 20, '\0');
    for (char& c : noise)
        c = char(random() & 0xFF);
    model.write(noise.data(), noise.size());

    // Sequences with absurd parameters, and a very long line without a newline.
    model.write(QByteArray("\033[99999999;99999999H\033[99999999@\033[?99999999h"
                           "\033[4294967296X\033[9999999999S\033]0;") +
                QByteArray(100000, 'T') + "\007");
    // 4 MiB of x with no newline fills row after row of 80 columns, so history reaches its
    // 200-line cap and row 22 is full.
    model.write(QByteArray(4 << 20, 'x'));
    EXPECT_EQ(model.scrollbackSize(), 200);
    EXPECT_EQ(model.lineText(22), QString(80, QLatin1Char('x')));
    // Shrinking and then growing past the first size must keep rows() and the buffers consistent
    // after the noise.
    model.resize(10, 30);
    model.resize(40, 120);
    EXPECT_EQ(model.rows(), 40);
}

TEST(TerminalModel, ShrinkingKeepsTheCursorOnTheScreen) {
    // The cursor at the top and text below it: libvterm's resize moved the
    // cursor above row 0, and its own screen then wrote through a null row.
    TerminalModel model(6, 12);
    // The cursor goes to row 4 column 5 for the a, then setting a scroll region sends it home to
    // the top.
    model.write(QByteArray("\033[4;5Ha\033[2;5r"));
    model.resize(3, 7);
    EXPECT_EQ(model.cursor().row, 0);
    // After the erase, ok sits on row 0. The region is reset, and two newlines from the bottom row
    // push ok two lines into history.
    model.write(QByteArray("\033[Jok\033[1;3r\033[3H\n\n"));
    EXPECT_EQ(model.lineText(-2), "ok");
    // All three visible rows are blank, and screenLines trims them to empty strings.
    EXPECT_EQ(model.screenLines(), QStringList({"", "", ""}));
}

TEST(TerminalModel, ShrinkingAndGrowingMovesLinesThroughTheScrollback) {
    TerminalModel model(6, 10);
    model.write(QByteArray("1\r\n2\r\n3\r\n4\r\n5"));
    // The empty row below the cursor is dropped first, then rows 1 and 2 go to history, so 3, 4
    // and 5 stay visible.
    model.resize(3, 10);
    EXPECT_EQ(model.lineText(0), "3");
    EXPECT_EQ(model.lineText(-1), "2");
    // Growing pulls the history lines back onto the screen, which empties the scrollback again.
    model.resize(6, 10);
    EXPECT_EQ(model.lineText(0), "1");
    EXPECT_EQ(model.scrollbackSize(), 0);
}

} // namespace
} // namespace velnor
