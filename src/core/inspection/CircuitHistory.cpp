// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/CircuitHistory.h"

#include "core/base/IniFile.h"
#include "core/base/TextRoutines.h"
#include "core/inspection/ProtocolFill.h"
#include "core/lang/LanguageKeys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>

namespace zarn {

namespace {

// One entry per TrendColumn; fault is the side of the limit toward which analyse() looks for a
// drift.
struct ColumnInfo {
    std::string_view name;
    std::string_view shown;
    std::string_view unit;
    LimitSide fault;
};

// infoOf() indexes this array by the TrendColumn value, so the entries must stay in the enum's
// order.
constexpr ColumnInfo Columns[] = {
    {"Riso", "Riso", "M\xCE\xA9", LimitSide::Below},
    {"RLOW", "RLOW", "\xCE\xA9", LimitSide::Above},
    {"Zloop", "Zloop", "\xCE\xA9", LimitSide::Above},
    {"Ipsc", "Ipsc", "A", LimitSide::Below},
    {"tdelta", "t\xCE\x94", "ms", LimitSide::Above},
};

// A change at the factor itself is no step: 7 MΩ times 0.1 is 0.7000000000000001 in binary.
constexpr double StepTolerance = 1e-9;

const ColumnInfo& infoOf(TrendColumn column) {
    return Columns[static_cast<size_t>(column)];
}

// Circuit numbers as the instrument counts them: "2" before "10", "4.2" after "4".
bool numberBefore(std::string_view a, std::string_view b) {
    // Compares dot-separated parts in turn. Parts that text::strictNumber reads as numbers compare
    // by value and come before parts it does not; other parts compare as strings. When one side
    // runs out of parts first, it sorts first: "4" against "4.2" compares 4 with 4, then "" with
    // "2", so "4" comes first.
    while (!a.empty() || !b.empty()) {
        if (a.empty() || b.empty())
            return a.empty();
        const size_t da = std::min(a.find('.'), a.size());
        const size_t db = std::min(b.find('.'), b.size());
        const auto na = text::strictNumber(a.substr(0, da));
        const auto nb = text::strictNumber(b.substr(0, db));
        if (na && nb && *na != *nb)
            return *na < *nb;
        if (na.has_value() != nb.has_value())
            return na.has_value();
        if (!na && a.substr(0, da) != b.substr(0, db))
            return a.substr(0, da) < b.substr(0, db);
        // Drops the part and its dot; min() stops the last part, which has no dot, from going past
        // the end.
        a.remove_prefix(std::min(da + 1, a.size()));
        b.remove_prefix(std::min(db + 1, b.size()));
    }
    return false;
}

// With no language texts given, the built-in text for the key is used.
const std::string& said(const TLStr* texts, std::string_view key) {
    return texts ? ownKeyText(*texts, key) : ownKeyFallback(key);
}

// A number of a warning: three significant digits, as an inspector reads a trend.
std::string shortNumber(double value) {
    // Zero and non-finite values skip the rounding, where log10 would give no usable exponent.
    if (value == 0 || !std::isfinite(value))
        return formatCellNumber(value);
    // Scales so that three digits lie before the point: 12345 gives scale 0.01, 123.45 rounds to
    // 123, result 12300; 0.012345 gives scale 10000 and 0.0123.
    const double scale = std::pow(10.0, 2 - std::floor(std::log10(std::abs(value))));
    return formatCellNumber(std::round(value * scale) / scale);
}

// A value of a step: "> 999" where it was given as a limit.
std::string boundNumber(const TrendPoint& p) {
    return p.limitSign ? std::string(1, p.limitSign) + " " + shortNumber(p.value)
                       : shortNumber(p.value);
}

} // namespace

std::string_view trendColumnName(TrendColumn column) {
    return infoOf(column).name;
}

std::string_view trendColumnShown(TrendColumn column) {
    return infoOf(column).shown;
}

std::optional<TrendColumn> trendColumnNamed(std::string_view name) {
    // Matches the internal or the shown name, ignoring ASCII case, so "riso" finds Riso.
    for (TrendColumn c : TrendColumns)
        if (text::lowerAscii(name) == text::lowerAscii(infoOf(c).name) ||
            text::lowerAscii(name) == text::lowerAscii(infoOf(c).shown))
            return c;
    return std::nullopt;
}

std::string_view trendColumnUnit(TrendColumn column) {
    return infoOf(column).unit;
}

LimitSide faultSide(TrendColumn column) {
    return infoOf(column).fault;
}

HistoryTable buildHistoryTable(const std::vector<HistoryInspection>& inspections,
                               const std::vector<CircuitValue>& values) {
    HistoryTable table;
    // By day, and within a day as they were archived, the one not archived (id 0) last.
    std::vector<HistoryInspection> ordered = inspections;
    // Orders by day, then by archive id, with id 0 mapped to INT64_MAX so the unarchived one sorts
    // last; stable_sort keeps the given order of equal keys.
    const auto order = [](const HistoryInspection& h) {
        return std::pair{h.date, h.id == 0 ? INT64_MAX : h.id};
    };
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const HistoryInspection& a, const HistoryInspection& b) {
                         return order(a) < order(b);
                     });
    // One column per day: the same inspection kept twice (as received and as signed, or a file
    // beside its archived copy) is one inspection, the later giving each circuit's value.
    std::map<int64_t, size_t> columnOf;
    for (const HistoryInspection& h : ordered) {
        // A later inspection on the same day replaces the column's inspection record, but an
        // earlier next-test date survives when the later one has none.
        if (table.inspections.empty() || table.inspections.back().date != h.date) {
            table.inspections.push_back(h);
        } else {
            HistoryInspection& day = table.inspections.back();
            const std::optional<CalendarDate> next = day.nextTest;
            day = h;
            if (!day.nextTest)
                day.nextTest = next;
        }
        // Each inspection id points at its merged day column; emplace keeps the first column for a
        // repeated id.
        columnOf.emplace(h.id, table.inspections.size() - 1);
    }
    // Each column's values, in the inspections' order; a circuit's value of a later inspection
    // of the day replaces an earlier one's.
    using CircuitKey =
        std::tuple<TrendColumn, std::string, std::string, std::string_view, std::string_view>;
    // Circuits with both a board and a circuit number are keyed by numbers alone, so a renamed
    // circuit keeps its key; the others are keyed by names.
    const auto keyOf = [](const CircuitValue& v) {
        const bool numbered = !v.boardNumber.empty() && !v.circuitNumber.empty();
        return CircuitKey{v.column, v.boardNumber, v.circuitNumber,
                          numbered ? std::string_view() : v.boardName,
                          numbered ? std::string_view() : v.circuitName};
    };
    std::vector<const CircuitValue*> sorted;
    std::map<int64_t, size_t> rank;
    for (size_t i = 0; i < ordered.size(); ++i)
        rank.emplace(ordered[i].id, i);
    // Values of inspections not in the list are dropped; the rest are put in the inspections'
    // order, which is what makes "later" below mean later in the day.
    for (const CircuitValue& v : values)
        if (rank.count(v.inspection))
            sorted.push_back(&v);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const CircuitValue* a, const CircuitValue* b) {
                         return rank.at(a->inspection) < rank.at(b->inspection);
                     });
    std::vector<std::vector<const CircuitValue*>> byInspection(table.inspections.size());
    std::vector<std::map<CircuitKey, int64_t>> giver(table.inspections.size());
    // giver ends up holding, per day column and key, the last inspection that gave a value; the
    // erase below then removes the day's earlier values for that key. If inspections 5 and 9 on
    // one day both give a circuit's Riso, only 9's is kept, while a circuit measured only by 5
    // keeps 5's.
    for (const CircuitValue* v : sorted) {
        const size_t column = columnOf.at(v->inspection);
        giver[column].insert_or_assign(keyOf(*v), v->inspection);
        byInspection[column].push_back(v);
    }
    for (size_t column = 0; column < byInspection.size(); ++column)
        std::erase_if(byInspection[column], [&](const CircuitValue* v) {
            return giver[column].at(keyOf(*v)) != v->inspection;
        });

    // Each column's lines, joined inspection by inspection.
    auto& lines = table.circuits;
    // Per trend column, the indices into lines of that column's lines, in creation order;
    // joinCircuits returns positions into this list, not into lines.
    std::array<std::vector<size_t>, TrendColumns.size()> linesOf;
    for (size_t i = 0; i < byInspection.size(); ++i) {
        for (TrendColumn column : TrendColumns) {
            std::vector<const CircuitValue*> here;
            for (const CircuitValue* v : byInspection[i])
                if (v->column == column)
                    here.push_back(v);
            if (here.empty())
                continue;
            std::vector<size_t>& own = linesOf[static_cast<size_t>(column)];
            std::vector<CircuitIdentity> before, now;
            for (size_t l : own)
                before.push_back({lines[l].boardNumber, lines[l].boardName, lines[l].circuitNumber,
                                  lines[l].circuitName});
            for (const CircuitValue* v : here)
                now.push_back({v->boardNumber, v->boardName, v->circuitNumber, v->circuitName});
            // The day's values for this trend column are matched against the lines built so far;
            // joins[k] belongs to here[k].
            const std::vector<CircuitJoin> joins = joinCircuits(before, now);
            for (size_t k = 0; k < here.size(); ++k) {
                const CircuitValue& v = *here[k];
                size_t at = 0;
                if (joins[k].line) {
                    at = own[*joins[k].line];
                } else {
                    at = lines.size();
                    own.push_back(at);
                    lines.push_back({});
                    lines.back().column = v.column;
                    lines.back().cells.resize(table.inspections.size());
                }
                HistoryCircuit& c = lines[at];
                c.cells[i] = HistoryCell{v.shown,  v.number, v.limitSign,
                                         v.failed, v.limit,  joins[k].nameOnly};
                // The identity fields take the latest value joined to the line, so a renamed
                // circuit shows its newest name; site likewise ends as the last value's.
                c.boardNumber = v.boardNumber;
                c.boardName = v.boardName;
                c.circuitNumber = v.circuitNumber;
                c.circuitName = v.circuitName;
                table.site = v.site;
            }
        }
    }
    // A circuit the site's latest inspection with values has in no column is gone.
    if (const auto latest = std::find_if(byInspection.rbegin(), byInspection.rend(),
                                         [](const auto& v) { return !v.empty(); });
        latest != byInspection.rend()) {
        // Converts the reverse iterator to an index: with 4 columns and the latest non-empty one
        // at index 2, rend minus latest is 3, minus 1 gives 2.
        const size_t at = static_cast<size_t>(byInspection.rend() - latest) - 1;
        using Who =
            std::tuple<std::string_view, std::string_view, std::string_view, std::string_view>;
        const auto who = [](const HistoryCircuit& c) {
            return Who{c.boardNumber, c.boardName, c.circuitNumber, c.circuitName};
        };
        // A circuit counts as present when any of its lines, in any trend column, has a cell in
        // that latest column; matching uses all four identity fields.
        std::set<Who> present;
        for (const HistoryCircuit& c : lines)
            if (c.cells[at])
                present.insert(who(c));
        for (HistoryCircuit& c : lines)
            c.gone = present.count(who(c)) == 0;
    }
    // Sorts by trend column, then by board and circuit numbers in instrument order, with names
    // breaking ties; the sort is stable, so equal lines keep their creation order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const HistoryCircuit& a, const HistoryCircuit& b) {
                         if (a.column != b.column)
                             return a.column < b.column;
                         if (a.boardNumber != b.boardNumber)
                             return numberBefore(a.boardNumber, b.boardNumber);
                         if (a.boardName != b.boardName)
                             return a.boardName < b.boardName;
                         if (a.circuitNumber != b.circuitNumber)
                             return numberBefore(a.circuitNumber, b.circuitNumber);
                         return a.circuitName < b.circuitName;
                     });
    return table;
}

std::vector<CircuitJoin> joinCircuits(const std::vector<CircuitIdentity>& lines,
                                      const std::vector<CircuitIdentity>& circuits) {
    // Entries never joined stay value-initialised, which buildHistoryTable reads as no line.
    std::vector<CircuitJoin> out(circuits.size());
    std::vector<bool> taken(lines.size(), false);
    std::vector<bool> joined(circuits.size(), false);
    using Pair = std::pair<std::string_view, std::string_view>;
    const auto numbered = [](const CircuitIdentity& c) {
        return !c.boardNumber.empty() && !c.circuitNumber.empty();
    };
    // The lines by their numbers and by their names, each in the lines' order.
    std::map<Pair, std::vector<size_t>> byNumber, byName;
    for (size_t l = 0; l < lines.size(); ++l) {
        if (numbered(lines[l]))
            byNumber[{lines[l].boardNumber, lines[l].circuitNumber}].push_back(l);
        // Only numbered lines enter byNumber; every line enters byName, even one with empty names.
        byName[{lines[l].boardName, lines[l].circuitName}].push_back(l);
    }
    // Takes the first line under the key, in the lines' order, that is still free and passes fits;
    // each line is joined at most once.
    const auto join = [&](const std::map<Pair, std::vector<size_t>>& index, const Pair& key,
                          size_t k, bool nameOnly, auto fits) {
        const auto it = index.find(key);
        if (it == index.end())
            return;
        for (size_t l : it->second)
            if (!taken[l] && fits(lines[l])) {
                taken[l] = joined[k] = true;
                out[k] = {l, nameOnly};
                return;
            }
    };
    const auto any = [](const CircuitIdentity&) { return true; };
    for (size_t k = 0; k < circuits.size(); ++k) {
        const CircuitIdentity& c = circuits[k];
        if (numbered(c))
            join(byNumber, {c.boardNumber, c.circuitNumber}, k, false,
                 [&](const CircuitIdentity& l) {
                     return l.boardName == c.boardName && l.circuitName == c.circuitName;
                 });
    }
    for (size_t k = 0; k < circuits.size(); ++k)
        if (!joined[k] && !circuits[k].circuitName.empty())
            join(byName, {circuits[k].boardName, circuits[k].circuitName}, k, true, any);
    for (size_t k = 0; k < circuits.size(); ++k)
        if (!joined[k] && numbered(circuits[k]))
            join(byNumber, {circuits[k].boardNumber, circuits[k].circuitNumber}, k, false, any);
    return out;
}

TrendSettings readTrendSettings(const PrivateProfile& settings) {
    TrendSettings out;
    const auto ini = IniDocument::load(settings.path());
    // A missing or blank key keeps the default. An unreadable or out-of-range key keeps it too and
    // is listed with its key, its text and the value kept. If the file cannot be loaded, every key
    // reads as blank.
    auto read = [&](std::string_view key, double& value, auto inRange) {
        const std::string written(
            text::trim(ini ? ini->read(CheckLimits::Section, key) : std::string()));
        if (written.empty())
            return;
        const auto number = text::settingNumber(written);
        if (number && inRange(*number))
            value = *number;
        else
            out.unreadable.push_back({std::string(key), written, value});
    };
    // Accepted ranges: the Riso factor strictly between 0 and 1, the Zloop factor above 1 up to
    // 100, and the interval a whole number of months from 1 to 600.
    read("RisoStepFactor", out.risoStepFactor, [](double f) { return f > 0 && f < 1; });
    read("ZloopStepFactor", out.zloopStepFactor, [](double f) { return f > 1 && f <= 100; });
    // No interval by default: told as 0 where it cannot be read.
    double months = 0;
    read("TestIntervalMonths", months,
         [](double m) { return m >= 1 && m <= 600 && m == std::floor(m); });
    if (months > 0)
        out.testIntervalMonths = static_cast<int>(months);
    return out;
}

const char* warningKindName(WarningKind kind) {
    return kind == WarningKind::Drift ? "drift" : "step";
}

std::optional<CalendarDate> assumedNextTest(const HistoryTable& table,
                                            const TrendSettings& settings, CalendarDate from) {
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < table.inspections.size(); ++i)
        gaps.push_back(dayNumber(table.inspections[i].date) -
                       dayNumber(table.inspections[i - 1].date));
    // With fewer than two inspections there is no gap, so the result is the configured interval
    // counted from `from`, or nothing.
    if (gaps.empty())
        return settings.testIntervalMonths
                   ? std::optional(addMonths(from, *settings.testIntervalMonths))
                   : std::nullopt;
    std::sort(gaps.begin(), gaps.end());
    const size_t middle = gaps.size() / 2;
    // Median gap in whole days: gaps 300, 365, 400 and 420 give (365 + 400) / 2 = 382; an odd
    // count takes the middle one.
    const int64_t median = gaps.size() % 2 ? gaps[middle] : (gaps[middle - 1] + gaps[middle]) / 2;
    return dateOfDay(dayNumber(from) + median);
}

std::vector<HistoryWarning> analyse(const HistoryTable& table, const TrendSettings& settings) {
    std::vector<HistoryWarning> out;
    for (size_t c = 0; c < table.circuits.size(); ++c) {
        const HistoryCircuit& circuit = table.circuits[c];
        // A circuit taken out is no circuit to act on.
        if (circuit.gone)
            continue;
        const bool logScale = circuit.column == TrendColumn::Riso;
        // The values that are numbers, not limits; the latest inspection's limit and next test.
        std::vector<TrendPoint> points;
        std::optional<double> limit;
        std::optional<CalendarDate> nextTest;
        bool assumed = false;
        for (size_t i = 0; i < circuit.cells.size() && i < table.inspections.size(); ++i) {
            const auto& cell = circuit.cells[i];
            if (!cell)
                continue;
            // The latest limit known: a fuse typed once holds until another is.
            if (cell->limit)
                limit = cell->limit;
            // Reassigned on every day that has a cell, so nextTest and assumed end up as those of
            // the latest day on which this circuit was measured.
            nextTest = table.inspections[i].nextTest;
            assumed = !nextTest;
            if (assumed)
                nextTest = assumedNextTest(table, settings, table.inspections[i].date);
            // Only plain numbers enter the trend; Riso also needs a positive value for its
            // logarithm.
            if (cell->number && !cell->limitSign && std::isfinite(*cell->number) &&
                (!logScale || *cell->number > 0))
                points.push_back({table.inspections[i].date, *cell->number, 0});
        }
        const bool below = faultSide(circuit.column) == LimitSide::Below;
        if (points.size() >= 3 && limit && *limit > 0 && nextTest) {
            // Least squares of the value (its logarithm for Riso) over the day.
            const double x0 = static_cast<double>(dayNumber(points.front().date));
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            for (const TrendPoint& p : points) {
                const double x = static_cast<double>(dayNumber(p.date)) - x0;
                const double y = logScale ? std::log10(p.value) : p.value;
                sx += x;
                sy += y;
                sxx += x * x;
                sxy += x * y;
            }
            const double n = static_cast<double>(points.size());
            const double spread = n * sxx - sx * sx;
            // spread is zero when every point falls on the same day, which leaves no slope.
            if (spread > 0) {
                const double slope = (n * sxy - sx * sy) / spread;
                const double intercept = (sy - slope * sx) / n;
                const double target = logScale ? std::log10(*limit) : *limit;
                // Only a trend moving toward the fault side can reach the limit.
                if (below ? slope < 0 : slope > 0) {
                    // The day on which the fitted line meets the limit. Riso 100, 50 and 25 at
                    // days 0, 365 and 730 with limit 1 falls 0.30103 in log per 365 days from 2,
                    // so the limit's 0 is reached at day 2 / (0.30103 / 365), about 2425.
                    const double day = x0 + (target - intercept) / slope;
                    const double next = static_cast<double>(dayNumber(*nextTest));
                    if (day <= next) {
                        HistoryWarning w;
                        w.kind = WarningKind::Drift;
                        w.circuit = c;
                        w.column = circuit.column;
                        w.points = points;
                        w.limit = *limit;
                        const double first =
                            static_cast<double>(dayNumber({FirstCalendarYear, 1, 1}));
                        // The crossing lies before the first point when the fit already starts
                        // past the limit, possibly far back, so it is floored at 1 January of
                        // FirstCalendarYear before becoming a date.
                        w.limitReached =
                            dateOfDay(static_cast<int64_t>(std::floor(std::max(day, first))));
                        w.nextTest = *nextTest;
                        w.nextTestAssumed = assumed;
                        out.push_back(std::move(w));
                    }
                }
            }
        }
        // The step compares the latest two numbers, limits included: "> 999" is at least 999.
        std::vector<TrendPoint> bounds;
        // Unlike the drift points, these keep limit values with their sign and allow zero and
        // negative values.
        for (size_t i = 0; i < circuit.cells.size() && i < table.inspections.size(); ++i)
            if (const auto& cell = circuit.cells[i];
                cell && cell->number && std::isfinite(*cell->number))
                bounds.push_back({table.inspections[i].date, *cell->number, cell->limitSign});
        if (bounds.size() >= 2 &&
            (circuit.column == TrendColumn::Riso || circuit.column == TrendColumn::Zloop)) {
            const TrendPoint& before = bounds[bounds.size() - 2];
            const TrendPoint& now = bounds.back();
            // A fall needs the latest at most its number and the one before at least its own;
            // a rise the other way round. A bound on the other side leaves the step unknown.
            const bool fall = circuit.column == TrendColumn::Riso;
            // For Riso, a '>' now or a '<' before could hide a value that is no fall; for Zloop
            // the signs swap.
            const bool knowable =
                now.limitSign != (fall ? '>' : '<') && before.limitSign != (fall ? '<' : '>');
            // The tolerance keeps a change exactly at the factor from counting: with factor 0.1, 7
            // then 0.7 is no step, while 7 then 0.69 is one.
            const bool step =
                fall ? now.value < before.value * settings.risoStepFactor * (1 - StepTolerance)
                     : now.value > before.value * settings.zloopStepFactor * (1 + StepTolerance);
            if (knowable && before.value > 0 && step) {
                HistoryWarning w;
                w.kind = WarningKind::Step;
                w.circuit = c;
                w.column = circuit.column;
                w.previous = before;
                w.current = now;
                // The actual ratio, for example about 0.0986 for 7 followed by 0.69.
                w.factor = now.value / before.value;
                out.push_back(std::move(w));
            }
        }
    }
    return out;
}

std::string circuitLabel(const HistoryCircuit& circuit) {
    // Board "A", number "3" and name "Kitchen" give "A / 3 Kitchen"; without a number the result
    // is "A / Kitchen".
    std::string out = circuit.boardName + " / ";
    if (!circuit.circuitNumber.empty())
        out += circuit.circuitNumber + " ";
    return out + circuit.circuitName;
}

std::string warningText(const HistoryTable& table, const HistoryWarning& warning,
                        const TLStr* texts) {
    // An index outside the table gives an empty circuit label.
    const std::string who = warning.circuit < table.circuits.size()
                                ? circuitLabel(table.circuits[warning.circuit])
                                : std::string();
    const std::string_view name = trendColumnShown(warning.column);
    const std::string_view unit = trendColumnUnit(warning.column);
    if (warning.kind == WarningKind::Drift) {
        // A drift lists every point's value and date, comma-separated, and uses the assumed-date
        // text when no next test was recorded.
        std::string values, dates;
        for (const TrendPoint& p : warning.points) {
            values += (values.empty() ? "" : ", ") + shortNumber(p.value);
            dates += (dates.empty() ? "" : ", ") + isoDate(p.date);
        }
        return text::withArgs(
            said(texts, warning.nextTestAssumed ? "TrendDriftAssumed_40" : "TrendDrift_40"),
            {who, name, values, unit, dates, shortNumber(warning.limit),
             isoDate(warning.limitReached), isoDate(warning.nextTest)});
    }
    // Step values keep their limit sign through boundNumber; the factor is rounded to three
    // significant digits.
    return text::withArgs(said(texts, "TrendStep_40"),
                          {who, name, boundNumber(warning.previous), unit,
                           isoDate(warning.previous.date), boundNumber(warning.current),
                           isoDate(warning.current.date), shortNumber(warning.factor)});
}

} // namespace zarn
