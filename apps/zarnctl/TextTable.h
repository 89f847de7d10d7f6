// SPDX-License-Identifier: GPL-3.0-or-later
// A table for the terminal: columns padded to their widest line, cells of several lines
// (CR-separated) over several output lines, a rule under the headings.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zarnctl {

// Texts are UTF-8; a column's width counts code points.
void printTable(std::ostream& os, const std::vector<std::string>& headings,
                const std::vector<std::vector<std::string>>& rows);

} // namespace zarnctl
