// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/grid/Odlozisce.h"

#include "core/grid/StringGridData.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace zarn;

TEST(Copy, RowsBecomeLinesOfTabSeparatedCells) {
    StringGridData grid(3, 4);
    grid.setCell(1, 1, "a1");
    grid.setCell(2, 1, "b1\rb2\n");
    grid.setCell(1, 2, "c\n1");
    grid.setCell(2, 2, "d1");
    TOdlozisce buffer;
    // Columns 1 to 2 of rows 1 to 2, with cells addressed as column then row. Rows are joined by
    // "\r\n" with no end after the last. A '\r' inside "b1\rb2\n" starts a new line that begins
    // with a tab, so b2 stays in its column. The cell's '\n' characters are dropped, so "c\n1" is
    // copied as "c1".
    copySelection(buffer, grid, 1, 1, 2, 2);
    EXPECT_EQ(buffer.text(), "a1\tb1\r\n\tb2\r\nc1\td1");

    copySelection(buffer, grid, 0, 3, 0, 3); // one empty cell: empty text, no line end
    EXPECT_EQ(buffer.text(), "");
}

TEST(Copy, BufferEscapesAndTakesEverything) {
    TOdlozisce buffer;
    // The NUL byte becomes 0xFF 0xFE and the 0xFF byte is doubled, so 4 bytes are stored as 6.
    buffer.append(std::string("a\0b\xFF", 4));
    EXPECT_EQ(buffer.text(), std::string("a\xFF\xFE"
                                         "b\xFF\xFF",
                                         6));

    // A thousand rows of results with an "Ω" in each: every row, every character.
    StringGridData grid(3, 1001);
    for (int r = 1; r <= 1000; ++r) {
        grid.setCell(1, r, "Place " + std::to_string(r));
        grid.setCell(2, r, "Riso > 1999 M\xE2\x84\xA6\r" + std::string(20, 'x'));
    }
    copySelection(buffer, grid, 1, 1, 2, 1000);
    const std::string& text = buffer.text();
    // Each of the 1000 rows gives two lines, because of the '\r' in column 2. That makes 2000
    // lines and 1999 line ends.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1999);
    // The last 23 bytes are "\r\n" (2), the tab (1) and the 20 'x' of row 1000's second line.
    EXPECT_EQ(text.substr(text.size() - 23), "\r\n\t" + std::string(20, 'x'));
    EXPECT_NE(text.find("Place 1000\tRiso > 1999 M\xE2\x84\xA6\r\n"), std::string::npos);
}

TEST(StringGridData, AlignmentsObjectsAndFit) {
    StringGridData grid(4, 3);
    EXPECT_EQ(grid.colAlignment(2), TSAlign::alsLeft);
    // setAlignment changes every column, and setColAlignment then overrides column 2 alone. The
    // fixed alignment stays at centre, so alignmentFor gives centre for row 0 and right for row 1.
    grid.setAlignment(TSAlign::alsCenter);
    EXPECT_EQ(grid.colAlignment(2), TSAlign::alsCenter);
    grid.setColAlignment(2, TSAlign::alsRight);
    EXPECT_EQ(grid.colAlignment(2), TSAlign::alsRight);
    EXPECT_EQ(grid.colAlignment(1), TSAlign::alsCenter);
    EXPECT_EQ(grid.fixedAlignment(2), TSAlign::alsCenter);
    EXPECT_EQ(grid.alignmentFor(2, 0), TSAlign::alsCenter);
    EXPECT_EQ(grid.alignmentFor(2, 1), TSAlign::alsRight);

    auto data = std::make_unique<TCellData>();
    data->subData = std::make_unique<TSubData>(TSubData{"x", "y"});
    grid.setObject(0, 0, std::move(data));
    grid.setCell(0, 0, "head");
    grid.copyRow(0, 2);
    ASSERT_NE(grid.object(0, 2), nullptr);
    EXPECT_NE(grid.object(0, 2), grid.object(0, 0)); // a copy, not a shared object
    EXPECT_EQ(grid.object(0, 2)->subData->text2, "y");
    // Removing row 0 moves the copy made from row 0 up from row 2 to row 1.
    grid.deleteRow(0);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell(0, 1), "head");

    grid.setDefaultColWidth(30);
    grid.setDefaultRowHeight(10);
    // The width 25 is below the default 30, so only the height grows, from 10 to 28, and true
    // reports that growth.
    EXPECT_TRUE(grid.fitCell(1, 1, 25, 28));
    EXPECT_EQ(grid.colWidth(1), 30);
    EXPECT_EQ(grid.rowHeight(1), 28);
    EXPECT_FALSE(grid.fitCell(1, 1, 12, 12)); // never shrinks
    EXPECT_EQ(grid.rowHeight(1), 28);
}
