// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrendPlot.h"
#include "core/base/TextRoutines.h"

namespace zarnctl {

std::optional<PlotFormat> plotFormatOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // The dot must come after the last slash, so "dir.v2/file" has no extension. Only '/' counts
    // as a separator.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    // The extension keeps its dot and is lowercased, so "plot.PNG" gives Png and "a.tar.svg" gives
    // Svg.
    const std::string extension = zarn::text::lowerAscii(std::string_view(path).substr(dot));
    if (extension == ".svg")
        return PlotFormat::Svg;
    if (extension == ".png")
        return PlotFormat::Png;
    if (extension == ".pdf")
        return PlotFormat::Pdf;
    return std::nullopt;
}

} // namespace zarnctl
