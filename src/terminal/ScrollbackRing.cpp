#include "ScrollbackRing.h"

#include <utility>

namespace velnor {

TerminalLine ScrollbackRing::push(TerminalLine&& line) {
    if (m_limit == 0)
        return std::move(line);
    if (m_count < m_slots.size()) {
        // A slot freed by popNewest(): its leftover storage goes back to the caller.
        std::swap(m_slots[(m_start + m_count) % m_slots.size()], line);
        ++m_count;
        return std::move(line);
    }
    if (m_slots.size() < m_limit) {
        // Still growing: m_start is 0 until the ring first fills up.
        m_slots.push_back(std::move(line));
        ++m_count;
        return {};
    }
    std::swap(m_slots[m_start], line);
    m_start = (m_start + 1) % m_slots.size();
    return std::move(line);
}

bool ScrollbackRing::popNewest(TerminalLine& out) {
    if (m_count == 0)
        return false;
    std::swap(out, m_slots[(m_start + m_count - 1) % m_slots.size()]);
    --m_count;
    return true;
}

} // namespace velnor
