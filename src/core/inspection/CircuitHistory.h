// SPDX-License-Identifier: GPL-3.0-or-later
// A circuit's history: the measured values of every inspection of one site side by side, and
// the warnings an inspector can act on before a circuit fails.
//
// The circuits of the inspections of one site (the archive folds site names) are joined into
// lines, inspection by inspection (joinCircuits): a line owns the numbers and names its circuit
// has now, so a renamed circuit keeps its history, one that moved is followed by its names
// (and marked as joined by names only), and the numbers it left are free for a new circuit.
//
// Warnings, for the circuits of the site's latest inspection only (a line of a circuit that is
// gone stays in the table, marked, and never warns):
//  - drift: at least three values of a circuit, fitted over time (insulation resistance on a
//    logarithmic scale, the others on a linear one), reach the circuit's limit (the latest
//    one known) before the next test date of the circuit's latest inspection; where that
//    inspection gives none, before the date the site's usual interval puts it on (said so);
//  - step: the latest value is worse than the one before by more than a factor (insulation
//    resistance below a tenth, loop impedance above 1.5 times); the factors are settings. A
//    value at the factor itself is no step. A value given as a limit counts as its bound
//    ("> 999" is at least 999), so "> 999" then 0.8 steps; where the bound leaves the change
//    unknown ("> 999" after 300) nothing warns.
// Values given as a limit take no part in a drift, and texts that are no number in neither.
#pragma once

#include "core/base/CalendarDate.h"
#include "core/inspection/ProtocolCheck.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

class TLStr;

// The measured columns of the schedule whose history is kept.
enum class TrendColumn : uint8_t { Riso, RLow, Zloop, Ipsc, RcdTime };
inline constexpr std::array<TrendColumn, 5> TrendColumns = {TrendColumn::Riso, TrendColumn::RLow,
                                                            TrendColumn::Zloop, TrendColumn::Ipsc,
                                                            TrendColumn::RcdTime};

// The column's name on the command line and in files' keys: "Riso", "RLOW", "Zloop", "Ipsc",
// "tdelta".
std::string_view trendColumnName(TrendColumn column);
// The column's name as the schedule and the warnings write it (UTF-8): tΔ for "tdelta".
std::string_view trendColumnShown(TrendColumn column);
// The column a name (trendColumnName's or trendColumnShown's) gives, ignoring ASCII case;
// nothing for any other text.
std::optional<TrendColumn> trendColumnNamed(std::string_view name);
// The unit the history keeps the column's numbers in (UTF-8): MΩ, Ω, Ω, A, ms.
std::string_view trendColumnUnit(TrendColumn column);

// Which side of its limit is a fault: below (insulation resistance, prospective short-circuit
// current), above (continuity, loop impedance, trip time).
enum class LimitSide : uint8_t { Below, Above };
LimitSide faultSide(TrendColumn column);

// One circuit's value in one column of one inspection, as the archive keeps it.
struct CircuitValue {
    int64_t inspection = 0;    // the archive's id of the inspection
    std::string site;          // the inspection's test-site lines
    std::string boardNumber;   // the measurement page's number ("3"); empty on an earlier page
    std::string boardName;     // the block's name
    std::string circuitNumber; // "No." ("5", "4.2"); empty when the row has none
    std::string circuitName;
    TrendColumn column = TrendColumn::Riso;
    std::string shown;            // the cell's text as the schedule shows it
    std::optional<double> number; // in the column's unit; nothing when the text holds none
    char limitSign = 0;           // '>' or '<' when the value is given as a limit
    bool failed = false;          // the instrument marked it failed, or it fails its limit
    // The circuit's limit in the column's unit, as the checks compute it with their default
    // limits (the archive keeps values of every program alike); nothing when the checks have
    // none for it.
    std::optional<double> limit;
    CalendarDate date;                    // the inspection's date
    std::optional<CalendarDate> nextTest; // the inspection's next test date
    friend bool operator==(const CircuitValue&, const CircuitValue&) = default;
};

// One inspection of a site, a column of the history table.
struct HistoryInspection {
    int64_t id = 0;
    CalendarDate date;
    std::optional<CalendarDate> nextTest;
    std::string fileName;
    friend bool operator==(const HistoryInspection&, const HistoryInspection&) = default;
};

// A circuit's value in one inspection of the table.
struct HistoryCell {
    std::string shown;
    std::optional<double> number; // in the column's unit
    char limitSign = 0;
    bool failed = false;
    std::optional<double> limit;
    bool nameOnly = false; // joined to the circuit by its names alone
    friend bool operator==(const HistoryCell&, const HistoryCell&) = default;
};

// One circuit in one column across the inspections; names as the latest inspection has them.
struct HistoryCircuit {
    std::string boardNumber;
    std::string boardName;
    std::string circuitNumber;
    std::string circuitName;
    TrendColumn column = TrendColumn::Riso;
    // Parallel to HistoryTable::inspections: nothing where the circuit has no value (not yet
    // there, gone, or not measured in this column).
    std::vector<std::optional<HistoryCell>> cells;
    // Not in the site's latest inspection (the latest with values) in any column: taken out.
    bool gone = false;
    friend bool operator==(const HistoryCircuit&, const HistoryCircuit&) = default;
};

// The history of a site: inspections oldest first; circuits by column (in TrendColumns'
// order), then by board and circuit number as the instrument counts them.
struct HistoryTable {
    std::string site; // as the latest inspection writes it
    std::vector<HistoryInspection> inspections;
    std::vector<HistoryCircuit> circuits;
    friend bool operator==(const HistoryTable&, const HistoryTable&) = default;
};

// The table of the values of one site's inspections (any order; each inspection's values
// carry its date and next test). An inspection without values still gets its column. The
// inspections of one day are one column, as one inspection kept twice (as received and as
// signed, or a file checked beside its archived copy) is one: the later archived, and one not
// archived (id 0) after them, gives each circuit's value, its id, file name and next test.
HistoryTable buildHistoryTable(const std::vector<HistoryInspection>& inspections,
                               const std::vector<CircuitValue>& values);

// A circuit as the join across inspections sees it: a line's numbers and names as it has them
// now, or a circuit's of the inspection joined.
struct CircuitIdentity {
    std::string boardNumber;
    std::string boardName;
    std::string circuitNumber;
    std::string circuitName;
};
// Which line a circuit of the inspection continues (nothing: it starts a line of its own), and
// whether by names alone.
struct CircuitJoin {
    std::optional<size_t> line;
    bool nameOnly = false;
    friend bool operator==(const CircuitJoin&, const CircuitJoin&) = default;
};
// The circuits of one inspection in one column joined to the lines before them, each line
// continued once, in this order:
//  1. a line with the same board and circuit numbers and names;
//  2. a line with the same board and circuit names, the circuit's name not empty (moved or
//     renumbered, marked as by names only): a line follows its circuit, not its old place;
//  3. a line with the same numbers (renamed in place);
// else the circuit starts a line. A circuit without numbers (a page of an earlier version) is
// joined by names only. Where several lines fit, the first in `lines` is taken.
std::vector<CircuitJoin> joinCircuits(const std::vector<CircuitIdentity>& lines,
                                      const std::vector<CircuitIdentity>& circuits);

// The settings of the warnings, in ZARN.INI section PROTOCOLCHECK:
//   RisoStepFactor     an insulation resistance below this share of the previous one (0.1)
//   ZloopStepFactor    a loop impedance above this multiple of the previous one (1.5)
//   TestIntervalMonths the interval of a site's tests in months, where its circuits' latest
//                      inspection gives no next test and the site has no interval of its own
//                      (a single inspection); none by default
// A key that is missing or empty keeps its default; one that holds no number in its range
// (RisoStepFactor above 0 and below 1, ZloopStepFactor above 1 and at most 100,
// TestIntervalMonths a whole number from 1 to 600) keeps it too, and is listed in `unreadable`
// (told as the checks' limits are, unreadableSettingText). Numbers are read as the checks'
// limits are (text::settingNumber).
struct TrendSettings {
    double risoStepFactor = 0.1;
    double zloopStepFactor = 1.5;
    std::optional<int> testIntervalMonths;
    std::vector<UnreadableSetting> unreadable;
    friend bool operator==(const TrendSettings&, const TrendSettings&) = default;
};
TrendSettings readTrendSettings(const PrivateProfile& settings);

enum class WarningKind : uint8_t { Drift, Step };

// The stable word of a kind, for files: "drift", "step".
const char* warningKindName(WarningKind kind);

struct TrendPoint {
    CalendarDate date;
    double value = 0;   // in the column's unit
    char limitSign = 0; // '>' or '<' for a step's value given as a limit
    friend bool operator==(const TrendPoint&, const TrendPoint&) = default;
};

struct HistoryWarning {
    WarningKind kind = WarningKind::Drift;
    size_t circuit = 0; // index into HistoryTable::circuits
    TrendColumn column = TrendColumn::Riso;
    // Drift: the values fitted, oldest first; the limit; the date the fit reaches it; the next
    // test date it is before, assumed by the site's usual interval where the circuit's latest
    // inspection gives none.
    std::vector<TrendPoint> points;
    double limit = 0;
    CalendarDate limitReached;
    CalendarDate nextTest;
    bool nextTestAssumed = false;
    // Step: the value before and the latest, with their dates, and the factor of the change
    // (latest / before).
    TrendPoint previous;
    TrendPoint current;
    double factor = 0;
    friend bool operator==(const HistoryWarning&, const HistoryWarning&) = default;
};

// Every warning of the table, by circuit (drift before step); none for a gone circuit.
std::vector<HistoryWarning> analyse(const HistoryTable& table, const TrendSettings& settings);

// The next test `from` a circuit's latest inspection by the site's usual interval: the median
// of the days between the site's inspections, else (a single inspection) `settings`'
// TestIntervalMonths; nothing where neither is known.
std::optional<CalendarDate> assumedNextTest(const HistoryTable& table,
                                            const TrendSettings& settings, CalendarDate from);

// The circuit as a warning names it: "DB / 3 Kitchen".
std::string circuitLabel(const HistoryCircuit& circuit);

// The warning in words, one line, in the language of `texts` (TrendDrift_40,
// TrendDriftAssumed_40 for an assumed next test, TrendStep_40; without texts the English ones),
// numbers in the column's unit: "Trend: DB / 3 Kitchen: Riso 250, 40, 6 MΩ (2018-05-02, 2022-05-03,
// 2026-05-04) reaches the limit 1 MΩ on 2027-02-11, before the next test on 2030-05-04".
std::string warningText(const HistoryTable& table, const HistoryWarning& warning,
                        const TLStr* texts = nullptr);

} // namespace zarn
