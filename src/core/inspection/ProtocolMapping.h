// SPDX-License-Identifier: GPL-3.0-or-later
// Which results feed which column of the measurement pages: the one table that the fill from
// the results and the checks read, and that the user guide prints.
//
// A column is fed by the value entries of one letter (R, M or P) with one quantity code, in
// result rows of the listed function codes (docs/namef.md). When a place has several such
// values, the worst goes in, as an inspector reports it: the lowest insulation resistance, the
// highest loop impedance, the longest trip time. Columns not listed (fuse type, In, cable
// section, the remark) are the user's to type.
//
// Each measured column knows which way is worse, and so what a reading above the instrument's
// measuring range ("OVER") means there: where higher is better (insulation, Ipsc) it is the
// best reading, shown only where no number is; where higher is worse (R LOW, Zloop, tΔ) it is
// a failure that beats any number: the loop is open, the RCD did not trip.
#pragma once

#include "core/app/ResultsTable.h"
#include "core/inspection/ProtocolPages.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zarn {

// Columns of the first table of a block measurement page, the schedule of test results.
namespace schedule {
inline constexpr int No = 0;
inline constexpr int Circuit = 1;
inline constexpr int FuseType = 2;
inline constexpr int RatedCurrent = 3; // In
inline constexpr int CableSection = 4;
inline constexpr int Riso = 5;
inline constexpr int RLow = 6;
inline constexpr int Zloop = 7;
inline constexpr int Ipsc = 8;
inline constexpr int RcdCurrent = 9; // IΔN
inline constexpr int RcdTime = 10;   // tΔ
} // namespace schedule

// Columns of the second table of a block measurement page, the RCD table. "No." is the
// number of the circuit in the schedule.
namespace rcdtable {
inline constexpr int No = 0;
inline constexpr int Type = 1;
inline constexpr int RcdCurrent = 2; // IΔN
inline constexpr int RcdTime = 3;    // tΔ
inline constexpr int Uc = 4;
} // namespace rcdtable

// Columns of the first table of a lightning-rod measurement page.
namespace rodtable {
inline constexpr int No = 0;
inline constexpr int Joint = 1; // joint mark: the place's name
inline constexpr int Rjoint = 2;
inline constexpr int Re = 3;
inline constexpr int Remark = 4;
} // namespace rodtable

// Which value of a column is the worst: Lowest where higher is better, Highest where higher
// is worse.
enum class Worst : uint8_t { Lowest, Highest };

struct ColumnSource {
    PageKind page; // BlockMeasurement or LightningRodMeasurement
    int table;     // 0 or 1
    int column;
    std::array<uint8_t, 3> functions; // function codes; 0 ends the list
    int letterColumn;                 // col::RValues, col::MValues or col::PValues
    uint8_t quantity;
    Worst worst;
};

// The mapping, in the order the user guide prints it.
std::span<const ColumnSource> columnSources();

// Which value is the worst in a measured column of a page's table (the mapping's); nothing
// for a column no result feeds.
std::optional<Worst> worstOf(PageKind page, int table, int column);

// What an instrument shows for a value above its measuring range: "OVER" or "OL", in any case.
bool isOverRange(std::string_view value);
// The instrument's own failure mark written as a value: "FAIL", in any case.
bool isFailText(std::string_view value);
// Whether a reading above the measuring range fails in a column that takes `worst`.
inline bool overRangeFails(Worst worst) {
    return worst == Worst::Highest;
}

// True for a column of measured values: one the results feed (a typed value there is the
// user's, not this inspection's).
bool isMeasuredColumn(PageKind page, int table, int column);

// RCD tests (functions 7..10): a place with one of them gets a row in the RCD table.
bool isRcdFunction(int function);
// The RCD type a text item (D) of an RCD test names: AC, A, F, B, B+ or EV, optionally with
// S or G for a delayed RCD, alone or after "Type"; empty for any other text.
std::string_view rcdTypeIn(std::string_view text);
// True when an RCD type names a delayed (selective, S or G) device: S or G alone ("S",
// "A S", "A-S", "[G]") or after a type ("AS", "acs"), or the word "selective" ("selektiv",
// "selektivna"), in any case.
bool isDelayedRcdType(std::string_view type);

} // namespace zarn
