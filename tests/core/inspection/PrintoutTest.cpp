// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/IniFile.h"
#include "core/inspection/PrintoutComments.h"
#include "core/inspection/PrintoutHeading.h"
#include "core/inspection/ProtocolPages.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace zarn;

namespace {

// Each test gets its own ZARN.INI in a temporary directory. writeIni replaces the whole file in
// binary mode, so the "\r\n" line ends reach the reader unchanged.
class SettingsFile : public ::testing::Test {
protected:
    void writeIni(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

    test::TempDir dir_{"zarn-printout"};
    const std::string path_ = dir_.file("ZARN.INI");
};

} // namespace

struct SwitchCase {
    const char* stored;
    const char* effective;
    bool comments, autotest, pages;
};

class Switches : public ::testing::TestWithParam<SwitchCase> {};

// Positions 0, 1 and 2 give comments, autotest comments and page numbers, and any character but
// '0' turns its switch on. A text shorter than three characters becomes "101": "00" gives comments
// and numbering but no autotest. "0x1 " is kept whole, and 'x' counts as on.
TEST_P(Switches, ShortTextBecomes101AndOnlyZeroIsOff) {
    PrintoutComments c;
    c.setSwitches(GetParam().stored);
    EXPECT_EQ(c.switches(), GetParam().effective);
    EXPECT_EQ(c.printComments(), GetParam().comments);
    EXPECT_EQ(c.printAutotestComments(), GetParam().autotest);
    EXPECT_EQ(c.numberPages(), GetParam().pages);
}

INSTANTIATE_TEST_SUITE_P(Printout, Switches,
                         ::testing::Values(SwitchCase{"", "101", true, false, true},
                                           SwitchCase{"1", "101", true, false, true},
                                           SwitchCase{"00", "101", true, false, true},
                                           SwitchCase{"000", "000", false, false, false},
                                           SwitchCase{"0x1 ", "0x1 ", false, true, true},
                                           SwitchCase{"110", "110", true, true, false}));

// Only comm3 and scomm5 are stored, so the switches fall back to "101". Lines outside 1..200, such
// as 0 and 201, read as empty.
TEST_F(SettingsFile, CommentsDefaultAndWriteAllKeys) {
    writeIni("[COMMENTS]\r\ncomm3=third\r\nscomm5=five\r\n");
    PrivateProfile settings(path_);
    PrintoutComments c;
    c.load(settings);
    EXPECT_EQ(c.storedSwitches(), "101"); // no "checks" key
    EXPECT_EQ(c.line(3), "third");
    EXPECT_EQ(c.autotestLine(5), "five");
    EXPECT_EQ(c.line(0), "");
    EXPECT_EQ(c.line(201), "");

    // After clearLines, save writes every key from comm1 to comm200, the empty ones too, and
    // scomm5 is left empty.
    c.clearLines();
    c.setLine(200, "last");
    c.setSwitches("011");
    c.save(settings);
    const auto doc = IniDocument::load(path_);
    ASSERT_TRUE(doc);
    const auto keys = doc->keys("COMMENTS");
    for (int n = 1; n <= 200; ++n) {
        const auto key = "comm" + std::to_string(n);
        ASSERT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
        EXPECT_EQ(doc->read("COMMENTS", key, "?"), n == 200 ? "last" : "") << key;
    }
    EXPECT_EQ(doc->read("COMMENTS", "scomm5", "?"), "");
    EXPECT_EQ(doc->read("COMMENTS", "checks"), "011");

    // Loading what was saved must give an equal object: lines and switches alike.
    PrintoutComments back;
    back.load(settings);
    EXPECT_EQ(back, c);
}

// The cases show the mode taking 1 from any text holding a '1', such as "a1b". Text without a
// digit, empty text, or a number too long to read gives 0. The Logo text stays empty because only
// LogoText is stored.
TEST_F(SettingsFile, HeadingKeysAndLogoModeFromDigits) {
    PrivateProfile settings(path_);
    struct {
        const char* stored;
        int mode;
    } modes[] = {{"1", 1}, {"x", 0}, {"", 0}, {"a1b", 1}, {"99999999999", 0}};
    for (const auto& m : modes) {
        writeIni(std::string("[OPERATOR]\r\nOP1=Ann\r\nLogoText=") + m.stored +
                 "\r\nFOOTER3=f3\r\n[SITE]\r\nsite2=Hall\r\n");
        PrintoutHeading h;
        h.load(settings);
        EXPECT_EQ(h.logoMode(), m.mode) << m.stored;
        EXPECT_EQ(h.text(PrintoutHeading::Op1), "Ann");
        EXPECT_EQ(h.text(PrintoutHeading::Footer3), "f3");
        EXPECT_EQ(h.text(PrintoutHeading::Site2), "Hall");
        EXPECT_EQ(h.text(PrintoutHeading::Logo), "");
    }

    // Each text gets "t" and its index, so the saved file shows which key holds which index: index
    // 8 goes to SITE site3 and index 9 to OPERATOR Logo.
    PrintoutHeading h;
    for (int i = 0; i < PrintoutHeading::TextCount; ++i)
        h.setText(static_cast<PrintoutHeading::Text>(i), "t" + std::to_string(i));
    h.setLogoMode(1);
    h.save(settings);
    const auto doc = IniDocument::load(path_);
    EXPECT_EQ(doc->read("SITE", "site3"), "t8");
    EXPECT_EQ(doc->read("OPERATOR", "Logo"), "t9");
    EXPECT_EQ(doc->read("OPERATOR", "LogoText"), "1");
    PrintoutHeading back;
    back.load(settings);
    EXPECT_EQ(back, h);
}

// Boxes are numbered from 1 by position in the text. A block page has 29 boxes and a TStrelaPage
// 24, and an empty text clears them all.
TEST(FormPage, CheckLineSetsBoxesByPosition) {
    TBlokPage page({});
    page.setChecksFromText("1x01");
    EXPECT_TRUE(page.check(1));
    EXPECT_FALSE(page.check(2)); // anything but "1" clears
    EXPECT_TRUE(page.check(4));
    EXPECT_FALSE(page.check(29)); // past the text's end
    EXPECT_FALSE(page.check(30));
    page.setCheck(29, true);
    // After box 29 is set, the text is "1001", then 24 zeros, then "1": all 29 boxes.
    EXPECT_EQ(page.checksText(), "10010000000000000000000000001");
    page.setChecksFromText("");
    EXPECT_EQ(page.checksText(), std::string(29, '0'));
    EXPECT_EQ(TStrelaPage({}).checksText().size(), 24u);
}
