// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/TextRoutines.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace zarn::text;

// The two number readers side by side: the tolerant one finds a number in a text (margins),
// the strict one takes a number and nothing else (the comparison's values).
struct NumberCase {
    const char* text;
    // nullopt: the tolerant reader finds no number in the text.
    std::optional<double> tolerant;
    // nullopt: the strict reader refuses the text.
    std::optional<double> strict;
};

// Readable case names in test output.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class NumberReaders : public ::testing::TestWithParam<NumberCase> {};

// Both readers run on each text: whether a value was found must agree, and a value must be equal
// within a few units in the last place.
TEST_P(NumberReaders, ReadOrReportConversionError) {
    const auto& c = GetParam();
    for (const auto& [value, expected] : {std::pair{tolerantNumber(c.text), c.tolerant},
                                          std::pair{strictNumber(c.text), c.strict}}) {
        ASSERT_EQ(value.has_value(), expected.has_value()) << c.text;
        if (expected) {
            EXPECT_DOUBLE_EQ(*value, *expected) << c.text;
        }
    }
}

// At 64 characters, either reader still takes the text; one more leading zero makes both refuse
// it.
const std::string longest = std::string(63, '0') + "1"; // 64 characters
const std::string tooLong = "0" + longest;

// The tolerant reader takes the first number in the text, with a comma as decimal point: "12,5 V"
// gives 12.5. It skips a leading '<', '>' or '-', so "-0.25" gives 0.25, and it stops before an
// exponent, so "1e3" gives 1. The strict reader takes only a signed number with blanks around it.
// Both refuse "1.234,5", a lone sign or point, and "inf".
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberReaders,
    ::testing::Values(
        NumberCase{"12,5 V", 12.5, std::nullopt}, NumberCase{"<0.01", 0.01, std::nullopt},
        NumberCase{"> 999 MOhm", 999.0, std::nullopt},
        NumberCase{"1.234,5", std::nullopt, std::nullopt},
        NumberCase{"abc", std::nullopt, std::nullopt}, NumberCase{"", std::nullopt, std::nullopt},
        NumberCase{".", std::nullopt, std::nullopt}, NumberCase{"7", 7.0, 7.0},
        NumberCase{" 12,5 ", 12.5, 12.5}, NumberCase{"-0.25", 0.25, -0.25},
        NumberCase{"+7", 7.0, 7.0}, NumberCase{"1e3", 1.0, std::nullopt},
        NumberCase{"+", std::nullopt, std::nullopt}, NumberCase{"-", std::nullopt, std::nullopt},
        NumberCase{"inf", std::nullopt, std::nullopt}, NumberCase{longest.c_str(), 1.0, 1.0},
        NumberCase{tooLong.c_str(), std::nullopt, std::nullopt}));

// A setting's number: the strict reader's forms and a power of ten, nothing else.
TEST(SettingNumber, TakesThePowerOfTenAndNothingLoose) {
    // Accepted: comma or point as decimal separator, an exponent with e or E, an optional sign,
    // and blanks at the ends. Refused: a missing mantissa or exponent, a fractional or spaced
    // exponent, values beyond double range ("1e400"), hex, and a doubled exponent.
    const std::vector<std::pair<const char*, std::optional<double>>> cases = {
        {"0.1", 0.1},
        {"0,1", 0.1},
        {"1e-1", 0.1},
        {"15E-1", 1.5},
        {" 1,5e0 ", 1.5},
        {"+2.5E+1", 25.0},
        {"-1e2", -100.0},
        {"1.5", 1.5},
        {"e3", std::nullopt},
        {"1e", std::nullopt},
        {"1e1.5", std::nullopt},
        {"1 e1", std::nullopt},
        {"1e 1", std::nullopt},
        {"1e+", std::nullopt},
        {"1e99999", std::nullopt},
        {"1e400", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1e1e1", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [text, expected] : cases) {
        const auto value = settingNumber(text);
        ASSERT_EQ(value.has_value(), expected.has_value()) << text;
        if (expected) {
            // Exact comparison: "1e-1" must give the very double that the literal 0.1 is.
            EXPECT_EQ(*value, *expected) << text;
        }
    }
}

// The two integer readers side by side: the strict one (settings, checksums, page lines,
// options) and the digits-only one (numbers in names and most file lines).
struct IntegerCase {
    const char* text;
    // nullopt: strictInt refuses the text.
    std::optional<int32_t> strict;
    // nullopt: the digits exceed int32. Text with no digits at all gives 0, not nullopt.
    std::optional<int32_t> digitsOnly;
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class IntegerReaders : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerReaders, ReadTheText) {
    const auto& c = GetParam();
    EXPECT_EQ(strictInt(c.text), c.strict) << c.text;
    EXPECT_EQ(digits(c.text), c.digitsOnly) << c.text;
    // digitsToInt agrees with digits, giving 0 where digits gives nothing.
    EXPECT_EQ(digitsToInt(c.text), c.digitsOnly.value_or(0)) << c.text;
}

// strictInt takes blanks around and one sign over the full int32 range, leading zeros included.
// digits joins every digit in the text and drops everything else, signs too: "a1b2" gives 12 and
// "-5" gives 5. "-2147483648" gives nothing from digits, because its digits alone exceed
// INT32_MAX.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerReaders,
    ::testing::Values(IntegerCase{"28374623", 28374623, 28374623}, IntegerCase{"7", 7, 7},
                      IntegerCase{" 7 ", 7, 7}, IntegerCase{"\t+7", 7, 7}, IntegerCase{"-5", -5, 5},
                      IntegerCase{"+-5", std::nullopt, 5},
                      IntegerCase{"2147483647", 2147483647, 2147483647},
                      IntegerCase{"-2147483648", INT32_MIN, std::nullopt},
                      IntegerCase{"2147483648", std::nullopt, std::nullopt},
                      IntegerCase{"99999999999999999999999", std::nullopt, std::nullopt},
                      IntegerCase{"0000000000000000000007", 7, 7},
                      IntegerCase{"a1b2", std::nullopt, 12}, IntegerCase{"12a", std::nullopt, 12},
                      IntegerCase{"1 2", std::nullopt, 12}, IntegerCase{"OBJECTX", std::nullopt, 0},
                      IntegerCase{"", std::nullopt, 0}, IntegerCase{"-", std::nullopt, 0},
                      IntegerCase{" ", std::nullopt, 0}));

TEST(Fields, SplitCountReplaceRemove) {
    // Fields are counted from 1 and separated by '\r' unless another character is given. A number
    // past the last field, or 0, gives an empty text.
    EXPECT_EQ(field("1\r2\r3", 2), "2");
    EXPECT_EQ(field("1\r2\r3", 3), "3");
    EXPECT_EQ(field("1\r2\r3", 4), "");
    EXPECT_EQ(field("", 1), "");
    EXPECT_EQ(field("a;;c", 2, ';'), "");
    EXPECT_EQ(field("a;;c", 0, ';'), "");
    EXPECT_EQ(countFields("a\rb"), 2);
    // An empty text still counts as one field.
    EXPECT_EQ(countFields(""), 1);
    // splitAt cuts at the first separator only; the rest, later separators included, goes to
    // after.
    auto s = splitAt("key=value=x", '=');
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.before, "key");
    EXPECT_EQ(s.after, "value=x");
    s = splitAt("novalue", '=');
    EXPECT_FALSE(s.found);
    // Without a separator, the whole text is in before.
    EXPECT_EQ(s.before, "novalue");
    EXPECT_EQ(replaceChar("a_b_c", '_', ' '), "a b c");
    // The first argument is the set of characters to remove.
    EXPECT_EQ(removeChars(" \r", "a b\rc"), "abc");
}

// fieldViews gives each of the first fields as fieldView gives it alone.
TEST(Fields, FieldViewsAgreeWithFieldView) {
    for (const std::string_view text :
         {"", "a", "001\r002\r015\r6,13", "a\r\rc", "1\r2\r3\r4\r5", "\r", "x\r"}) {
        // Four fields are asked of texts with fewer and with more; missing fields must be empty,
        // as fieldView gives them.
        const auto fields = fieldViews<4>(text);
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(fields[static_cast<size_t>(n - 1)], fieldView(text, n)) << n << ": " << text;
    }
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((fieldViews<2>("6,13", ',')), (std::array<std::string_view, 2>{"6", "13"}));
}

// A language text's places are filled in one pass: an argument that holds a place stays as it
// is, and a place without an argument stays as written.
TEST(Fields, WithArgsFillsThePlacesOnce) {
    struct {
        const char* pattern;
        std::vector<std::string_view> args;
        const char* expected;
    } cases[] = {
        {"%1: %2 is above %3", {"Circuit L1", "1.5", "1.44"}, "Circuit L1: 1.5 is above 1.44"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"%1", {"%2"}, "%2"},
        {"%1 and %3", {"x"}, "x and %3"},
        {"100% of %1", {"it"}, "100% of it"},
        {"ends with %", {}, "ends with %"},
        {"%0 and %%1", {"y"}, "%0 and %y"},
        {"", {"z"}, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        // withArgs takes its arguments as a braced list, so each count is spelled out; no case has
        // more than three.
        switch (c.args.size()) {
        case 0:
            out = withArgs(c.pattern, {});
            break;
        case 1:
            out = withArgs(c.pattern, {c.args[0]});
            break;
        case 2:
            out = withArgs(c.pattern, {c.args[0], c.args[1]});
            break;
        default:
            out = withArgs(c.pattern, {c.args[0], c.args[1], c.args[2]});
            break;
        }
        EXPECT_EQ(out, c.expected) << c.pattern;
    }
}

// Spaces and tabs go from both ends, nothing else does: line ends and other blanks are a
// cell's own.
TEST(Fields, TrimTakesSpacesAndTabsAtTheEnds) {
    // '\r', '\n' and the two-byte blank before x stay, even at the ends.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},           {" \t ", ""},     {"a", "a"},
        {"  a b\t", "a b"}, {"\ta\t\t", "a"}, {"\ra\n", "\ra\n"},
        {" \r ", "\r"},     {"a  ", "a"},     {"\xC2\xA0x", "\xC2\xA0x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(trim(in), out) << '"' << in << '"';
    // trim can be evaluated at compile time.
    static_assert(trim("  x ") == "x");
}
