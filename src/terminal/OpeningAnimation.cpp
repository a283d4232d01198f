/*
 * Builds the fixed list of writes for the pre-connection animation. There are three heading writes
 * with no delay, then, for each of the four steps, eight 100 ms spinner frames and a tick line.
 * Each spinner frame starts with a carriage return, so it overwrites the previous one on the same
 * line. The tick line ends with CRLF to move on.
 */
#include "OpeningAnimation.h"

#include <array>

namespace velnor {

std::vector<AnimationFrame> openingAnimationFrames(const QString& hostname) {
    static const std::array<const char16_t*, 10> spinner = {
        u"⠋", u"⠙", u"⠹", u"⠸", u"⠼", u"⠴", u"⠦", u"⠧", u"⠇", u"⠏",
    };
    static const std::array<const char*, 4> steps = {
        "Resolving hostname...",
        "Connecting to remote host...",
        "Authenticating...",
        "Opening session...",
    };
    constexpr int spinsPerStep = 8;
    constexpr int spinDelayMs = 100;

    std::vector<AnimationFrame> frames;
    frames.push_back({QStringLiteral("\r\n"), 0});
    frames.push_back(
        {QStringLiteral("Establishing SSH connection to ") + hostname + QStringLiteral("...\r\n"),
         0});
    frames.push_back({QStringLiteral("\r\n"), 0});

    // The glyph index carries over between steps, with 32 frames cycling ten glyphs. The second
    // step therefore starts at glyph 8 and the third at glyph 6.
    size_t frameIndex = 0; // runs on across steps
    for (const char* step : steps) {
        const QString stepText = QString::fromLatin1(step);
        for (int i = 0; i < spinsPerStep; ++i) {
            frames.push_back({QStringLiteral("\r") + QString::fromUtf16(spinner[frameIndex]) +
                                  QLatin1Char(' ') + stepText,
                              spinDelayMs});
            frameIndex = (frameIndex + 1) % spinner.size();
        }
        frames.push_back({QStringLiteral("\r✓ ") + stepText + QStringLiteral("\r\n"), 0});
    }
    return frames;
}

} // namespace velnor
