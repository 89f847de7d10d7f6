// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/HistoryPlot.h"

#include "core/lang/LanguageKeys.h"
#include "print/DisplayText.h"

#include <QFontMetricsF>
#include <QPen>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace zarn {

// Two rows of the table are one circuit only when all four of these strings match exactly, so rows
// of one circuit in different columns share a key.
HistoryCircuitKey historyCircuitKey(const HistoryCircuit& circuit) {
    return {circuit.boardNumber, circuit.boardName, circuit.circuitNumber, circuit.circuitName};
}

// Numbers each distinct key by its first appearance in table.circuits and records that number for
// every row. For example, rows A (Riso), B (Riso) and A (Zloop) give keys [A, B] and keyOf [0, 1,
// 0].
HistoryCircuitIndex historyCircuitIndex(const HistoryTable& table) {
    HistoryCircuitIndex index;
    index.keyOf.reserve(table.circuits.size());
    // Looked up by a map: a site of tens of thousands of circuits is no quadratic search.
    std::map<HistoryCircuitKey, size_t> known;
    for (const HistoryCircuit& circuit : table.circuits) {
        HistoryCircuitKey key = historyCircuitKey(circuit);
        // The candidate number keys.size() is stored only when the key is new; for a key seen
        // before, `at` points at the number it already has.
        const auto [at, added] = known.try_emplace(key, index.keys.size());
        if (added)
            index.keys.push_back(std::move(key));
        index.keyOf.push_back(at->second);
    }
    return index;
}

// Builds the whole index and keeps only the distinct keys, so positions here match
// HistoryCircuitIndex::keys.
std::vector<HistoryCircuitKey> historyCircuits(const HistoryTable& table) {
    return historyCircuitIndex(table).keys;
}

// A warning names a row of table.circuits, which keyOf turns into the circuit's key. A warning on
// any column's row therefore marks the circuit everywhere. Warnings whose row is out of range are
// ignored.
std::vector<bool> historyWarnedKeys(const HistoryCircuitIndex& index,
                                    const std::vector<HistoryWarning>& warnings) {
    std::vector<bool> warned(index.keys.size(), false);
    for (const HistoryWarning& w : warnings)
        if (w.circuit < index.keyOf.size())
            warned[index.keyOf[w.circuit]] = true;
    return warned;
}

HistoryLineStyle historyStyle(size_t index) {
    // Told apart from each other, from the warning mark's colour and from the failed marks.
    static const std::array<QColor, 8> palette = {
        QColor(31, 90, 180), QColor(40, 140, 60), QColor(120, 60, 170), QColor(0, 140, 150),
        QColor(120, 80, 40), QColor(90, 90, 90),  QColor(0, 50, 110),   QColor(170, 60, 130)};
    // Dashed and dotted are the limits' and the drifts' lines: the patterns here are others.
    static constexpr std::array<Qt::PenStyle, 4> patterns = {Qt::SolidLine, Qt::DashDotLine,
                                                             Qt::DashDotDotLine, Qt::SolidLine};
    static constexpr std::array<HistoryMark, 4> marks = {
        HistoryMark::Circle, HistoryMark::Square, HistoryMark::Triangle, HistoryMark::Diamond};
    // The colour cycles every 8 indices, and the pattern and mark change with each block of 8.
    // Index 11 gives palette[3], DashDotLine and Square. Index 32 gives group 0 again and looks
    // like index 0, so looks repeat every 32. Patterns 0 and 3 are both solid, but their marks
    // differ.
    const size_t group = index / palette.size() % marks.size();
    return {palette[index % palette.size()], patterns[group], marks[group]};
}

// Only the colour of historyStyle's result, so a colour taken here always agrees with the style
// used for lines.
QColor historyColour(size_t index) {
    return historyStyle(index).colour;
}

// The width is doubled for a warned circuit. The pattern comes from the style.
QPen historyPen(const HistoryLineStyle& style, double width, bool warned) {
    QPen pen(style.colour, warned ? width * 2 : width);
    pen.setStyle(style.pattern);
    return pen;
}

// Shapes are centred on `at`. The triangle and diamond reach 1.1 to 1.3 times r. Fill and outline
// come from the painter's current brush and pen, which callers set beforehand.
void drawHistoryMark(QPainter& painter, HistoryMark mark, QPointF at, double r) {
    switch (mark) {
    case HistoryMark::Circle:
        painter.drawEllipse(at, r, r);
        break;
    case HistoryMark::Square:
        painter.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
        break;
    case HistoryMark::Triangle:
        painter.drawPolygon(QPolygonF{at + QPointF(0, -r * 1.2), at + QPointF(r * 1.1, r * 0.8),
                                      at + QPointF(-r * 1.1, r * 0.8)});
        break;
    case HistoryMark::Diamond:
        painter.drawPolygon(QPolygonF{at + QPointF(0, -r * 1.3), at + QPointF(r * 1.3, 0),
                                      at + QPointF(0, r * 1.3), at + QPointF(-r * 1.3, 0)});
        break;
    }
}

// Each call rebuilds the whole index and the warned list from the table. A key outside the table's
// circuits gives false.
bool historyWarned(const HistoryTable& table, const std::vector<HistoryWarning>& warnings,
                   size_t key) {
    const std::vector<bool> warned = historyWarnedKeys(historyCircuitIndex(table), warnings);
    return key < warned.size() && warned[key];
}

// A column is kept once any of its rows has a cell holding a number. The break stops scanning that
// column's rows at the first hit. Empty cells and cells with only a limit do not count.
std::vector<TrendColumn> measuredColumns(const HistoryTable& table) {
    std::vector<TrendColumn> columns;
    for (TrendColumn column : TrendColumns)
        for (const HistoryCircuit& circuit : table.circuits)
            if (circuit.column == column &&
                std::any_of(circuit.cells.begin(), circuit.cells.end(),
                            [](const auto& cell) { return cell && cell->number; })) {
                columns.push_back(column);
                break;
            }
    return columns;
}

// Works out the index and warned keys for this one column. Callers drawing several columns can
// build them once and use the other overload.
std::vector<HistorySeries> historySeries(const HistoryTable& table, TrendColumn column,
                                         const std::vector<HistoryWarning>& warnings) {
    const HistoryCircuitIndex index = historyCircuitIndex(table);
    return historySeries(table, column, warnings, index, historyWarnedKeys(index, warnings));
}

// `index` and `warnedKeys` must come from this same `table`, since keyOf is indexed by row and
// warnedKeys by key. The drift pointers point into `warnings` and are used only inside this call.
std::vector<HistorySeries> historySeries(const HistoryTable& table, TrendColumn column,
                                         const std::vector<HistoryWarning>& warnings,
                                         const HistoryCircuitIndex& index,
                                         const std::vector<bool>& warnedKeys) {
    // Each circuit's drift, the last one given for it.
    std::vector<const HistoryWarning*> drifts(table.circuits.size(), nullptr);
    for (const HistoryWarning& w : warnings)
        if (w.circuit < drifts.size() && w.kind == WarningKind::Drift)
            drifts[w.circuit] = &w;
    std::vector<HistorySeries> all;
    for (size_t i = 0; i < table.circuits.size(); ++i) {
        const HistoryCircuit& circuit = table.circuits[i];
        // Rows of other columns are skipped, but `i` still counts every row, so s.circuit stays an
        // index into table.circuits.
        if (circuit.column != column)
            continue;
        HistorySeries s;
        s.circuit = i;
        s.key = index.keyOf[i];
        s.label = toDisplay(circuitLabel(circuit));
        // Warned in any column: the circuit is one, its look the same in every chart.
        s.warned = warnedKeys[s.key];
        // The style is taken by key, not by row, so a circuit looks the same in every column's
        // chart and in the legend.
        s.style = historyStyle(s.key);
        s.colour = s.style.colour;
        // Cells are paired with inspections by position. Cells beyond the last inspection are
        // ignored. A cell without a number can still contribute a limit.
        for (size_t at = 0; at < circuit.cells.size() && at < table.inspections.size(); ++at) {
            const auto& cell = circuit.cells[at];
            if (!cell)
                continue;
            const CalendarDate date = table.inspections[at].date;
            if (cell->number)
                s.values.push_back({date, *cell->number, cell->failed});
            if (cell->limit)
                s.limits.push_back({date, *cell->limit, false});
        }
        // The reach point is the drift's day and the limit it reaches. It is never marked as
        // failed.
        if (drifts[i])
            s.reaches = HistorySeries::Point{drifts[i]->limitReached, drifts[i]->limit, false};
        // A row with no numbered values gets no series, even if it has limits or a drift.
        if (!s.values.empty())
            all.push_back(std::move(s));
    }
    return all;
}

// The table is indexed by the column's underlying value, so its order must follow TrendColumn's.
// Without `texts` the English name is used.
QString historyChartTitle(const TLStr* texts, TrendColumn column) {
    static constexpr std::array<std::pair<const char*, const char*>, 5> keys = {{
        {"HistRiso_30", "Insulation resistance"},
        {"HistRLow_30", "Continuity"},
        {"HistZloop_30", "Loop impedance"},
        {"HistIpsc_30", "Prospective short-circuit current"},
        {"HistRcdTime_30", "RCD trip time"},
    }};
    const auto& [key, english] = keys[static_cast<size_t>(column)];
    const std::string name = texts ? ownKeyText(*texts, key) : std::string(english);
    return toDisplay(name + " " + std::string(trendColumnShown(column)) + " (" +
                     std::string(trendColumnUnit(column)) + ")");
}

// Only Riso is logarithmic. Every other column gets a linear axis from valueAxis.
bool logarithmicScale(TrendColumn column) {
    return column == TrendColumn::Riso;
}

namespace {

// Where a legend entry's text starts, in its font's line heights: after the piece of line, and
// the warning triangle of a warned circuit.
double legendTextOffset(bool warned) {
    // The line piece drawn by drawLegend ends at 1.6 line heights. The warning triangle, centred
    // at 2.3 with half-width 0.45, ends at 2.75, so the text starts at 2 or 3.
    return warned ? 3.0 : 2.0;
}

// A step of 1, 2 or 5 times a power of ten near `range` / 5.
double niceStep(double range) {
    // The range must be positive, which valueAxis ensures. For range 12: raw 2.4, power 1, step 5.
    // For range 37: raw 7.4, above 5, so step 10. For range 0.3: raw 0.06, power 0.01, step 0.1.
    const double raw = range / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

// Six significant digits, or three from a million upwards, so 1000000 prints as 1e+06 instead of a
// long digit string.
QString tickText(double value) {
    return QString::number(value, 'g', std::abs(value) >= 1e6 ? 3 : 6);
}

} // namespace

// Limits count as well as values, so a dashed limit line stays inside the axis.
ValueAxis valueAxis(const std::vector<HistorySeries>& series, bool logarithmic) {
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (const HistorySeries& s : series)
        for (const auto* points : {&s.values, &s.limits})
            for (const HistorySeries::Point& p : *points) {
                // Zero and negative values have no logarithm, so they are left out here. The
                // chart's y mapping puts them on the axis floor.
                if (logarithmic && p.value <= 0)
                    continue;
                low = std::min(low, p.value);
                high = std::max(high, p.value);
            }
    // When no point was taken, both ends fall back to 1. That gives 0.1 to 10 on a log axis and 0
    // to 1 on a linear one.
    if (low > high)
        low = high = 1;
    ValueAxis axis;
    if (logarithmic) {
        // A value on a whole decade (a limit of 1 MΩ) stands above the axis's end, not on it.
        low = std::pow(10.0, std::floor(std::log10(low * 0.999)));
        high = std::pow(10.0, std::ceil(std::log10(high * 1.001)));
        // Guarantees at least one decade between the ends.
        if (high <= low)
            high = low * 10;
        // The 1.0001 tolerance keeps rounding in the repeated multiplication from dropping the top
        // decade. For 0.1 to 10 the ticks are 0.1, 1 and 10.
        for (double t = low; t <= high * 1.0001; t *= 10)
            axis.ticks.push_back(t);
    } else {
        // A linear axis always includes 0, while negative values stay below it.
        low = std::min(0.0, low);
        if (high <= low)
            high = low + 1;
        const double step = niceStep(high - low);
        // Both ends snap outward to whole steps. Values from 3 to 37 give step 10, axis 0 to 40
        // and ticks 0, 10, 20, 30, 40.
        low = std::floor(low / step) * step;
        high = std::ceil(high / step) * step;
        for (double t = low; t <= high + step / 1000; t += step)
            axis.ticks.push_back(std::abs(t) < step / 1000 ? 0 : t);
    }
    axis.low = low;
    axis.high = high;
    return axis;
}

std::pair<int64_t, int64_t> dateRange(const HistoryTable& table,
                                      const std::vector<HistorySeries>& series) {
    // The first inspection sets both ends. With no inspections both stay 0 and are then widened.
    int64_t first = 0, last = 0;
    for (size_t i = 0; i < table.inspections.size(); ++i) {
        const int64_t day = dayNumber(table.inspections[i].date);
        first = i == 0 ? day : std::min(first, day);
        last = i == 0 ? day : std::max(last, day);
    }
    // One inspection, or several on one day, gives a span of 366 days centred on it. After this
    // the span is always positive.
    if (last <= first) {
        first -= 183;
        last += 183;
    }
    // Drift reach dates only extend the end of the range, never its start.
    for (const HistorySeries& s : series)
        if (s.reaches)
            last = std::max(last, dayNumber(s.reaches->date));
    return {first, last};
}

// Takes the series of every column, so each chart laid out with this range puts a date at the same
// x and includes the latest drift of any column.
std::pair<int64_t, int64_t> historyDateRange(const HistoryTable& table,
                                             const std::vector<HistoryWarning>& warnings) {
    std::vector<HistorySeries> all;
    for (TrendColumn column : TrendColumns)
        for (HistorySeries& s : historySeries(table, column, warnings))
            all.push_back(std::move(s));
    return dateRange(table, all);
}

ChartLayout layOutChart(const QRectF& rect, const HistoryTable& table, TrendColumn column,
                        const std::vector<HistorySeries>& series, const QString& title,
                        const QFont& font, std::optional<std::pair<int64_t, int64_t>> days) {
    ChartLayout chart;
    const QFontMetricsF metrics(font);
    // The font's line height is the unit for the margins. The frame starts 1.5 lines below the
    // title's top and ends 1.2 lines above the rect's bottom, for the date labels. On the left it
    // leaves the widest tick text plus a gap.
    const double line = metrics.height();
    chart.logarithmic = logarithmicScale(column);
    chart.labels.push_back({rect.topLeft(), title});

    const ValueAxis axis = valueAxis(series, chart.logarithmic);
    const double low = axis.low, high = axis.high;
    const std::vector<double>& ticks = axis.ticks;
    chart.low = low;
    chart.high = high;

    double labelWidth = 0;
    for (double t : ticks)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(tickText(t)));
    const double gap = line / 3;
    chart.frame = QRectF(rect.left() + labelWidth + gap, rect.top() + line * 1.5,
                         rect.width() - labelWidth - gap * 2, rect.height() - line * 2.7);
    const QRectF& f = chart.frame;
    // A rect too small for a frame returns just the title, the axis ends and the scale, with no
    // grid, lines or points.
    if (f.width() <= 0 || f.height() <= 0)
        return chart;

    // Maps a value to its share of the axis, measured up from the frame's bottom. On 0 to 40, the
    // value 10 sits a quarter of the way up. On a log axis from 0.1 to 10, the value 1 sits
    // halfway. Values outside the axis are clamped onto the frame's edge.
    const auto y = [&](double value) {
        const double share = chart.logarithmic
                                 ? (std::log10(std::max(value, low)) - std::log10(low)) /
                                       (std::log10(high) - std::log10(low))
                                 : (value - low) / (high - low);
        return f.bottom() - std::clamp(share, 0.0, 1.0) * f.height();
    };
    // Given `days` put every chart on one shared date axis. Otherwise the chart uses its own
    // range.
    const auto [first, last] = days ? *days : dateRange(table, series);
    // A range from dateRange has last > first, so this division has a positive divisor.
    const auto x = [&](const CalendarDate& date) {
        return f.left() + static_cast<double>(dayNumber(date) - first) /
                              static_cast<double>(last - first) * f.width();
    };

    // Each tick text is right-aligned a gap left of the frame and vertically centred on its grid
    // line.
    for (double t : ticks) {
        chart.grid.emplace_back(f.left(), y(t), f.right(), y(t));
        const QString text = tickText(t);
        chart.labels.push_back(
            {QPointF(f.left() - gap - metrics.horizontalAdvance(text), y(t) - line / 2), text});
    }
    // Every inspection's date, unless it would run into the one after: the latest is always
    // there, the one that tells how old the history is.
    for (const HistoryInspection& i : table.inspections)
        chart.grid.emplace_back(x(i.date), f.top(), x(i.date), f.bottom());
    // Walks from the table's last inspection backwards. `free` is the left edge of the label
    // placed last. Starting at HUGE_VAL means the first label visited is always placed.
    std::vector<ChartLayout::Label> dates;
    double free = HUGE_VAL;
    for (auto i = table.inspections.rbegin(); i != table.inspections.rend(); ++i) {
        const QString text = QString::fromStdString(isoDate(i->date));
        const double width = metrics.horizontalAdvance(text);
        // Clamped so that labels near the chart's ends stay inside `rect`.
        const double left = std::clamp(x(i->date) - width / 2, rect.left(), rect.right() - width);
        // Drops a label whose right edge plus two gaps would reach the label already placed to its
        // right.
        if (left + width + gap * 2 > free)
            continue;
        dates.push_back({QPointF(left, f.bottom() + gap), text});
        free = left;
    }
    // Reversed back into table order and appended after the title and tick texts.
    chart.labels.insert(chart.labels.end(), dates.rbegin(), dates.rend());

    for (size_t n = 0; n < series.size(); ++n) {
        const HistorySeries& s = series[n];
        ChartLayout::Line values{{}, s.colour, false,           false,
                                 n,  s.warned, s.style.pattern, s.style.mark};
        for (const HistorySeries::Point& p : s.values) {
            const QPointF at(x(p.date), y(p.value));
            values.points << at;
            // Collects every value's position across all series, unlike `failed`, which takes only
            // failed results.
            chart.points.push_back(at);
            if (p.failed)
                chart.failed.push_back(at);
        }
        // The dotted reach runs from the newest value's position to the drift's date and limit. It
        // is pushed before the value line so that the value line is drawn over it.
        if (s.reaches && !values.points.isEmpty())
            chart.lines.push_back(
                {{values.points.back(), QPointF(x(s.reaches->date), y(s.reaches->value))},
                 s.colour,
                 false,
                 true,
                 n,
                 s.warned});
        chart.lines.push_back(std::move(values));
        if (!s.limits.empty()) {
            // A limit line is dashed, has no reach, is not warned and keeps the default pattern
            // and mark.
            ChartLayout::Line limit{{}, s.colour, true, false, n};
            for (const HistorySeries::Point& p : s.limits)
                limit.points << QPointF(x(p.date), y(p.value));
            // A limit of one inspection is drawn across the chart.
            if (limit.points.size() == 1)
                limit.points = {QPointF(f.left(), limit.points[0].y()),
                                QPointF(f.right(), limit.points[0].y())};
            chart.lines.push_back(std::move(limit));
        }
    }
    return chart;
}

// Drawing order: grey grid, black frame, texts, lines, marks, then failed crosses on top. The
// painter's state is saved and restored around it.
void drawChart(QPainter& painter, const ChartLayout& chart, const QFont& font, double pen) {
    painter.save();
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(210, 210, 210), pen));
    for (const QLineF& l : chart.grid)
        painter.drawLine(l);
    painter.setPen(QPen(Qt::black, pen));
    painter.drawRect(chart.frame);
    const QFontMetricsF metrics(font);
    for (const ChartLayout::Label& label : chart.labels)
        painter.drawText(label.at + QPointF(0, metrics.ascent()), label.text);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ChartLayout::Line& l : chart.lines) {
        QPen linePen(l.colour, pen * (l.dashed ? 1 : 2));
        if (l.dashed)
            linePen.setStyle(Qt::DashLine);
        else if (l.reach)
            linePen.setStyle(Qt::DotLine);
        else
            linePen = historyPen({l.colour, l.pattern, l.mark}, pen * 2, l.warned);
        painter.setPen(linePen);
        painter.drawPolyline(l.points);
    }
    // Marks have a radius of 3 pens, 1.4 times that for a warned circuit. A failed result's cross
    // spans 2 radii each way from the point.
    const double r = pen * 3;
    for (const ChartLayout::Line& l : chart.lines) {
        // Limits and reaches get no marks. A reach's first point is the newest value, which is
        // already marked.
        if (l.dashed || l.reach)
            continue;
        painter.setPen(QPen(l.colour, pen));
        painter.setBrush(l.colour);
        for (const QPointF& p : l.points)
            drawHistoryMark(painter, l.mark, p, l.warned ? r * 1.4 : r);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(HistoryFailedColour, pen * 2));
    for (const QPointF& p : chart.failed) {
        painter.drawLine(p + QPointF(-r * 2, -r * 2), p + QPointF(r * 2, r * 2));
        painter.drawLine(p + QPointF(-r * 2, r * 2), p + QPointF(r * 2, -r * 2));
    }
    painter.restore();
}

std::vector<LegendEntry> layOutLegend(const HistoryTable& table,
                                      const std::vector<HistoryWarning>& warnings,
                                      const QFont& font, QPointF topLeft, double width, double gap,
                                      double rowGap) {
    const QFontMetricsF metrics(font);
    // The font's line height is the unit of every legend measure: the line piece, the warning
    // triangle and the text offset.
    const double mark = metrics.height();
    std::vector<LegendEntry> legend;
    double x = topLeft.x(), y = topLeft.y();
    const std::vector<HistoryCircuitKey> keys = historyCircuits(table);
    for (size_t k = 0; k < keys.size(); ++k) {
        // Always finds a row, since each key was built from one of these rows. The first matching
        // row gives the text.
        const auto circuit =
            std::find_if(table.circuits.begin(), table.circuits.end(),
                         [&](const HistoryCircuit& c) { return historyCircuitKey(c) == keys[k]; });
        // Position k in historyCircuits is also the key that historySeries stores, so the warning,
        // colour and style here match the charts.
        const bool warned = historyWarned(table, warnings, k);
        const QString text = toDisplay(circuitLabel(*circuit));
        const double entryWidth =
            mark * legendTextOffset(warned) + metrics.horizontalAdvance(text) + gap;
        // Wraps only when the entry is not first in its row. An entry wider than `width` then
        // takes a row of its own instead of wrapping again.
        if (x > topLeft.x() && x + entryWidth > topLeft.x() + width) {
            x = topLeft.x();
            y += mark + rowGap;
        }
        legend.push_back({text, historyColour(k), QPointF(x, y), historyStyle(k), warned});
        x += entryWidth;
    }
    return legend;
}

void drawLegend(QPainter& painter, const std::vector<LegendEntry>& legend, const QFont& font) {
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font);
    const double mark = metrics.height();
    // The pen grows with the font as a twelfth of a line height, but is never thinner than 1.
    const double pen = std::max(1.0, mark / 12);
    for (const LegendEntry& entry : legend) {
        // A piece of the circuit's line with its mark, as the charts draw it.
        const double middle = entry.at.y() + mark / 2;
        // Set inside the loop but undone by restore, like every other painter change here.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(historyPen(entry.style, pen * 2, entry.warned));
        // A piece 1.6 line heights long with the mark at its middle, radius a fifth of a line.
        painter.drawLine(QPointF(entry.at.x(), middle), QPointF(entry.at.x() + mark * 1.6, middle));
        painter.setPen(QPen(entry.style.colour, pen));
        painter.setBrush(entry.style.colour);
        drawHistoryMark(painter, entry.style.mark, QPointF(entry.at.x() + mark * 0.8, middle),
                        mark / 5);
        if (entry.warned) {
            // The warning triangle, with its "!".
            const QPointF at(entry.at.x() + mark * 2.3, middle);
            painter.setPen(QPen(HistoryWarningColour, pen));
            painter.setBrush(HistoryWarningColour);
            painter.drawPolygon(QPolygonF{at + QPointF(0, -mark * 0.42),
                                          at + QPointF(mark * 0.45, mark * 0.38),
                                          at + QPointF(-mark * 0.45, mark * 0.38)});
            // A white stroke above a white dot forms the "!".
            painter.setPen(QPen(Qt::white, pen * 1.5));
            painter.drawLine(at + QPointF(0, -mark * 0.2), at + QPointF(0, mark * 0.12));
            painter.drawPoint(at + QPointF(0, mark * 0.27));
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(Qt::black);
        painter.drawText(entry.at +
                             QPointF(mark * legendTextOffset(entry.warned), metrics.ascent()),
                         entry.text);
    }
    painter.restore();
}

namespace {

// The picture's width in pixels. The margin surrounds the title, each chart and the legend, and
// each chart is a fixed height.
constexpr int PictureWidth = 1200;
constexpr int PictureMargin = 16;
constexpr int PictureChartHeight = 400;

} // namespace

HistoryPicture historyPicture(const HistoryTable& table,
                              const std::vector<HistoryWarning>& warnings, const TLStr* texts) {
    HistoryPicture picture;
    std::string site = table.site;
    // Newlines in the site name would break the single-line title, so they become spaces.
    std::replace(site.begin(), site.end(), '\n', ' ');
    picture.title = toDisplay(site);
    picture.titleFont.setPixelSize(18);
    picture.titleFont.setBold(true);
    picture.font.setPixelSize(13);
    const double line = QFontMetricsF(picture.font).height();
    // 1200 - 2·16 = 1168 pixels of usable width.
    const double width = PictureWidth - 2 * PictureMargin;
    // Charts begin one margin below the title, which itself sits one margin from the top.
    double top = PictureMargin + QFontMetricsF(picture.titleFont).height() + PictureMargin;
    // One date axis down the picture: a date stands at one place in every chart.
    const std::pair<int64_t, int64_t> days = historyDateRange(table, warnings);
    // Each chart takes 400 pixels plus a margin, so the third chart starts at 32 + title height +
    // 832.
    for (TrendColumn column : measuredColumns(table)) {
        picture.charts.push_back(layOutChart(QRectF(PictureMargin, top, width, PictureChartHeight),
                                             table, column, historySeries(table, column, warnings),
                                             historyChartTitle(texts, column), picture.font, days));
        top += PictureChartHeight + PictureMargin;
    }
    // Entries are two lines apart, and rows a third of a line apart.
    picture.legend = layOutLegend(table, warnings, picture.font, QPointF(PictureMargin, top), width,
                                  line * 2, line / 3);
    // The last entry's row top plus one line and a margin. Without a legend the height ends one
    // margin below the last chart.
    if (!picture.legend.empty())
        top = picture.legend.back().at.y() + line + PictureMargin;
    // Rounded up so the last pixel row of the legend is not cut off.
    picture.size = QSize(PictureWidth, static_cast<int>(std::ceil(top)));
    return picture;
}

// The layout's coordinates start at the picture's top-left, so drawing begins at the painter's
// origin on a white fill.
void drawPicture(QPainter& painter, const HistoryPicture& picture) {
    painter.fillRect(QRect(QPoint(0, 0), picture.size), Qt::white);
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(picture.titleFont);
    painter.drawText(
        QPointF(PictureMargin, PictureMargin + QFontMetricsF(picture.titleFont).ascent()),
        picture.title);
    painter.restore();
    for (const ChartLayout& chart : picture.charts)
        drawChart(painter, chart, picture.font, 1);
    drawLegend(painter, picture.legend, picture.font);
}

} // namespace zarn
