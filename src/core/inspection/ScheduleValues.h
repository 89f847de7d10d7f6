// SPDX-License-Identifier: GPL-3.0-or-later
// The measured values of an inspection's schedule, one per circuit and column, as its history
// keeps them (CircuitHistory.h): from the protocol's schedule where the file has one, else
// from the results as Fill from Results would write them (one mapping, ProtocolMapping.h).
#pragma once

#include "core/inspection/CircuitHistory.h"
#include "core/inspection/ProtocolCheck.h"
#include "core/inspection/ProtocolPlaces.h"

#include <stop_token>
#include <vector>

namespace zarn {

// Every non-empty cell of the history's columns (TrendColumns) of each block measurement
// page's schedule, page by page and row by row: the board's number and name, the circuit's
// number and name, the cell's text on one line, its number in the column's unit, the sign of
// a limit, whether the checks find it failed (the instrument's mark or beyond its limit,
// with `limits`) and the checks' limit (insulation's by the place's test voltage, risoLimit). tΔ is
// the RCD table's where the circuit has a row there. Rows of places that are gone are left out:
// they hold an earlier inspection's values. A protocol without a block measurement page is filled
// from `source` first (into a protocol of its own, with `texts`' headings), with the boards of
// the tree that have results: the others would only give empty pages. The inspection, site and
// dates are the caller's; texts are bytes as the file holds them. A stop asked for through
// `stop` ends the computation early, with values that are not to be kept.
std::vector<CircuitValue> scheduleValues(const TProtocol& protocol, const ProtocolSource& source,
                                         const CheckLimits& limits, const TLStr& texts,
                                         std::stop_token stop = {});

} // namespace zarn
