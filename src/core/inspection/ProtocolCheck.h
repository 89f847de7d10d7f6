// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of the schedule of test results: advice for the inspector, never a refusal.
//
// Each circuit of a block measurement page's schedule is checked for:
//  - no insulation resistance, or neither continuity nor loop impedance: not measured;
//  - a result of the place that the instrument marked as failed ("!" or the text FAIL);
//  - Riso below the limit (1 MΩ by default, circuits up to 500 V, IEC 60364-6);
//  - for a fuse type B, C or D with In: Zloop above U0 / (k × In), k = 5, 10, 20, the
//    disconnection condition Zs × Ia <= U0 of IEC 60364-4-41 with Ia of a miniature circuit
//    breaker; other fuse types are not evaluated, and say so;
//  - an RCD trip time tΔ above the limit (300 ms) for a general RCD; a delayed one (type with
//    S or G) is not evaluated, and says so.
// Values are read in the unit of their column's unit row. A limit the instrument gave
// ("> 999") counts as the number it names.
#pragma once

#include "core/base/IniFile.h"
#include "core/inspection/ProtocolFill.h"

#include <string>
#include <string_view>
#include <vector>

namespace zarn {

class TLStr;

// The limits the checks apply: settings of ZARN.INI, section PROTOCOLCHECK; a key that is
// missing or holds no positive number keeps its default.
//   U0       nominal voltage to earth in V (the disconnection condition Zs × Ia <= U0)
//   RisoMin  lowest insulation resistance in MΩ
//   RcdTime  longest trip time at IΔN of a general (not delayed) RCD, in ms
struct CheckLimits {
    static constexpr std::string_view Section = "PROTOCOLCHECK";
    double u0 = 230.0;
    double risoMin = 1.0;
    double rcdTimeMs = 300.0;
    friend bool operator==(const CheckLimits&, const CheckLimits&) = default;
};
CheckLimits readCheckLimits(const PrivateProfile& settings);

enum class FindingKind {
    NotMeasured,
    Failed,
    InsulationLow,
    LoopTooHigh,
    RcdTooSlow,
    NotEvaluated, // a value the checks cannot judge, said so
};

struct Finding {
    int page = 0;  // directory entry, from 1
    int table = 0; // 0 the schedule (or the lightning-rod table), 1 the RCD table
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

// Every finding, by page, table, row and column. Without `source` no result can be looked at,
// so failed results are not found; everything else reads the tables alone. The messages are
// the language's texts (ProtChk… keys) of `texts`; without it, the English ones.
std::vector<Finding> checkProtocol(const TProtocol& protocol, const CheckLimits& limits,
                                   const ProtocolSource* source, const TLStr* texts = nullptr);

} // namespace zarn
