// SPDX-License-Identifier: GPL-3.0-or-later
// A site's history as the archive gives it, for the tests of what shows and prints it.
#pragma once

#include "core/inspection/CircuitHistory.h"

namespace zarn::test {

// Four inspections of "Site B", four years apart from 2014-05-02, each with its next test four
// years on. Board "1 DB1": the kitchen (No. 1) with a steady insulation resistance (limit
// 1 MΩ) and loop impedance (limit 1.37 Ω); the bathroom (No. 2) whose insulation drifts down
// towards its limit before the next test (800, 200, 30, 3 MΩ); the garage (No. 3), added in
// the third inspection, whose insulation fell by a step to a failed 0.5 MΩ. Board "2 DB2":
// the heating (No. 1) with a steady loop impedance.
HistoryTable historyTableOfASite();

// A large site: `circuits` circuits of board "1 DB1" (named "C<number>"), each with an
// insulation resistance in each of `inspections` inspections a year apart from 2010-03-01,
// wandering between 50 and 550 MΩ (limit 1 MΩ), and a loop impedance in the latest.
HistoryTable historyTableOfSize(size_t circuits, size_t inspections);

} // namespace zarn::test
