#pragma once

#include <array>
#include <cstdint>

namespace velnor {

// The terminal's colours as 0xAARRGGBB. The sixteen ANSI entries are what
// indexed colours 0-15 resolve to; 16-255 keep the standard xterm cube.
struct TerminalPalette {
    uint32_t foreground = 0xFFE0E0E0;
    uint32_t background = 0xFF1E1E1E;
    uint32_t cursor = 0xFFE0E0E0;
    uint32_t selection = 0x4D4CAF50; // green 500 at 30 % opacity
    std::array<uint32_t, 16> ansi = {
        0xFF000000, 0xFFFF5252, 0xFF4CAF50, 0xFFFFD740, 0xFF42A5F5, 0xFFAB47BC,
        0xFF26C6DA, 0xFFE0E0E0, 0xFF757575, 0xFFEF5350, 0xFF66BB6A, 0xFFFFEE58,
        0xFF42A5F5, 0xFFAB47BC, 0xFF26C6DA, 0xFFFFFFFF,
    };
};

} // namespace velnor
