// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of the schedule of test results: advice for the inspector, never a refusal.
//
// Each circuit of a block measurement page's schedule is checked for:
//  - no insulation resistance, or neither continuity nor loop impedance: not measured;
//  - a result of the place that the instrument marked as failed ("!" or the text FAIL), marked
//    on the column of the function's result (an RCD trip time on tΔ);
//  - Riso below the limit for its test voltage (IEC 60364-6): 0.5 MΩ for a test at up to
//    250 V (SELV and PELV circuits), else RisoMin (1 MΩ); the test voltage is the nominal one
//    the instrument gives with the place's insulation results, and without it RisoMin holds;
//  - for a fuse type B, C or D with In: Zloop above LoopFactor × Cmin × U0 / (k × In), k = 5,
//    10, 20, the disconnection condition of IEC 60364-4-41 with Ia of a miniature circuit
//    breaker; other fuse types are not evaluated, and a fuse type or In that is empty or
//    cannot be read is named, never passed over, as are a rating in another unit than A
//    ("16 mA") and a type whose rating is not In ("C 16" with In 20);
//  - an RCD trip time tΔ above RcdTime (300 ms) for a general RCD, above RcdTimeDelayed
//    (500 ms) for a delayed one (a type naming S or G, or "selective"), IEC 61008/61009,
//    wherever it stands: in the RCD table, or in the schedule where the RCD table has none; a
//    circuit with a tΔ in both that differ is named;
//  - a reading above the measuring range ("OVER") by its column's direction
//    (ProtocolMapping.h): a failure for R LOW, Zloop (the loop is open) and tΔ (the RCD did
//    not trip), the best reading for Riso; the instrument's "FAIL" in a cell fails anywhere.
// Rows of places no longer measured (as the fill records them) are not checked.
// With the results at hand, an object page whose number of switch blocks (a number the
// inspector may have typed, or one a reception before wrote) is not the number of blocks the
// results hold is named: the page is never changed for it, since it may be what was typed.
// Values are read in the unit of their column's unit row, or the unit written after them
// ("16 A", "0,45 Ω"); "," and "." are both decimal separators. A value given as a limit
// ("> 300", "< 0.01") is judged by its sign: when it cannot say on which side of the limit the
// value lies ("> 1.2" Ω against 1.44 Ω), the finding says it is not evaluated. A text that
// is no value is not evaluated either, unless the cell has a fault already.
#pragma once

#include "core/base/IniFile.h"
#include "core/inspection/ProtocolFill.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

class TLStr;

// A key of the limits that holds a text the checks cannot use: its default is used instead.
struct UnreadableSetting {
    std::string key;
    std::string text; // as the file holds it
    double used = 0;  // the default
    friend bool operator==(const UnreadableSetting&, const UnreadableSetting&) = default;
};

// The limits the checks apply: settings of ZARN.INI, section PROTOCOLCHECK. A key that is
// missing or empty keeps its default; one that holds no number in its range keeps it too, and
// is listed in `unreadable`.
//   U0              nominal voltage to earth in V (the disconnection condition Zs × Ia <= U0)
//   RisoMin         lowest insulation resistance in MΩ for test voltages above 250 V or unknown
//   RcdTime         longest trip time at IΔN of a general (not delayed) RCD, in ms
//   RcdTimeDelayed  longest trip time at IΔN of a delayed (S, G) RCD, in ms
//   Cmin            voltage factor of the loop limit (0.95 where the national rules use it)
//   LoopFactor      factor of the loop limit (0.8 to compare measurements at room
//                   temperature with limits for conductors at their operating temperature)
// The two factors lie above 0 and at most 2; the other keys are positive.
struct CheckLimits {
    static constexpr std::string_view Section = "PROTOCOLCHECK";
    // The insulation limit of a test at up to 250 V (SELV, PELV), in MΩ; never above RisoMin.
    static constexpr double RisoSelv = 0.5;
    static constexpr double SelvTestVoltage = 250.0;
    double u0 = 230.0;
    double risoMin = 1.0;
    double rcdTimeMs = 300.0;
    double rcdTimeDelayedMs = 500.0;
    double cmin = 1.0;
    double loopFactor = 1.0;
    std::vector<UnreadableSetting> unreadable;
    friend bool operator==(const CheckLimits&, const CheckLimits&) = default;
};
CheckLimits readCheckLimits(const PrivateProfile& settings);

// What to tell the user of a key that cannot be used ("ZARN.INI [PROTOCOLCHECK] U0=400 V
// cannot be read; 230 is used."), in the language of `texts`; without it, in English.
std::string unreadableSettingText(const UnreadableSetting& setting, const TLStr* texts = nullptr);

enum class FindingKind {
    NotMeasured,
    Failed,
    InsulationLow,
    LoopTooHigh,
    RcdTooSlow,
    NotEvaluated,    // a value the checks cannot judge, said so
    BlockCount,      // an object page's number of switch blocks that the results do not hold
    TripTimesDiffer, // a circuit's tΔ in the schedule is not the one in the RCD table
};

struct Finding {
    // A field of a form page, not a table's cell: `column` is its edit's number, `row` 0.
    static constexpr int FormField = -1;
    int page = 0;  // directory entry, from 1
    int table = 0; // 0 the schedule (or the lightning-rod table), 1 the RCD table; FormField
    int row = 0;   // as the file stores it: data rows from 2
    int column = 0;
    FindingKind kind = FindingKind::NotMeasured;
    // The text mark a cell gets beside its colour: "!" for a fault, "?" for not evaluated.
    std::string marker;
    std::string message;
    friend bool operator==(const Finding&, const Finding&) = default;
};

// The stable word of a kind, for the command line's JSON ("not-measured", "failed", ...).
const char* findingKindName(FindingKind kind);

// A schedule cell's number as the checks read it, in the unit `base` × `factor` (MΩ is "Ω",
// 1e6): the unit written after the number decides, else the column's unit row
// (`columnUnit`); `sign` is '>' or '<' for a value given as a limit. Nothing when the cell
// holds no number, or one in a unit of another base.
struct CellNumber {
    double value = 0;
    char sign = 0;
};
std::optional<CellNumber> readCellNumber(std::string_view cell, std::string_view columnUnit,
                                         std::string_view base, double factor);

// The nominal test voltage of a place's insulation tests in V: the highest the instrument
// gives; nothing when a test gives none (or the place has no insulation test).
std::optional<double> risoTestVoltage(const ProtocolSource& source, NodeHandle place);
// The same of the place's result rows (PlaceResultRows::of).
std::optional<double> risoTestVoltage(const ProtocolSource& source,
                                      const std::vector<PlaceResultRows::Row>& rows);
// The insulation limit in MΩ of a test at `testVoltage` (V): RisoSelv at up to 250 V, else
// (and when the voltage is unknown) RisoMin.
double risoLimit(std::optional<double> testVoltage, const CheckLimits& limits);

// The limit the checks hold a schedule row's value of `column` to, in the unit they give it
// (Riso MΩ at the place's `testVoltage`, risoLimit; Zloop Ω from the fuse; tΔ ms for the RCD
// of type `rcdType`); nothing for a column the checks have no limit for, or a fuse they
// cannot read.
std::optional<double> scheduleLimit(const TStringGridAll2& schedule, int row, int column,
                                    std::string_view rcdType, std::optional<double> testVoltage,
                                    const CheckLimits& limits);

// Every finding, by page, table, row and column. Without `source` no result can be looked at,
// so failed results are not found; everything else reads the tables alone. The messages are
// the language's texts (ProtChk… keys) of `texts`; without it, the English ones. They are
// UTF-8 (utf8Message): the names and cells they quote are read in `codePage`, the document's.
std::vector<Finding> checkProtocol(const TProtocol& protocol, const CheckLimits& limits,
                                   const ProtocolSource* source, const TLStr* texts = nullptr,
                                   int codePage = 1252);
// The same, with the source's places tied to the protocol already (a caller that needs them
// too ties them once).
std::vector<Finding> checkProtocol(const TProtocol& protocol, const CheckLimits& limits,
                                   const ProtocolSource& source, const ProtocolPlaces& places,
                                   const TLStr* texts = nullptr, int codePage = 1252);
// The same findings without their messages (empty), for a caller that needs only where they
// are and of what kind: the words cost more than the checks.
std::vector<Finding> protocolFaults(const TProtocol& protocol, const CheckLimits& limits,
                                    const ProtocolSource& source, const ProtocolPlaces& places);

} // namespace zarn
