// SPDX-License-Identifier: GPL-3.0-or-later
// The charts of `zarnctl archive trend --plot`: the printed history's charts (print/HistoryPlot's
// historyPicture), one per measured column, written as an SVG, PNG or PDF file without a
// display.
#pragma once

#include "core/inspection/CircuitHistory.h"

#include <optional>
#include <string>
#include <vector>

namespace zarn {
class TLStr;
}

namespace zarnctl {

enum class PlotFormat { Svg, Png, Pdf };

// The format the name's extension asks for (.svg, .png, .pdf, in any case); nothing for another.
std::optional<PlotFormat> plotFormatOf(const std::string& path);

#if ZARNCTL_PLOT
// The charts as the bytes of a file of `format`, their titles in the language of `texts`.
std::string trendPlot(const zarn::HistoryTable& table,
                      const std::vector<zarn::HistoryWarning>& warnings, const zarn::TLStr& texts,
                      PlotFormat format);
inline bool plotAvailable() {
    return true;
}
#else
// Without the printing layer there is nothing to draw with.
inline std::string trendPlot(const zarn::HistoryTable&, const std::vector<zarn::HistoryWarning>&,
                             const zarn::TLStr&, PlotFormat) {
    return {};
}
inline bool plotAvailable() {
    return false;
}
#endif

} // namespace zarnctl
