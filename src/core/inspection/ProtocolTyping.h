// SPDX-License-Identifier: GPL-3.0-or-later
// What the user types into the protocol, as the protocol keeps it: the one rule of the
// desktop's protocol window and `zarnctl protocol set`, so that both faces store the same
// bytes. `typed` is UTF-8; the text is kept in the document's code page `codePage` where every
// character has a byte there, else as UTF-8 (storedText), and a text left as `original` shows
// keeps the original bytes.
#pragma once

#include <string>
#include <string_view>

namespace zarn {

// A cell of a measurement table: a new line (LF or CR LF) is the cell's line break, CR; the
// byte that the file stores a CR as (0x02) is no text.
std::string typedCellText(std::string_view typed, std::string_view original, int codePage);

// An edit of a form page or a page's name: one line of the file, so TAB, CR and LF become
// spaces.
std::string typedLineText(std::string_view typed, std::string_view original, int codePage);

} // namespace zarn
