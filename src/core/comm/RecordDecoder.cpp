// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/RecordDecoder.h"

#include "core/app/ResultsTable.h"
#include "core/base/TextRoutines.h"
#include "core/lang/NamefTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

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

// Writes the decimal digits of a number of the wire (0 to 65535) at `to`, padded with zeros in
// front to `width` characters; gives the end.
char* putNumber(char* to, int value, int width = 0) {
    char digits[8];
    char* first = std::end(digits);
    auto rest = static_cast<unsigned>(value);
    do {
        *--first = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (std::end(digits) - first < width)
        *--first = '0';
    return std::copy(first, std::end(digits), to);
}

// The three decimal digits of a byte (0 to 255): the quantity and unit codes that begin every
// R, M and P entry.
char* putByteDigits(char* to, int value) {
    *to++ = static_cast<char>('0' + value / 100);
    *to++ = static_cast<char>('0' + value / 10 % 10);
    *to++ = static_cast<char>('0' + value % 10);
    return to;
}

// One item of a record after its ids and function code: a letter, the quantity and unit codes
// of an R, M or P item, and the value up to its zero byte (spaces included).
struct Item {
    int column = col::Function;
    bool coded = false;
    int quantity = 0;
    int unit = 0;
    std::string_view value;
};

// Calls take(item) for every item of the payload, in order. Codes and a value cut off by the
// payload's end are read as zero bytes and as far as the payload goes.
template <typename Take>
void forEachItem(std::string_view payload, Take&& take) {
    auto byte = [&](size_t i) -> int {
        return i < payload.size() ? static_cast<uint8_t>(payload[i]) : 0;
    };
    size_t p = 5;
    while (p < payload.size()) {
        Item item;
        item.column = columnOf(static_cast<uint8_t>(payload[p++]));
        item.coded = item.column == col::RValues || item.column == col::MValues ||
                     item.column == col::PValues;
        if (item.coded) {
            item.quantity = byte(p);
            item.unit = byte(p + 1);
            p += 2;
        }
        const size_t start = std::min(p, payload.size());
        const size_t end = std::min(payload.find('\0', start), payload.size());
        item.value = payload.substr(start, end - start);
        take(item);
        p = end + 1; // past the zero byte
    }
}

// What an item adds to its cell: the codes, and the value without its spaces.
size_t itemSize(const Item& item) {
    return (item.coded ? 6 : 0) + item.value.size() -
           static_cast<size_t>(std::count(item.value.begin(), item.value.end(), ' '));
}

} // namespace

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
    // Each cell is made in its final size at once: a received table is tens of thousands of
    // these, and a string that grows while it is filled is allocated twice.
    char line[64];
    char* end = line;
    *end++ = '1';
    *end++ = cr;
    end = putNumber(end, block);
    *end++ = cr;
    end = putNumber(end, element);
    c[col::Ids] = std::string(line, end);
    end = line;
    end = std::copy_n("001", 3, end);
    *end++ = cr;
    end = putNumber(end, block, 3);
    *end++ = cr;
    end = putNumber(end, element, 3);
    *end++ = cr;
    end = std::copy(ReceivedKinds.begin(), ReceivedKinds.end(), end);
    c[col::Names] = std::string(line, end);

    // The value columns, and what the function cell takes beyond the function: sizes first,
    // then the bytes.
    const std::string& functionName = namef.function(function);
    end = putNumber(line, function);
    *end++ = cr;
    std::array<size_t, ResultColumnCount> sizes{};
    sizes[col::Function] = static_cast<size_t>(end - line) + functionName.size();
    forEachItem(payload, [&](const Item& item) {
        size_t& size = sizes[static_cast<size_t>(item.column)];
        size += (size > 0 ? 1 : 0) + itemSize(item); // a CR after what the cell holds
    });
    std::array<char*, ResultColumnCount> begin{};
    for (size_t i = 0; i < begin.size(); ++i) {
        if (sizes[i] > 0) {
            c[i] = std::string(sizes[i], '\0');
            begin[i] = c[i].data();
        }
    }
    std::array<char*, ResultColumnCount> at = begin;
    char*& f = at[col::Function];
    f = std::copy(line, end, f);
    f = std::replace_copy(functionName.begin(), functionName.end(), f, '$', cr);
    forEachItem(payload, [&](const Item& item) {
        const auto column = static_cast<size_t>(item.column);
        char*& to = at[column];
        if (to != begin[column])
            *to++ = cr;
        if (item.coded) {
            to = putByteDigits(to, item.quantity);
            to = putByteDigits(to, item.unit);
        }
        to = std::remove_copy(item.value.begin(), item.value.end(), to, ' ');
    });
    return rec;
}

} // namespace zarn
