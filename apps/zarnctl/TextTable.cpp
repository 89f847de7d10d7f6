// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextTable.h"

#include "core/lang/TextEncoding.h"

#include <algorithm>

namespace zarnctl {

namespace {

// The lines of a cell (CR separates them), each with its control bytes escaped.
std::vector<std::string> cellLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t cr = text.find('\r', start);
        lines.push_back(zarn::escapeControls(std::string_view(text).substr(
            start, cr == std::string::npos ? std::string::npos : cr - start)));
        if (cr == std::string::npos)
            break;
        start = cr + 1;
    }
    return lines;
}

} // namespace

// Counts only bytes that are not UTF-8 continuation bytes (those of the form 10xxxxxx), so "é",
// two bytes, counts as one column.
size_t width(const std::string& s) {
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, size_t columns) {
    const size_t w = width(text);
    // Never cuts: text already as wide as `columns`, or wider, comes back unchanged.
    return w >= columns ? text : text + std::string(columns - w, ' ');
}

void printTable(std::ostream& os, const std::vector<std::string>& headings,
                const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::vector<std::string>> all{headings};
    all.insert(all.end(), rows.begin(), rows.end());
    // There is one column per heading: a cell beyond the headings' count is neither measured nor
    // printed.
    std::vector<size_t> widths(headings.size(), 0);
    for (const auto& row : all)
        for (size_t c = 0; c < row.size() && c < widths.size(); ++c)
            for (const auto& l : cellLines(row[c]))
                widths[c] = std::max(widths[c], width(l));
    for (size_t r = 0; r < all.size(); ++r) {
        std::vector<std::vector<std::string>> lines;
        // Starts at 1, so a row whose cells are all empty still prints one line.
        size_t height = 1;
        for (const auto& cell : all[r]) {
            lines.push_back(cellLines(cell));
            height = std::max(height, lines.back().size());
        }
        for (size_t k = 0; k < height; ++k) {
            std::string out;
            for (size_t c = 0; c < lines.size() && c < widths.size(); ++c) {
                // A cell with fewer lines than the row's tallest is filled with blank lines.
                const std::string text = k < lines[c].size() ? lines[c][k] : "";
                out += text + std::string(widths[c] - width(text), ' ') + "  ";
            }
            // Drops the padding and gap after the last column.
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
            os << out << '\n';
        }
        if (r == 0) {
            size_t total = 0;
            for (size_t w : widths)
                total += w + 2;
            // The rule spans every column and gap but not the last gap: widths 3 and 5 give
            // 3+2+5+2 = 12, less 2, so 10 dashes.
            os << std::string(total > 2 ? total - 2 : 0, '-') << '\n';
        }
    }
}

} // namespace zarnctl
