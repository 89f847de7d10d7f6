// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/grid/Odlozisce.h"

#include "core/base/TextRoutines.h"
#include "core/grid/StringGridData.h"

#include <algorithm>
#include <vector>

namespace zarn {

// Each 0x00 becomes 0xFF 0xFE and each 0xFF is doubled, so 'A' 0xFF 'B' is stored as 'A' 0xFF 0xFF
// 'B'; every other byte is kept.
void TOdlozisce::append(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\0') {
            buffer_ += '\xFF';
            buffer_ += '\xFE';
        } else if (c == '\xFF') {
            buffer_ += '\xFF';
            buffer_ += '\xFF';
        } else {
            buffer_ += c;
        }
    }
}

void copySelection(TOdlozisce& buffer, int left, int top, int right, int bottom,
                   const std::function<std::string(int col, int row)>& cell) {
    // Clearing first means a selection with bottom above top leaves the buffer empty.
    buffer.clear();
    std::vector<std::string> cells;
    for (int row = top; row <= bottom; ++row) {
        cells.clear();
        int height = 1;
        for (int col = left; col <= right; ++col) {
            cells.push_back(cell(col, row));
            // A row is as tall as its cell with the most CR-separated fields, and at least one
            // line.
            height = std::max(height, text::countFields(cells.back(), text::CR));
        }
        for (int k = 1; k <= height; ++k) {
            std::string line;
            for (size_t i = 0; i < cells.size(); ++i) {
                if (i > 0)
                    line += '\t';
                line += text::field(cells[i], k, text::CR);
            }
            std::erase(line, '\n');
            buffer.append(line);
            if (row != bottom || k != height)
                buffer.append("\r\n");
        }
    }
}

void copySelection(TOdlozisce& buffer, const StringGridData& grid, int left, int top, int right,
                   int bottom) {
    // The lambda's deduced return type is std::string, so each cell text is copied out of the
    // grid.
    copySelection(buffer, left, top, right, bottom,
                  [&](int col, int row) { return grid.cell(col, row); });
}

} // namespace zarn
