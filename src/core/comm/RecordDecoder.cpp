// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/RecordDecoder.h"

#include "core/app/ResultsTable.h"
#include "core/base/TextRoutines.h"
#include "core/lang/NamefTables.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace zarn {

namespace {

// Kinds of the block and element nodes that received rows belong to (CIRCUIT, PARTICULAR).
constexpr std::string_view ReceivedKinds = "6,13";

// The column an item's letter goes to; unknown items go with the function.
int columnOf(uint8_t letter) {
    switch (letter) {
    case 'R':
        return col::RValues;
    case 'M':
        return col::MValues;
    case 'P':
        return col::PValues;
    case 'D':
        return col::DValues;
    case 'T':
        return col::TValues;
    default:
        return col::Function;
    }
}

std::string& cell(ResultCells& cells, int column) {
    return cells[static_cast<size_t>(column)];
}

// Appends the decimal digits of value, padded with zeros in front to `width` characters. The
// cells of every received record are made of these, without a string for each number.
void appendNumber(std::string& out, int value, size_t width = 0) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto count = static_cast<size_t>(end - digits);
    if (count < width)
        out.append(width - count, '0');
    out.append(digits, count);
}

// Appends the three decimal digits of a byte (0 to 255) in one piece: the quantity and unit
// codes that begin every R, M and P entry.
void appendByteDigits(std::string& out, int value) {
    const char digits[3] = {static_cast<char>('0' + value / 100),
                            static_cast<char>('0' + value / 10 % 10),
                            static_cast<char>('0' + value % 10)};
    out.append(digits, sizeof digits);
}

} // namespace

std::string paddedNumber(int value) {
    std::string s;
    appendNumber(s, value, 3);
    return s;
}

DecodedRecord decodeRecord(std::string_view payload, const NamefTables& namef) {
    DecodedRecord rec;
    rec.complete = payload.size() >= 5;
    auto byte = [&](size_t i) -> int {
        return i < payload.size() ? static_cast<uint8_t>(payload[i]) : 0;
    };
    const int block = byte(0) * 256 + byte(1);
    const int element = byte(2) * 256 + byte(3);
    const int function = byte(4);
    auto& c = rec.cells;
    const char cr = text::CR;
    std::string& ids = cell(c, col::Ids);
    ids += '1';
    ids += cr;
    appendNumber(ids, block);
    ids += cr;
    appendNumber(ids, element);
    std::string& names = cell(c, col::Names);
    names += "001";
    names += cr;
    appendNumber(names, block, 3);
    names += cr;
    appendNumber(names, element, 3);
    names += cr;
    names += ReceivedKinds;
    std::string& functionCell = cell(c, col::Function);
    appendNumber(functionCell, function);
    functionCell += cr;
    const size_t nameAt = functionCell.size();
    functionCell += namef.function(function);
    std::replace(functionCell.begin() + static_cast<std::ptrdiff_t>(nameAt), functionCell.end(),
                 '$', cr);

    size_t p = 5;
    while (p < payload.size()) {
        const auto letter = static_cast<uint8_t>(payload[p++]);
        const int column = columnOf(letter);
        std::string& entry = cell(c, column);
        if (!entry.empty())
            entry += text::CR;
        // R, M and P entries begin with their quantity and unit codes.
        if (column == col::RValues || column == col::MValues || column == col::PValues) {
            appendByteDigits(entry, byte(p));
            appendByteDigits(entry, byte(p + 1));
            p += 2;
        }
        // The value up to its zero byte, without its spaces, a run between spaces at a time.
        const size_t end = std::min(payload.find('\0', p), payload.size());
        while (p < end) {
            const size_t space = std::min(payload.find(' ', p), end);
            entry.append(payload.substr(p, space - p));
            p = space + 1;
        }
        p = end + 1; // past the zero byte
    }
    cell(c, col::Flags).clear();
    return rec;
}

} // namespace zarn
