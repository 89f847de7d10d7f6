// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/Identification.h"

#include "sim/InstrumentSimulator.h"

#include <gtest/gtest.h>
#include <optional>

using namespace zarn;
using namespace std::string_literals;

namespace {

// The family comes from the low byte of the two-byte type code, so 272 gives 16. Codes 116 and 199
// map to 16 and 99, while 99 and 200 are kept. A payload shorter than two bytes gives no family.
TEST(Identification, TypeCodeGivesTheFamily) {
    const struct {
        std::string payload;
        std::optional<int> family;
    } cases[] = {
        {"\x10\x00"s, 16},       {"\x74\x00"s, 16},  // 116 counts as 16
        {"\x04\x00"s, 4},        {"\xC7\x00"s, 99},  // 199
        {"\x63\x00"s, 99},       {"\xC8\x00"s, 200}, // 99 and 200 stay
        {"\x10\x01"s, 16},                           // 272: the low byte
        {"\x74"s, std::nullopt}, {""s, std::nullopt},
    };
    // The payload size is printed so a failure points to its row.
    for (const auto& c : cases)
        EXPECT_EQ(decodeIdentification(c.payload).familyCode, c.family) << int(c.payload.size());
}

// After the type code, the strings are NUL-terminated. '\n' is removed and '\r' kept. Two adjacent
// NULs give an empty string, and the last string runs to the payload end. Slots with no data stay
// empty.
TEST(Identification, StringsDropLineFeedsAndStopAtThePayloadEnd) {
    auto id = decodeIdentification("\x10\x00"
                                   "A\nB\0\0C\r\nD\0unterminated"s);
    EXPECT_EQ(id.strings[0], "AB");
    EXPECT_EQ(id.strings[1], "");
    EXPECT_EQ(id.strings[2], "C\rD");
    EXPECT_EQ(id.strings[3], "unterminated");
    for (size_t i = 4; i < 10; ++i)
        EXPECT_EQ(id.strings[i], "");
    // More than ten strings: the rest is not read.
    std::vector<std::string> many(12, "x");
    many[10] = "eleven";
    id = decodeIdentification(identificationPayload(16, many));
    EXPECT_EQ(id.strings[9], "x");
}

TEST(Identification, FixedTextsAndTheHeaderRow) {
    std::vector<std::string> s = {"name",     "code",
                                  "line3",    "SN42",
                                  "firm\x01", "user\r\x7F\x80\x1F",
                                  "line7",    std::string(60, '8'),
                                  "line9",    "line10"};
    // Type code 116 puts the payload in family 16, so applyFixedTexts replaces slots 0, 1 and 4
    // and cuts slot 7 from 60 to 50 characters.
    auto id = decodeIdentification(identificationPayload(116, s));
    applyFixedTexts(id);
    EXPECT_EQ(id.strings[0], "KAVOX 5");
    EXPECT_EQ(id.strings[1], "K204B");
    EXPECT_EQ(id.strings[4], "Fanrik Osterlamp");
    EXPECT_EQ(id.strings[7], std::string(50, '8'));

    // The instrument field joins slots 0–3 and 6–9 with '\r', leaving out firm and user. In the
    // user field, '\r' and 0x7F are kept, and bytes 0x80 and 0x1F become spaces.
    const auto row = identificationRowOf(id);
    EXPECT_EQ(row.instrument,
              "KAVOX 5\rK204B\rline3\rSN42\rline7\r" + std::string(50, '8') + "\rline9\rline10");
    EXPECT_EQ(row.firm, "Fanrik Osterlamp");
    EXPECT_EQ(row.user, "user\r\x7F  ");

    // The serial comes from slot 3 and is removed from the instrument lines. The user text is
    // split at '\r'.
    const auto fresh = instrumentDataOf(id);
    EXPECT_EQ(fresh.instrumentLines,
              (std::vector<std::string>{"KAVOX 5", "K204B", "line3", "line7", std::string(50, '8'),
                                        "line9", "line10"}));
    EXPECT_EQ(fresh.serialNumber, "SN42");
    EXPECT_EQ(fresh.firmLines, std::vector<std::string>{"Fanrik Osterlamp"});
    EXPECT_EQ(fresh.userLines, (std::vector<std::string>{"user", "\x7F  "}));

    // When rebuilt from the row, the serial is again the fourth line, and only four instrument
    // lines remain.
    const auto shown = instrumentDataOf(row);
    EXPECT_EQ(shown.instrumentLines,
              (std::vector<std::string>{"KAVOX 5", "K204B", "line3", "line7"}));
    EXPECT_EQ(shown.serialNumber, "SN42");
    EXPECT_EQ(shown.userLines, fresh.userLines);
}

} // namespace
