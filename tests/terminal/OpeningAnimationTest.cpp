/*
 * Checks the connection animation's frames: their count, text, delays and spinner, and the lines
 * they leave on a real TerminalModel screen.
 */
#include "terminal/OpeningAnimation.h"

#include "terminal/TerminalModel.h"

#include <gtest/gtest.h>

namespace velnor {
namespace {

TEST(OpeningAnimation, SpinsEachStepEightTimesThenTicksItInThreePointTwoSeconds) {
    const auto frames = openingAnimationFrames(QStringLiteral("example.org"));
    // Three header frames, then four steps of eight spinner frames plus one tick frame each.
    ASSERT_EQ(frames.size(), 3u + 4u * 9u);
    EXPECT_EQ(frames[0].text, "\r\n");
    EXPECT_EQ(frames[1].text, "Establishing SSH connection to example.org...\r\n");
    EXPECT_EQ(frames[2].text, "\r\n");

    int totalMs = 0;
    for (const auto& f : frames)
        totalMs += f.delayAfterMs;
    // The delays must add up to 3200 ms; frame 11, a tick, waits 0 and frame 12, a spinner frame,
    // waits 100.
    EXPECT_EQ(totalMs, 3200);

    // The spinner index runs on across steps and wraps after ten frames.
    EXPECT_EQ(frames[3].text, QStringLiteral("\r⠋ Resolving hostname..."));
    EXPECT_EQ(frames[10].text, QStringLiteral("\r⠧ Resolving hostname..."));
    EXPECT_EQ(frames[11].text, QStringLiteral("\r✓ Resolving hostname...\r\n"));
    EXPECT_EQ(frames[12].text, QStringLiteral("\r⠇ Connecting to remote host..."));
    // Step one used spinner indices 0 to 7, so step two starts at 8, and frame 14, at index 10,
    // wraps back to the first glyph.
    EXPECT_EQ(frames[14].text, QStringLiteral("\r⠋ Connecting to remote host..."));
    EXPECT_EQ(frames[11].delayAfterMs, 0);
    EXPECT_EQ(frames[12].delayAfterMs, 100);
    EXPECT_EQ(frames.back().text, QStringLiteral("\r✓ Opening session...\r\n"));
}

TEST(OpeningAnimation, LeavesFourTickedLinesOnTheScreen) {
    TerminalModel model(24, 80);
    for (const auto& f : openingAnimationFrames(QStringLiteral("10.0.0.5")))
        model.write(f.text.toUtf8());
    // Each spinner frame starts with a carriage return and overwrites its line, and each tick ends
    // with CRLF, so one ticked line stays per step.
    const QStringList lines = model.screenLines();
    EXPECT_EQ(lines.mid(0, 8), QStringList({"", "Establishing SSH connection to 10.0.0.5...", "",
                                            QStringLiteral("✓ Resolving hostname..."),
                                            QStringLiteral("✓ Connecting to remote host..."),
                                            QStringLiteral("✓ Authenticating..."),
                                            QStringLiteral("✓ Opening session..."), ""}));
}

} // namespace
} // namespace velnor
