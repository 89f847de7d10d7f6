// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/Identification.h"

#include "core/app/ResultsTable.h"
#include "core/base/TextRoutines.h"

#include <cstdint>

namespace zarn {

namespace {

// Splits at each CR, dropping it. Empty text gives no lines, "a\rb" gives {"a", "b"}, and a
// trailing CR yields a last empty line, so "a\r" gives {"a", ""}.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    size_t start = 0;
    while (true) {
        const size_t cr = text.find(text::CR, start);
        if (cr == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, cr - start));
        start = cr + 1;
    }
}

} // namespace

Identification decodeIdentification(std::string_view payload) {
    Identification id;
    if (payload.size() >= 2) {
        // The type code is little-endian in the first two bytes. For example, 0x6B 0x00 is 107,
        // reduced to 7; 0x03 0x02 is 515, whose low byte gives 3.
        int type = static_cast<uint8_t>(payload[0]) + 256 * static_cast<uint8_t>(payload[1]);
        if (type >= 100 && type <= 199)
            type -= 100;
        id.familyCode = type & 0xFF;
    }
    size_t p = 2;
    // Strings follow the type code, each ended by a zero byte and filled in order. Line feeds
    // inside them are dropped.
    for (auto& s : id.strings) {
        if (p >= payload.size())
            break;
        while (p < payload.size() && payload[p] != '\0') {
            if (payload[p] != '\n')
                s += payload[p];
            ++p;
        }
        ++p; // the zero byte (or one past the end, which ends the loop above)
    }
    return id;
}

void applyFixedTexts(Identification& id) {
    id.strings[0] = InstrumentNameText;
    id.strings[1] = InstrumentCodeText;
    id.strings[4] = FirmText;
    // Only indexes 7..9, strings 8..10, are cut. Shorter ones stay as they are.
    for (size_t i = 7; i < 10; ++i)
        if (id.strings[i].size() > FurtherLineCapacity)
            id.strings[i].resize(FurtherLineCapacity);
}

std::string replaceControlBytes(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<uint8_t>(c);
        // CR is kept so that the line breaks survive for linesOf. Byte 127 itself is kept.
        if ((b < 32 || b > 127) && c != text::CR)
            c = ' ';
    }
    return out;
}

IdentificationRow identificationRowOf(const Identification& id) {
    const auto& s = id.strings;
    IdentificationRow row;
    // Strings 5 and 6 (indexes 4 and 5) are left out here because they go to their own columns.
    for (size_t i : {0, 1, 2, 3, 6, 7, 8, 9}) {
        if (i != 0)
            row.instrument += text::CR;
        row.instrument += s[i];
    }
    row.firm = replaceControlBytes(s[4]);
    row.user = replaceControlBytes(s[5]);
    return row;
}

IdentificationRow identificationRowIn(const ResultsTable& table) {
    // Columns 1..3 are read in the same order that setIdentificationRow writes them.
    return {table.cell(1, 0), table.cell(2, 0), table.cell(3, 0)};
}

void setIdentificationRow(ResultsTable& table, const IdentificationRow& row) {
    table.setCell(1, 0, row.instrument);
    table.setCell(2, 0, row.firm);
    table.setCell(3, 0, row.user);
}

InstrumentDataText instrumentDataOf(const Identification& id) {
    const auto& s = id.strings;
    InstrumentDataText data;
    for (size_t i : {0, 1, 2, 6, 7, 8, 9})
        data.instrumentLines.push_back(s[i]);
    data.serialNumber = s[3];
    data.firmLines = linesOf(replaceControlBytes(s[4]));
    data.userLines = linesOf(replaceControlBytes(s[5]));
    return data;
}

InstrumentDataText instrumentDataOf(const IdentificationRow& row) {
    InstrumentDataText data;
    for (int f : {1, 2, 3, 5})
        data.instrumentLines.push_back(text::field(row.instrument, f));
    // In the row's order 1, 2, 3, 4, 7, 8, 9, 10, string 4 is the fourth entry, the same serial
    // number the other overload takes from index 3.
    data.serialNumber = text::field(row.instrument, 4);
    data.firmLines = linesOf(row.firm);
    data.userLines = linesOf(row.user);
    return data;
}

} // namespace zarn
