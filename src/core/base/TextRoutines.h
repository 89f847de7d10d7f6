// SPDX-License-Identifier: GPL-3.0-or-later
// Small text routines shared by the whole program.
//
// Everything works on bytes (std::string), as the files and the instrument deliver them.
// Multi-value cells, names and identification strings separate their values with CR.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zarn::text {

inline constexpr char CR = '\r';

// Reads a number the way an electrician writes it: "12,5 V" gives 12.5, "<0.01" gives 0.01.
// Both "." and "," are decimal separators. Characters before the first digit or separator are
// skipped; the first other character after that ends the number. Returns nothing when the
// collected text is not a number ("1.234,5" collects two separators; "abc" collects nothing).
std::optional<double> tolerantNumber(std::string_view text);

// A text that is a number and nothing else: optional spaces around, an optional sign, digits
// with at most one decimal separator ("." or ","), at most 64 characters. "12,5" gives 12.5;
// "12,5 V", "1e3", "1.234,5" and "" are no number.
std::optional<double> strictNumber(std::string_view text);

// A number of a setting (ZARN.INI): strictNumber's forms, optionally with a power of ten
// ("1e-1", "15E-1", "1,5e0"). "e3", "1e" and "1e1.5" are no number.
std::optional<double> settingNumber(std::string_view text);

// Every "." and "," becomes the decimal separator ".".
std::string normaliseDecimalSeparator(std::string_view text);

// The two integer readers of the program.
//
// strictInt: a whole decimal number, as settings, page lines, checksums and options hold it:
// optional spaces around, an optional sign, then only digits, fitting a signed 32-bit integer.
// Anything else ("12a", "", "-", "1 2", "2147483648") is no number.
std::optional<int32_t> strictInt(std::string_view text);

// digits: keeps only the digits "0".."9" and reads them as a decimal number: "a1b2" gives 12,
// no digit gives 0. Nothing when the digits do not fit a signed 32-bit integer.
std::optional<int32_t> digits(std::string_view text);

// digits, with digits too long for 32 bits giving 0 too, so that an absurd number in a name or
// a file can never break numbering or indexing.
inline int32_t digitsToInt(std::string_view text) {
    return digits(text).value_or(0);
}

// Every occurrence of `from` replaced by `to`.
std::string replaceChar(std::string_view text, char from, char to);

// Every character of `set` removed from the text.
std::string removeChars(std::string_view set, std::string_view text);

struct SplitResult {
    std::string before;
    std::string after;
    bool found = false;
};

// Splits at the first `separator`; without one, `before` is the whole text.
SplitResult splitAt(std::string_view text, char separator);

// The n-th field (from 1) of the text split at `separator`; empty when there are fewer fields.
std::string field(std::string_view text, int n, char separator = CR);
// The same field as a view into `text`, for loops over many cells.
std::string_view fieldView(std::string_view text, int n, char separator = CR);

// The first N fields as views into `text`, as fieldView gives them (a missing one is empty), in
// one pass: for a loop that takes several fields of each of many cells.
template <size_t N>
std::array<std::string_view, N> fieldViews(std::string_view text, char separator = CR) {
    std::array<std::string_view, N> fields{};
    size_t n = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size() && n < N; ++i) {
        if (text[i] == separator) {
            fields[n++] = text.substr(start, i - start);
            start = i + 1;
        }
    }
    if (n < N)
        fields[n] = text.substr(start);
    return fields;
}

// Number of occurrences of `separator` plus one.
int countFields(std::string_view text, char separator = CR);

// Joins the parts with the separator between them.
template <typename Range>
std::string join(const Range& parts, char separator) {
    std::string out;
    bool first = true;
    for (const auto& p : parts) {
        if (!first)
            out += separator;
        out += p;
        first = false;
    }
    return out;
}

// Spaces and tabs removed at both ends.
constexpr std::string_view trim(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
        --last;
    return first == last ? std::string_view() : text.substr(first, last - first);
}

// The letter in ASCII lower case; every other byte (UTF-8 and code-page letters too) as it is.
constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The text with lowerAscii applied to every byte: the one key form of INI keys, language keys
// and the archive's searched texts.
std::string lowerAscii(std::string_view text);

// ASCII case-insensitive equality, as INI files and key names compare.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Decimal text of a number.
std::string toText(int64_t value);

// A language text with its places filled: %1 .. %9 become the arguments in one pass (an
// argument that holds "%2" stays as it is); a place without an argument stays as written.
std::string withArgs(std::string_view pattern, std::initializer_list<std::string_view> args);
std::string withArgs(std::string_view pattern, std::span<const std::string_view> args);

} // namespace zarn::text
