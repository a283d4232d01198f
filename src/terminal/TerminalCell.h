#pragma once

#include <cstdint>
#include <vector>

namespace velnor {

// One character cell with its colours already resolved to 0xAARRGGBB.
// `width` is 2 for the first half of a wide character, 0 for its second half.
struct TerminalCell {
    enum Attribute : uint8_t {
        Bold = 1,
        Italic = 2,
        Underline = 4,
        Strike = 8,
        // Set by DECSCA: a selective erase (DECSED/DECSEL) leaves the cell alone.
        Protected = 16,
    };

    char32_t ch = 0;
    uint32_t fg = 0;
    uint32_t bg = 0;
    uint8_t attrs = 0;
    uint8_t width = 1;
};

// One row of cells. Rows are moved between the screen and the history as a
// whole, never copied cell by cell.
using TerminalLine = std::vector<TerminalCell>;

} // namespace velnor
