// SPDX-License-Identifier: GPL-3.0-or-later
// A warning of a circuit's history as JSON, for `archive trend --json` and `protocol check
// --history --json` alike.
#pragma once

#include "core/inspection/CircuitHistory.h"

#include <nlohmann/json.hpp>

namespace zarnctl {

// Its kind, column and circuit, the message in the words of `texts`, and for a drift the
// values with their dates, the limit, the day it is reached and the next test (and whether it
// was assumed); for a step the value before, the latest and the factor.
nlohmann::ordered_json trendWarningJson(const zarn::HistoryTable& table,
                                        const zarn::HistoryWarning& warning,
                                        const zarn::TLStr& texts);

} // namespace zarnctl
