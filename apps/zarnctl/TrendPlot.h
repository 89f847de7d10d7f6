// SPDX-License-Identifier: GPL-3.0-or-later
// The charts of `zarnctl archive trend --plot`: one chart per measured column, a line per
// circuit over the inspection dates (a logarithmic axis for insulation resistance), each
// circuit's limit dashed, failed values marked, warned circuits in the warning colour and a
// drift drawn on to the day it reaches its limit. Drawn without a display.
#pragma once

#include "core/inspection/CircuitHistory.h"

#include <optional>
#include <string>
#include <vector>

namespace zarnctl {

enum class PlotFormat { Svg, Png, Pdf };

// The format the name's extension asks for (.svg, .png, .pdf, in any case); nothing for another.
std::optional<PlotFormat> plotFormatOf(const std::string& path);

#if ZARNCTL_PLOT
// The charts as the bytes of a file of `format`.
std::string trendPlot(const zarn::HistoryTable& table,
                      const std::vector<zarn::HistoryWarning>& warnings, PlotFormat format);
inline bool plotAvailable() {
    return true;
}
#else
// Without the printing layer there is nothing to draw with.
inline std::string trendPlot(const zarn::HistoryTable&, const std::vector<zarn::HistoryWarning>&,
                             PlotFormat) {
    return {};
}
inline bool plotAvailable() {
    return false;
}
#endif

} // namespace zarnctl
