// SPDX-License-Identifier: GPL-3.0-or-later
// A table for the terminal: columns padded to their widest line, cells of several lines
// (CR-separated) over several output lines, a rule under the headings.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zarnctl {

// The display width of UTF-8 text: one per code point.
size_t width(const std::string& text);
// The text with spaces after it up to `columns` display columns (none when it is as wide).
std::string padded(const std::string& text, size_t columns);

// Texts are UTF-8; a column's width counts code points.
void printTable(std::ostream& os, const std::vector<std::string>& headings,
                const std::vector<std::vector<std::string>>& rows);

} // namespace zarnctl
