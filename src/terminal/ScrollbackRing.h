#pragma once

#include "TerminalCell.h"

#include <cstddef>
#include <vector>

namespace velnor {

// The lines that scrolled off the top of the screen, oldest first, capped at a
// fixed count. Once full, a new line takes the oldest line's slot and the
// oldest line's storage is handed back, so a flood of output costs neither an
// allocation nor a cell copy per line.
class ScrollbackRing {
public:
    explicit ScrollbackRing(int limit) : m_limit(limit > 0 ? size_t(limit) : 0) {}

    int size() const { return int(m_count); }
    int limit() const { return int(m_limit); }

    // Takes `line` into the history and returns storage the caller may reuse:
    // the line that fell out of the history, or an empty line. With a limit
    // of 0 the line itself comes straight back.
    TerminalLine push(TerminalLine&& line);
    // Removes the newest line into `out`; false when the history is empty.
    bool popNewest(TerminalLine& out);
    // 0 is the oldest line, size() - 1 the newest.
    const TerminalLine& at(int index) const {
        return m_slots[(m_start + size_t(index)) % m_slots.size()];
    }

private:
    size_t m_limit;
    std::vector<TerminalLine> m_slots;
    size_t m_start = 0;
    size_t m_count = 0;
};

} // namespace velnor
