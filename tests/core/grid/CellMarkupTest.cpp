// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/grid/CellMarkup.h"

#include <gtest/gtest.h>

using namespace zarn;

namespace {

// One table row: the raw cell text, the lines markupCell should return, and the bold flag and font
// slot it should report. Bold and fontSlot default to false and 0, so most rows leave them out.
struct MarkupCase {
    const char* title;
    std::string cell;
    std::vector<MarkupLine> lines;
    bool bold = false;
    int fontSlot = 0;
};

constexpr auto L = TSAlign::alsLeft;
constexpr auto R = TSAlign::alsRight;
constexpr auto C = TSAlign::alsCenter;
constexpr auto Def = LineColour::Default;

} // namespace

class CellMarkupCases : public testing::TestWithParam<MarkupCase> {};

TEST_P(CellMarkupCases, Lines) {
    const auto& c = GetParam();
    // Every row is marked up with the column's alignment left and no cell object, so a line is L
    // unless a marker sets another, and cellFont must stay false.
    const CellMarkup m = markupCell(c.cell, L);
    EXPECT_EQ(m.lines, c.lines);
    EXPECT_EQ(m.bold, c.bold);
    EXPECT_EQ(m.fontSlot, c.fontSlot);
    EXPECT_FALSE(m.cellFont);
}

// The rows show a marker as the byte \377, a letter and one byte after it. The letter picks what
// that byte sets. An unknown letter, or a marker without both bytes after it within its line,
// stays as text, and each row's title names its generated test.
INSTANTIATE_TEST_SUITE_P(
    Markers, CellMarkupCases,
    testing::Values(
        MarkupCase{"Plain", "abc", {{"abc", L, Def}}}, MarkupCase{"Empty", "", {{"", L, Def}}},
        MarkupCase{"RedFail", "\377C\001Fail", {{"Fail", L, LineColour::Red}}},
        MarkupCase{"GreenPass", "\377C\003Pass*", {{"Pass*", L, LineColour::Green}}},
        MarkupCase{"ExclamationBeatsGreen", "\377C\003ok!", {{"ok!", L, LineColour::Red}}},
        MarkupCase{"LastColourWins", "\377C\002a\377C\004", {{"a", L, LineColour::Black}}},
        MarkupCase{"BadColourKeeps", "\377C\002a\377C\011", {{"a", L, LineColour::Blue}}},
        MarkupCase{"Hidden", "x\377H\002yzw", {{"xw", L, Def}}},
        MarkupCase{"HiddenPastEnd", "x\377H\377yz", {}},
        MarkupCase{"LinesAndLf", "a\n\rb\nb\r", {{"a", L, Def}, {"bb", L, Def}, {"", L, Def}}},
        MarkupCase{"AlignPerLine",
                   "\377ARright\r\377ACmid\377AX\rleft",
                   {{"right", R, Def}, {"mid", C, Def}, {"left", L, Def}}},
        MarkupCase{"ColourPerLine", "\377C\001a\rb", {{"a", L, LineColour::Red}, {"b", L, Def}}},
        MarkupCase{"BoldAndNAnywhere", "a\377B?\rb\377N\001", {{"a", L, Def}, {"b", L, Def}}, true},
        MarkupCase{"FontLastWins", "\377F\001\377F\003x", {{"x", L, Def}}, false, 3},
        MarkupCase{"FontOutOfRange", "\377F\007x", {{"x", L, Def}}, false, 0},
        MarkupCase{"UnknownLetterStays", "\377Zqx", {{"\377Zqx", L, Def}}},
        // Within a line, a marker byte needs two bytes after it.
        MarkupCase{"ShortTailIsText", "ab\377C", {{"ab\377C", L, Def}}},
        // For the whole cell the final line end counts: this hides everything after "ab".
        MarkupCase{"HiddenCountTakesLineEnd", "ab\377H", {}},
        MarkupCase{"LoneMarkerByte", "ab\377", {{"ab\377", L, Def}}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(CellMarkup, CellDataAlignsLinesAndFontColours) {
    TCellData data;
    // One letter per line: 'R' for the first line, 'x' for the second, 'C' for the third; a fourth
    // line has no letter of its own.
    data.setLineAlignments("RxC");
    // The column is centred here, so any line the letters leave to the column comes out C.
    auto m = markupCell("\377ALa\rb\rc\rd", C, &data);
    ASSERT_EQ(m.lines.size(), 4u);
    EXPECT_EQ(m.lines[0].alignment, R); // the cell object overrides the marker
    EXPECT_EQ(m.lines[1].alignment, C); // 'x' keeps the column's alignment
    EXPECT_EQ(m.lines[2].alignment, C);
    EXPECT_EQ(m.lines[3].alignment, C);
    EXPECT_FALSE(m.cellFont);

    data.font = FontSpec{};
    // A font on the cell object sets cellFont, and the first line's marker colour then gives way
    // to LineColour::CellFont. The second line, ending in '!', is still red.
    m = markupCell("\377C\002a\rb!", L, &data);
    EXPECT_TRUE(m.cellFont);
    EXPECT_EQ(m.lines[0].colour, LineColour::CellFont);
    EXPECT_EQ(m.lines[1].colour, LineColour::Red);

    // A longer string is cut, so 300 letters leave exactly LineAlignmentsCapacity.
    data.setLineAlignments(std::string(300, 'R'));
    EXPECT_EQ(data.lineAlignments.size(), TCellData::LineAlignmentsCapacity);
}
