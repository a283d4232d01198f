/*
 * Holds the terminal grid as a vector of lines of cells, every line m_cols wide. It performs the
 * edits an emulator needs: writing characters, erasing and scrolling rectangles, resizing, and
 * pushing a line in at the top. A wide character is a width-2 cell followed by a width-0 cell, and
 * put() and resize() avoid leaving one half without the other. Rectangles are half-open and
 * clamped to the grid before use. Full-width upward scrolls from row 0 can hand departing lines to
 * a ScrollbackRing.
 */
#include "ScreenBuffer.h"

#include "ScrollbackRing.h"

#include <algorithm>
#include <cstdlib>

namespace velnor {

ScreenBuffer::ScreenBuffer(int rows, int cols, const TerminalCell& blank)
    : m_cols(std::max(1, cols)),
      m_lines(size_t(std::max(1, rows)), TerminalLine(size_t(std::max(1, cols)), blank)) {}

// Keeps every edge inside the grid and bottom and right at least top and left, so an inverted or
// out-of-range rectangle becomes empty rather than touching cells outside the grid.
CellRect ScreenBuffer::clamped(CellRect r) const {
    r.top = std::clamp(r.top, 0, rows());
    r.bottom = std::clamp(r.bottom, r.top, rows());
    r.left = std::clamp(r.left, 0, m_cols);
    r.right = std::clamp(r.right, r.left, m_cols);
    return r;
}

void ScreenBuffer::blankLine(TerminalLine& line, const TerminalCell& blank) const {
    line.assign(size_t(m_cols), blank);
}

void ScreenBuffer::put(int row, int col, char32_t ch, int width, const TerminalCell& pen) {
    if (row < 0 || row >= rows() || col < 0 || col >= m_cols)
        return;
    // A character never extends past the right edge: a width-2 character at the last column is
    // stored with width 1.
    width = std::clamp(width, 1, m_cols - col);
    TerminalLine& cells = m_lines[size_t(row)];
    // Writing over the right half of a wide character blanks its left half, so no width-2 cell is
    // left without its partner.
    if (cells[size_t(col)].width == 0 && col > 0) {
        cells[size_t(col) - 1].ch = 0;
        cells[size_t(col) - 1].width = 1;
    }
    const int last = col + width - 1;
    // If the last covered cell was the left half of a wide character, its orphaned right half at
    // last + 1 becomes a blank one-wide cell.
    if (cells[size_t(last)].width == 2 && last + 1 < m_cols) {
        cells[size_t(last) + 1].ch = 0;
        cells[size_t(last) + 1].width = 1;
    }
    TerminalCell& first = cells[size_t(col)];
    first = pen;
    first.ch = ch;
    first.width = uint8_t(width);
    for (int c = col + 1; c <= last; ++c) {
        // The right half keeps its own colours, as the left half paints both.
        cells[size_t(c)].ch = 0;
        cells[size_t(c)].width = 0;
    }
}

void ScreenBuffer::erase(CellRect rect, const TerminalCell& blank, bool selective) {
    rect = clamped(rect);
    for (int row = rect.top; row < rect.bottom; ++row) {
        TerminalLine& cells = m_lines[size_t(row)];
        auto from = cells.begin() + rect.left;
        auto to = cells.begin() + rect.right;
        // Selective erase keeps cells marked Protected.
        if (selective) {
            for (auto it = from; it != to; ++it)
                if (!(it->attrs & TerminalCell::Protected))
                    *it = blank;
        } else {
            std::fill(from, to, blank);
        }
    }
}

void ScreenBuffer::scroll(CellRect rect, int lines, int columns, const TerminalCell& blank,
                          ScrollbackRing* history) {
    rect = clamped(rect);
    const int height = rect.bottom - rect.top;
    const int width = rect.right - rect.left;
    if (height == 0 || width == 0)
        return;
    if (std::abs(lines) >= height || std::abs(columns) >= width) {
        // Everything moves out of the rectangle: nothing is kept.
        erase(rect, blank);
        return;
    }

    const bool fullWidth = rect.left == 0 && rect.right == m_cols;
    // Full-width vertical scrolls move whole line vectors with rotate instead of copying cells.
    if (lines != 0 && fullWidth) {
        const auto first = m_lines.begin() + rect.top;
        const auto last = m_lines.begin() + rect.bottom;
        if (lines > 0) {
            // Only a scroll starting at row 0 feeds history. Each departing line moves into it and
            // the row takes whatever push() returns. Those rows are then rotated to the bottom and
            // fully reassigned by blankLine, so their contents do not matter.
            if (history && rect.top == 0) {
                for (int row = 0; row < lines; ++row)
                    m_lines[size_t(row)] = history->push(std::move(m_lines[size_t(row)]));
            }
            std::rotate(first, first + lines, last);
            for (auto it = last - lines; it != last; ++it)
                blankLine(*it, blank);
        } else {
            // Here lines is negative. With lines -2, the last two rows rotate to the top and are
            // blanked.
            std::rotate(first, last + lines, last);
            for (auto it = first; it != first - lines; ++it)
                blankLine(*it, blank);
        }
    } else if (lines > 0) {
        // Partial-width scroll up copies cell ranges top-down, so each source row is read before
        // it is overwritten. It then blanks the vacated bottom rows.
        for (int row = rect.top; row < rect.bottom - lines; ++row)
            std::copy(m_lines[size_t(row + lines)].begin() + rect.left,
                      m_lines[size_t(row + lines)].begin() + rect.right,
                      m_lines[size_t(row)].begin() + rect.left);
        erase({rect.bottom - lines, rect.bottom, rect.left, rect.right}, blank);
    } else if (lines < 0) {
        // Scrolling down copies bottom-up for the same reason.
        for (int row = rect.bottom - 1; row >= rect.top - lines; --row)
            std::copy(m_lines[size_t(row + lines)].begin() + rect.left,
                      m_lines[size_t(row + lines)].begin() + rect.right,
                      m_lines[size_t(row)].begin() + rect.left);
        erase({rect.top, rect.top - lines, rect.left, rect.right}, blank);
    }

    if (columns != 0) {
        for (int row = rect.top; row < rect.bottom; ++row) {
            const auto begin = m_lines[size_t(row)].begin();
            // Positive columns shift cells left and negative ones shift them right. copy_backward
            // keeps the overlapping right shift from overwriting cells before they are read, and
            // the vacated columns are blanked afterwards.
            if (columns > 0)
                std::copy(begin + rect.left + columns, begin + rect.right, begin + rect.left);
            else
                std::copy_backward(begin + rect.left, begin + rect.right + columns,
                                   begin + rect.right);
        }
        if (columns > 0)
            erase({rect.top, rect.bottom, rect.right - columns, rect.right}, blank);
        else
            erase({rect.top, rect.bottom, rect.left, rect.left - columns}, blank);
    }
}

void ScreenBuffer::resize(int newRows, int newCols, const TerminalCell& blank) {
    newRows = std::max(1, newRows);
    newCols = std::max(1, newCols);
    // Added rows start empty and are filled with blanks to the new width by the loop below.
    m_lines.resize(size_t(newRows));
    for (TerminalLine& cells : m_lines) {
        cells.resize(size_t(newCols), blank);
        // A wide character cut in half at the new right edge becomes a blank.
        if (!cells.empty() && cells.back().width == 2)
            cells.back() = blank;
    }
    m_cols = newCols;
}

void ScreenBuffer::insertTopLine(TerminalLine&& line, const TerminalCell& blank) {
    line.resize(size_t(m_cols), blank);
    // The bottom line is rotated to the front and overwritten, so it is dropped. The given line
    // has already been padded or cut to the grid width.
    std::rotate(m_lines.begin(), m_lines.end() - 1, m_lines.end());
    m_lines.front() = std::move(line);
}

} // namespace velnor
