// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/ProtocolMapping.h"

#include "core/base/TextRoutines.h"

namespace zarn {

namespace {

constexpr PageKind Block = PageKind::BlockMeasurement;
constexpr PageKind Rod = PageKind::LightningRodMeasurement;
constexpr int R = col::RValues;
constexpr int M = col::MValues;
constexpr int P = col::PValues;

// Function and quantity codes as docs/namef.md lists them.
constexpr ColumnSource Sources[] = {
    // The schedule of test results.
    {Block, 0, schedule::Riso, {3, 0, 0}, R, 4, Worst::Lowest},         // insulation: Riso
    {Block, 0, schedule::RLow, {1, 2, 0}, R, 1, Worst::Highest},        // continuity: R
    {Block, 0, schedule::Zloop, {5, 6, 0}, R, 6, Worst::Highest},       // loop impedance: Z
    {Block, 0, schedule::Ipsc, {4, 0, 0}, R, 7, Worst::Lowest},         // line impedance: Ipsc
    {Block, 0, schedule::Ipsc, {5, 6, 0}, R, 8, Worst::Lowest},         // loop impedance: Ipfc
    {Block, 0, schedule::RcdCurrent, {7, 8, 9}, P, 13, Worst::Highest}, // RCD tests: IΔ (set)
    {Block, 0, schedule::RcdTime, {8, 0, 0}, R, 12, Worst::Highest},    // RCD trip time: t
    {Block, 0, schedule::RcdTime, {10, 0, 0}, R, 16, Worst::Highest},   // RCD auto: t IΔN
    // The RCD table.
    {Block, 1, rcdtable::RcdCurrent, {7, 8, 9}, P, 13, Worst::Highest},
    {Block, 1, rcdtable::RcdTime, {8, 0, 0}, R, 12, Worst::Highest},
    {Block, 1, rcdtable::RcdTime, {10, 0, 0}, R, 16, Worst::Highest},
    {Block, 1, rcdtable::Uc, {7, 0, 0}, R, 10, Worst::Highest}, // contact voltage: Uc
    {Block, 1, rcdtable::Uc, {8, 10, 0}, M, 10, Worst::Highest},
    // Lightning-rod measurement pages.
    {Rod, 0, rodtable::Rjoint, {1, 2, 0}, R, 1, Worst::Highest}, // continuity: R
    {Rod, 0, rodtable::Re, {11, 12, 0}, R, 19, Worst::Highest},  // earth resistance: Re
};

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && text::lowerAscii(a) == text::lowerAscii(b);
}

} // namespace

std::span<const ColumnSource> columnSources() {
    return Sources;
}

std::optional<Worst> worstOf(PageKind page, int table, int column) {
    for (const ColumnSource& s : Sources)
        if (s.page == page && s.table == table && s.column == column)
            return s.worst;
    return std::nullopt;
}

bool isOverRange(std::string_view value) {
    const std::string v = text::lowerAscii(text::trim(value));
    return v == "over" || v == "ol";
}

bool isFailText(std::string_view value) {
    return text::lowerAscii(text::trim(value)) == "fail";
}

bool isMeasuredColumn(PageKind page, int table, int column) {
    return worstOf(page, table, column).has_value();
}

bool isRcdFunction(int function) {
    return function >= 7 && function <= 10;
}

std::string_view rcdTypeIn(std::string_view text) {
    std::string_view rest = text::trim(text);
    if (rest.size() > 4 && equalsNoCase(rest.substr(0, 4), "type")) {
        rest = rest.substr(4);
        if (!rest.empty() && rest.front() == ':')
            rest = rest.substr(1);
        rest = text::trim(rest);
    }
    std::string_view kind = rest;
    if (kind.size() > 1 && (kind.back() == 'S' || kind.back() == 'G'))
        kind.remove_suffix(1);
    for (std::string_view t : {"AC", "A", "F", "B", "B+", "EV"})
        if (kind == t)
            return rest;
    return {};
}

bool isDelayedRcdType(std::string_view type) {
    // Words of letters (and "+"): S or G alone, or after a type (AS, ACS, B+G).
    const std::string t = text::lowerAscii(type);
    for (size_t i = 0; i < t.size();) {
        size_t end = i;
        while (end < t.size() && ((t[end] >= 'a' && t[end] <= 'z') || t[end] == '+'))
            ++end;
        if (end == i) {
            ++i;
            continue;
        }
        const std::string_view word = std::string_view(t).substr(i, end - i);
        // The word for a delayed RCD in the languages the program speaks: "selective",
        // "selektiv", "selektivna" and their forms.
        if (word.starts_with("selectiv") || word.starts_with("selektiv"))
            return true;
        if (word.back() == 's' || word.back() == 'g') {
            const std::string_view kind = word.substr(0, word.size() - 1);
            for (std::string_view k : {"", "ac", "a", "f", "b", "b+", "ev"})
                if (kind == k)
                    return true;
        }
        i = end;
    }
    return false;
}

} // namespace zarn
