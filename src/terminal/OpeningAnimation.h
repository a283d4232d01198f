#pragma once

#include <QString>
#include <vector>

namespace velnor {

// One write of the opening animation and how long to wait after it.
struct AnimationFrame {
    QString text;
    int delayAfterMs = 0;
};

// The text the terminal shows before any network activity: a heading, then
// four steps, each spun eight times at 100 ms and then ticked. It always takes
// 3.2 s and does not follow the real progress of the connection.
std::vector<AnimationFrame> openingAnimationFrames(const QString& hostname);

} // namespace velnor
