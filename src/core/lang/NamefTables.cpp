// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lang/NamefTables.h"

#include "core/base/TextRoutines.h"
#include "core/lang/TextCapacity.h"

namespace zarn {

namespace {

// Out-of-range indexes, negative ones included, get a reference to one function-local static empty
// string, which stays valid for the program's lifetime, so lookups never fail.
const std::string& at(const std::vector<std::string>& table, int index) {
    static const std::string empty;
    if (index < 0 || static_cast<size_t>(index) >= table.size())
        return empty;
    return table[static_cast<size_t>(index)];
}

} // namespace

// Entries are emptied but the tables keep their fixed sizes, so every index below the count stays
// addressable after clearing.
void NamefTables::clear() {
    for (auto* table : {&units_, &functions_, &quantities_, &texts_}) {
        for (auto& entry : *table)
            entry.clear();
    }
}

void NamefTables::load(const std::vector<std::string>& entries) {
    clear();
    struct Kind {
        std::string_view prefix;
        std::vector<std::string>* table;
        size_t length;
    };
    // Each line goes to the first kind whose prefix starts its key; a line matching no prefix is
    // skipped.
    const Kind kinds[] = {{"enota", &units_, UnitLength},
                          {"funkcija", &functions_, FunctionLength},
                          {"velicina", &quantities_, QuantityLength},
                          {"text", &texts_, TextLength}};
    for (const auto& line : entries) {
        const auto split = text::splitAt(line, '=');
        for (const auto& kind : kinds) {
            if (split.before.compare(0, kind.prefix.size(), kind.prefix) != 0)
                continue;
            // The cast turns any negative result into a huge value, so it fails the size check
            // like an index past the end; "funkcija007=Voltage" stores "Voltage" at functions_[7],
            // cut to 35 characters.
            const int index = text::digitsToInt(split.before.substr(kind.prefix.size()));
            if (static_cast<size_t>(index) < kind.table->size()) {
                std::string value = split.after;
                // Only free texts get underscores back as spaces, so "text012=Low_voltage" stores
                // "Low voltage".
                if (kind.table == &texts_)
                    value = text::replaceChar(value, '_', ' ');
                (*kind.table)[static_cast<size_t>(index)] = cutToCapacity(value, kind.length);
            }
            // A matched prefix ends the search even when its index was dropped.
            break;
        }
    }
}

const std::string& NamefTables::unit(int index) const {
    return at(units_, index);
}
const std::string& NamefTables::function(int index) const {
    return at(functions_, index);
}
const std::string& NamefTables::quantity(int index) const {
    return at(quantities_, index);
}
const std::string& NamefTables::text(int index) const {
    return at(texts_, index);
}

// "Insulation$resistance" with "\n" gives "Insulation\nresistance", while "Insula-$tion" keeps the
// hyphen and drops the "$", giving "Insula-tion"; a "$" at the start becomes a break.
std::string functionNameLines(std::string_view name, std::string_view lineBreak) {
    std::string lines;
    lines.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '$')
            lines += name[i];
        else if (i == 0 || name[i - 1] != '-')
            lines += lineBreak;
    }
    return lines;
}

} // namespace zarn
