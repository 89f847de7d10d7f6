// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/PrintMargins.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace zarn;

// A typed margin in centimetres, with the expected millimetres, or nullopt when the text must be
// refused.
struct MarginCase {
    const char* text;
    std::optional<double> mm;
};

// Lets gtest show the typed text when a case fails.
void PrintTo(const MarginCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class MarginText : public ::testing::TestWithParam<MarginCase> {};

// Margins are typed in centimetres and returned in millimetres, so "2.5" gives 25. A comma and a
// point both work as the decimal mark, and surrounding spaces and a trailing "cm" are accepted.
// "1e3" reads as 1 cm, so an exponent is not taken. Empty text, a bare "cm", mixed marks and an
// over-long number are refused.
TEST_P(MarginText, ReadsCentimetresAsMillimetres) {
    const auto& c = GetParam();
    MarginTexts texts;
    texts.setText(MarginSide::Top, c.text);
    if (!c.mm) {
        try {
            marginsInMillimetres(texts);
            FAIL() << "no error for " << c.text;
        } catch (const EMarginError& e) {
            // The error names the side whose text failed and mentions that side in its message.
            EXPECT_EQ(e.side(), MarginSide::Top);
            EXPECT_NE(std::string(e.what()).find("top margin"), std::string::npos) << e.what();
        }
        return;
    }
    EXPECT_DOUBLE_EQ(marginsInMillimetres(texts).top, *c.mm);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarginText,
    ::testing::Values(MarginCase{"2.5", 25.0}, MarginCase{"2,5", 25.0}, MarginCase{"2.54", 25.4},
                      MarginCase{" 1,5 cm", 15.0}, MarginCase{"0", 0.0},
                      MarginCase{"", std::nullopt}, MarginCase{"cm", std::nullopt},
                      MarginCase{"1,2.3", std::nullopt}, MarginCase{"1e3", 10.0},
                      MarginCase{"9999999999999999999999999999999999999999999999999999999999999"
                                 "9999999999999999999999999999999999999999999999999999999999999"
                                 "9999999999999999999999999999999999999999999999999999999999999"
                                 "9999999999999999999999999999999999999999999999999999999999999"
                                 "9999999999999999999999999999999999999999999999999999999999999"
                                 "9999999",
                                 std::nullopt}));

TEST(MarginTexts, DefaultsAndRoundTripThroughSettings) {
    const auto dir = std::filesystem::temp_directory_path() / "zarn-margins-test";
    std::filesystem::create_directories(dir);
    const PrivateProfile settings((dir / "ZARN.INI").string());
    // Deleting any earlier file makes the first load see no settings and return the defaults.
    std::filesystem::remove(settings.path());

    const MarginTexts defaults = MarginTexts::load(settings);
    // The default left margin is 25.4 mm, that is 2.54 cm.
    EXPECT_DOUBLE_EQ(marginsInMillimetres(defaults).left, 25.4);

    MarginTexts typed;
    typed.setText(MarginSide::Left, "1,5");
    typed.setText(MarginSide::Bottom, "3.0");
    // Saving and loading keep the texts as typed, not converted numbers.
    typed.save(settings);
    EXPECT_EQ(MarginTexts::load(settings), typed); // the decimal comma stays as typed
    std::filesystem::remove_all(dir);
}

// From and to texts, the page count, and the expected range, or nullopt for a refusal.
struct RangeCase {
    const char* from;
    const char* to;
    int pages;
    std::optional<PageRange> range;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << '"' << c.from << "\"-\"" << c.to << "\" of " << c.pages;
}

class SelectPages : public ::testing::TestWithParam<RangeCase> {};

// The digits inside each text are read, so "p.2" and "4x" give 2 and 4, and "-3" gives 3. If from
// is past to, only page to is kept: 3 to 2 gives 2..2. Empty text, page 0, a page past the count
// and an over-long number are refused.
TEST_P(SelectPages, DigitsRule) {
    const auto& c = GetParam();
    EXPECT_EQ(selectedPageRange(c.from, c.to, c.pages), c.range);
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectPages,
                         ::testing::Values(RangeCase{"1", "5", 5, PageRange{1, 5}},
                                           RangeCase{"3", "2", 5, PageRange{2, 2}}, // page 2 only
                                           RangeCase{"", "2", 5, std::nullopt},
                                           RangeCase{"0", "2", 5, std::nullopt},
                                           RangeCase{"1", "6", 5, std::nullopt},
                                           RangeCase{"2", "", 5, std::nullopt},
                                           RangeCase{"p.2", "4x", 5, PageRange{2, 4}},
                                           RangeCase{"1", "99999999999999", 5, std::nullopt},
                                           RangeCase{"-3", "3", 5, PageRange{3, 3}}));

// The paper is measured in device pixels (A4 at 72 dpi is 595 by 842): the refusal names
// its size as the paper is sold, to the millimetre, not 20.99 cm.
TEST(PrintableArea, RefusalNamesThePaperToTheMillimetre) {
    // 72 points make an inch of 25.4 mm, so A4 at 595 by 842 is about 209.9 by 297.0 mm.
    constexpr double MmPerPoint = 25.4 / 72;
    const PaperMm a4{595 * MmPerPoint, 842 * MmPerPoint, 0, 0};
    try {
        // The refusal is expected to name the left margin and round the width to 21 cm.
        requirePrintableArea({100, 100, 25, 25}, a4);
        FAIL() << "10 cm each side leave no room on A4";
    } catch (const EMarginError& e) {
        EXPECT_NE(std::string(e.what()).find("the paper's 21 cm width"), std::string::npos)
            << e.what();
        EXPECT_EQ(e.side(), MarginSide::Left);
    }
    try {
        // 140 mm at top and bottom leave 17 mm of the 297 mm height, which is refused with the
        // height given as 29.7 cm.
        requirePrintableArea({25, 25, 140, 140}, a4);
        FAIL() << "14 cm at top and bottom leave no room on A4";
    } catch (const EMarginError& e) {
        EXPECT_NE(std::string(e.what()).find("the paper's 29.7 cm height"), std::string::npos)
            << e.what();
    }
}
