// SPDX-License-Identifier: GPL-3.0-or-later
// A value entry of the results table taken apart, and the units of its values: what the
// comparison of inspections and the protocol's fill read numbers with.
#pragma once

#include <string>
#include <string_view>

namespace zarn {

// One value entry: "AAA" + text is a literal; otherwise the quantity and unit codes (three
// digits each), the sign the markers give (">" or "<"; "<" wins, as the view shows it),
// whether it carries the failure mark "!", and the value without the markers.
struct ParsedEntry {
    bool literal = false;
    int quantity = 0;
    int unit = 0;
    char sign = 0;
    bool failed = false;
    std::string value;
};
ParsedEntry parseEntry(std::string_view entry);

// A unit name split into its base and the factor of its prefix: "kΩ" is Ω × 1000, "ms" is
// s × 0.001, "m" is m × 1 (a prefix needs a base after it).
struct UnitScale {
    std::string_view base;
    double factor = 1.0;
};
UnitScale unitScale(std::string_view unit);

} // namespace zarn
