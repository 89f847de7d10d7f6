// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/ValueEntry.h"

#include "core/base/TextRoutines.h"

#include <algorithm>
#include <utility>

namespace zarn {

ParsedEntry parseEntry(std::string_view entry) {
    ParsedEntry p;
    // An entry starting with "AAA" is a literal: everything after the prefix is kept as it stands
    // and no codes are read, so "AAAok" gives value "ok".
    if (entry.substr(0, 3) == "AAA") {
        p.literal = true;
        p.value = std::string(entry.substr(3));
        return p;
    }
    p.quantity = text::digitsToInt(entry.substr(0, 3));
    // std::min keeps the start of the substring within the entry, so an entry shorter than three
    // characters gets an empty unit field instead of an out-of-range substr.
    p.unit = text::digitsToInt(entry.substr(std::min<size_t>(3, entry.size()), 3));
    const std::string_view rest = entry.size() > 6 ? entry.substr(6) : std::string_view{};
    if (std::none_of(rest.begin(), rest.end(),
                     [](char c) { return c == '!' || c == '>' || c == '<'; })) {
        p.value = rest; // most entries carry no marker
        return p;
    }
    bool greater = false;
    bool less = false;
    // Markers are taken out wherever they stand, so "5.0>!" gives value "5.0", sign '>' and failed
    // true.
    for (char c : rest) {
        greater |= c == '>';
        less |= c == '<';
        p.failed |= c == '!';
        if (c != '!' && c != '>' && c != '<')
            p.value += c;
    }
    p.sign = less ? '<' : greater ? '>' : 0;
    return p;
}

UnitScale unitScale(std::string_view unit) {
    static constexpr std::pair<std::string_view, double> prefixes[] = {
        {"p", 1e-12}, {"n", 1e-9}, {"\xC2\xB5", 1e-6}, {"\xCE\xBC", 1e-6}, {"\xB5", 1e-6},
        {"u", 1e-6},  {"m", 1e-3}, {"k", 1e3},         {"M", 1e6},         {"G", 1e9},
    };
    // The first listed prefix that matches wins, and the unit must be longer than it, so "mm" is m
    // × 0.001 while "m" alone keeps factor 1.
    for (const auto& [prefix, factor] : prefixes)
        if (unit.size() > prefix.size() && unit.starts_with(prefix))
            return {unit.substr(prefix.size()), factor};
    return {unit, 1.0};
}

} // namespace zarn
