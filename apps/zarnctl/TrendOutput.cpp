// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrendOutput.h"

namespace zarnctl {

nlohmann::ordered_json trendWarningJson(const zarn::HistoryTable& t, const zarn::HistoryWarning& w,
                                        const zarn::TLStr& texts) {
    using json = nlohmann::ordered_json;
    // w.circuit is an index into t.circuits, so it must be below its size.
    const auto& c = t.circuits[w.circuit];
    json j = {{"kind", zarn::warningKindName(w.kind)},
              {"column", zarn::trendColumnName(w.column)},
              {"board_number", c.boardNumber},
              {"circuit_number", c.circuitNumber},
              {"circuit", c.circuitName},
              {"message", zarn::warningText(t, w, &texts)}};
    auto point = [](const zarn::TrendPoint& p) {
        json j{{"date", zarn::isoDate(p.date)}, {"value", p.value}};
        // A zero limitSign means the value carries no sign, and the key is left out; otherwise it
        // becomes a one-character string.
        if (p.limitSign)
            j["limit_sign"] = std::string(1, p.limitSign);
        return j;
    };
    // A drift carries its whole series and where it is heading; any other kind is a pair of
    // readings, the earlier and the latest, with the factor between them.
    if (w.kind == zarn::WarningKind::Drift) {
        json points = json::array();
        for (const auto& p : w.points)
            points.push_back(point(p));
        j["values"] = std::move(points);
        j["limit"] = w.limit;
        j["limit_reached"] = zarn::isoDate(w.limitReached);
        j["next_test"] = zarn::isoDate(w.nextTest);
        // The next test assumed by the site's usual interval, the inspection giving none.
        j["next_test_assumed"] = w.nextTestAssumed;
    } else {
        j["previous"] = point(w.previous);
        j["current"] = point(w.current);
        j["factor"] = w.factor;
    }
    return j;
}

} // namespace zarnctl
