// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/TextRoutines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zarn::text {

std::string normaliseDecimalSeparator(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == ',')
            c = '.';
    }
    return out;
}

std::optional<double> tolerantNumber(std::string_view text) {
    const std::string normal = normaliseDecimalSeparator(text);
    std::string collected;
    // Bytes before the first digit or separator are skipped; after that, the first other byte ends
    // the number. "<0.01 V" collects "0.01", and "1.234,5" collects "1.234.5", which strictNumber
    // rejects.
    for (char c : normal) {
        const bool digit = c >= '0' && c <= '9';
        if (digit || c == '.') {
            collected += c;
        } else if (!collected.empty()) {
            break;
        }
    }
    return strictNumber(collected);
}

std::optional<double> strictNumber(std::string_view textIn) {
    const std::string_view t = trim(textIn);
    // The 64-byte limit matches the stack buffer below; it is tested after trimming, so
    // surrounding spaces do not count.
    if (t.empty() || t.size() > 64)
        return std::nullopt;
    // On the stack: a value cell's number is read for every result.
    char normal[64];
    std::replace_copy(t.begin(), t.end(), normal, ',', '.');
    const char* first = normal;
    const char* last = first + t.size();
    // from_chars accepts a leading '-' but not '+', so the '+' is stepped over here.
    if (*first == '+')
        ++first;
    // At least one digit is required, so ".", "-" and texts such as "inf" or "nan" are never
    // accepted.
    if (first == last || std::none_of(first, last, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    double value = 0;
    // The fixed format reads no exponent, and ptr must reach the end: in "1e3" parsing stops at
    // 'e', and in "12,5 V" at the space, so both give nothing.
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> settingNumber(std::string_view textIn) {
    const std::string_view t = trim(textIn);
    // Example "15E-1": e is 2, the mantissa "15" reads as 15, and the power "-1" has the digits
    // "1". The text "15e-1" is then read in one pass, giving 1.5.
    const size_t e = t.find_first_of("eE");
    if (e == std::string_view::npos)
        return strictNumber(t);
    const auto mantissa = strictNumber(t.substr(0, e));
    const std::string_view power = t.substr(e + 1);
    // The power's digits only, with an optional sign: strictInt would allow spaces.
    const std::string_view digits =
        !power.empty() && (power[0] == '+' || power[0] == '-') ? power.substr(1) : power;
    // Comparing the mantissa with its trimmed form rejects a space before the 'e' ("15 E1"). Empty
    // digits reject "1e", and at most four digits keep the exponent well inside strictInt's range.
    if (!mantissa || t.substr(0, e) != trim(t.substr(0, e)) || digits.empty() ||
        digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto exponent = strictInt(power);
    if (!exponent)
        return std::nullopt;
    // Read as one number, so that 15E-1 is the double nearest 1.5.
    std::string normal = normaliseDecimalSeparator(t.substr(0, e));
    // normal is not empty here, because the mantissa was read. The '+' is removed because
    // from_chars refuses it.
    if (normal.front() == '+')
        normal.erase(0, 1);
    // The exponent is written again in canonical form: "1,5e+0" becomes "1.5e0".
    normal += 'e' + std::to_string(*exponent);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value,
                                           std::chars_format::scientific);
    // An exponent too large for a double makes from_chars fail with out of range; isfinite guards
    // the result as well.
    if (ec != std::errc() || ptr != normal.data() + normal.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int32_t> strictInt(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // The sign has already been removed, so "- 5" fails here on the space and "-" fails as empty.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // The limit is 2147483648, so "-2147483648" fits. Stopping once the value passes the limit
    // keeps the int64 from overflowing, however many digits follow.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // A positive 2147483648 passed the magnitude check and is refused here.
    if (value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<int32_t> digits(std::string_view text) {
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            continue;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the int64 cannot overflow; "a1b2" gives 12, and text with
        // no digit gives 0.
        if (value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::string replaceChar(std::string_view text, char from, char to) {
    std::string out(text);
    for (char& c : out) {
        if (c == from)
            c = to;
    }
    return out;
}

std::string removeChars(std::string_view set, std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (set.find(c) == std::string_view::npos)
            out += c;
    }
    return out;
}

SplitResult splitAt(std::string_view text, char separator) {
    const auto pos = text.find(separator);
    // found tells "a" (no separator) apart from "a=" (separator, empty after); the separator
    // belongs to neither part.
    if (pos == std::string_view::npos)
        return {std::string(text), {}, false};
    return {std::string(text.substr(0, pos)), std::string(text.substr(pos + 1)), true};
}

std::string field(std::string_view text, int n, char separator) {
    return std::string(fieldView(text, n, separator));
}

std::string_view fieldView(std::string_view text, int n, char separator) {
    // Example "a\rb\rc" with n 2: start moves to 2 and end is 3, giving "b". n 4 runs out of
    // separators and gives empty, as does any n below 1.
    if (n < 1)
        return {};
    size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const auto pos = text.find(separator, start);
        if (pos == std::string_view::npos)
            return {};
        start = pos + 1;
    }
    const auto end = text.find(separator, start);
    return text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
}

int countFields(std::string_view text, char separator) {
    // Empty text counts as one field, matching fieldView(text, 1), which gives "".
    int count = 1;
    for (char c : text) {
        if (c == separator)
            ++count;
    }
    return count;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because comparison is byte by byte, with no case folding that
    // changes length.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string toText(int64_t value) {
    return std::to_string(value);
}

std::string withArgs(std::string_view pattern, std::initializer_list<std::string_view> args) {
    return withArgs(pattern, std::span<const std::string_view>(args.begin(), args.size()));
}

std::string withArgs(std::string_view pattern, std::span<const std::string_view> args) {
    std::string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Only %1..%9 count, so "%0" stays as written and "%10" is argument 1 followed by "0".
        // Arguments are appended without being scanned again.
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
            // A place without an argument falls through: '%' is copied here and its digit on the
            // next pass.
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace zarn::text
