// SPDX-License-Identifier: GPL-3.0-or-later
// The charts of a circuit's history, one per measured column: a line per circuit over the
// inspections' dates, the circuit's limit as a dashed line in its colour, failed results as
// marked points. A circuit has one look in every column and in the legend (historyStyle): its
// colour, past eight circuits with a line pattern and a mark of their own; a circuit with a
// warning is drawn heavier and marked in the legend, never in another colour. What a chart holds
// (historySeries) is the one recipe that the desktop's chart (ui/HistoryChart) and the printed
// history page share; the page and `zarnctl archive trend --plot` (historyPicture) draw it
// with a painter (layOutChart, drawChart), so that it composes on any thread and without a
// display.
#pragma once

#include "core/base/CalendarDate.h"
#include "core/inspection/CircuitHistory.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarn {

class TLStr;

// The colour of the warning mark beside a warned circuit in the legends.
inline const QColor HistoryWarningColour(230, 110, 0);
// The colour of the marks of failed results.
inline const QColor HistoryFailedColour(200, 0, 0);

// How a circuit's line is told from the others: the colour of eight, then per eight circuits
// another pattern of the line and another shape of its values' marks.
enum class HistoryMark : uint8_t { Circle, Square, Triangle, Diamond };
struct HistoryLineStyle {
    QColor colour;
    Qt::PenStyle pattern = Qt::SolidLine;
    HistoryMark mark = HistoryMark::Circle;
    friend bool operator==(const HistoryLineStyle&, const HistoryLineStyle&) = default;
};
// The style of the circuit at `index` of historyCircuits: no two of the first 32 alike.
HistoryLineStyle historyStyle(size_t index);
// A line's pen: its style's colour and pattern; a warned circuit's twice as wide.
QPen historyPen(const HistoryLineStyle& style, double width, bool warned);
// A value's mark of `style` at `at`, `radius` from its middle, filled in its colour.
void drawHistoryMark(QPainter& painter, HistoryMark mark, QPointF at, double radius);

// A circuit as the history's list and legend name it, the same in every column: its board
// and circuit numbers and names.
struct HistoryCircuitKey {
    std::string boardNumber;
    std::string boardName;
    std::string circuitNumber;
    std::string circuitName;
    friend auto operator<=>(const HistoryCircuitKey&, const HistoryCircuitKey&) = default;
};
HistoryCircuitKey historyCircuitKey(const HistoryCircuit& circuit);

// The circuits of the table, each once, in the order they first appear (by board and circuit
// number); a circuit's place in it gives its colour in every column.
std::vector<HistoryCircuitKey> historyCircuits(const HistoryTable& table);
// The same, with the place in it of each of the table's circuits (parallel to
// HistoryTable::circuits).
struct HistoryCircuitIndex {
    std::vector<HistoryCircuitKey> keys;
    std::vector<size_t> keyOf;
};
HistoryCircuitIndex historyCircuitIndex(const HistoryTable& table);
// Whether each circuit of `index` has a warning in any column.
std::vector<bool> historyWarnedKeys(const HistoryCircuitIndex& index,
                                    const std::vector<HistoryWarning>& warnings);
// The colour of the circuit at `index` of historyCircuits (historyStyle's).
QColor historyColour(size_t index);
// Whether the circuit at `key` of historyCircuits has a warning in any column.
bool historyWarned(const HistoryTable& table, const std::vector<HistoryWarning>& warnings,
                   size_t key);

// The columns in which at least one circuit has a value with a number, in TrendColumns' order.
std::vector<TrendColumn> measuredColumns(const HistoryTable& table);

// One circuit's line in one column's chart.
struct HistorySeries {
    size_t circuit = 0;  // into HistoryTable::circuits
    size_t key = 0;      // into historyCircuits(table)
    QString label;       // circuitLabel
    bool warned = false; // a warning in any column
    HistoryLineStyle style;
    QColor colour; // style's
    struct Point {
        CalendarDate date;
        double value = 0; // in the column's unit
        bool failed = false;
    };
    std::vector<Point> values; // the values with a number, oldest first
    std::vector<Point> limits; // the circuit's limit where an inspection gives one
    // A drift's fit reaching the limit: the day and the limit; the line is carried on to it.
    std::optional<Point> reaches;
};

// The series of `column`: one per circuit with a value with a number in it.
std::vector<HistorySeries> historySeries(const HistoryTable& table, TrendColumn column,
                                         const std::vector<HistoryWarning>& warnings);
// The same with the circuits' index and warned keys worked out once for every column.
std::vector<HistorySeries> historySeries(const HistoryTable& table, TrendColumn column,
                                         const std::vector<HistoryWarning>& warnings,
                                         const HistoryCircuitIndex& index,
                                         const std::vector<bool>& warnedKeys);

// A column's chart title in the language of `texts` (English without): "Insulation
// resistance Riso (MΩ)".
QString historyChartTitle(const TLStr* texts, TrendColumn column);

// Whether the column is drawn on a logarithmic scale (insulation resistance).
bool logarithmicScale(TrendColumn column);

// The value axis of a chart of `series`: from and to, in the column's unit, holding every value
// and limit (from 0 on a linear scale, whole decades on a logarithmic one), and its ticks.
struct ValueAxis {
    double low = 0;
    double high = 1;
    std::vector<double> ticks;
};
ValueAxis valueAxis(const std::vector<HistorySeries>& series, bool logarithmic);
// The days (dayNumber) the date axis runs from and to: the table's first and last inspection,
// a year around a single one, and on to the latest day a drift of `series` reaches its limit.
std::pair<int64_t, int64_t> dateRange(const HistoryTable& table,
                                      const std::vector<HistorySeries>& series);
// The same for every column's series at once: the one date axis of charts shown together.
std::pair<int64_t, int64_t> historyDateRange(const HistoryTable& table,
                                             const std::vector<HistoryWarning>& warnings);

// One chart laid out in a rectangle, in the painter's units: what drawChart draws.
struct ChartLayout {
    QRectF frame; // the plot area, inside the axes' labels
    bool logarithmic = false;
    double low = 0, high = 1; // the value axis, in the column's unit
    struct Line {
        QPolygonF points;
        QColor colour;
        bool dashed = false; // a limit
        bool reach = false;  // dotted: a drift carried on from the latest value to its limit
        size_t series = 0;   // into the chart's series
        bool warned = false; // drawn heavier
        Qt::PenStyle pattern = Qt::SolidLine;
        HistoryMark mark = HistoryMark::Circle;
    };
    std::vector<Line> lines;
    std::vector<QPointF> points; // every value's mark; on a logarithmic axis one of 0 or below
                                 // at the axis's floor
    std::vector<QPointF> failed; // the marks of failed results
    struct Label {
        QPointF at; // the text's top-left corner
        QString text;
    };
    std::vector<Label> labels; // the title, the ticks' texts
    std::vector<QLineF> grid;  // the ticks' lines across the plot
};

// Lays out the chart of `series` in `rect`, titled `title`, in `font` (whose metrics place the
// texts); the dates along the bottom are the inspections' of `table`, the axis runs over
// `days` (dayNumber, from and to), by default the chart's own dateRange.
ChartLayout layOutChart(const QRectF& rect, const HistoryTable& table, TrendColumn column,
                        const std::vector<HistorySeries>& series, const QString& title,
                        const QFont& font,
                        std::optional<std::pair<int64_t, int64_t>> days = std::nullopt);
void drawChart(QPainter& painter, const ChartLayout& chart, const QFont& font, double pen);

// Which line is which circuit: each circuit of the table once, in its style (a piece of its
// line with its mark, heavier and followed by a warning triangle when it has a warning in any
// column) at `at` and its text after it.
struct LegendEntry {
    QString text;
    QColor colour;
    QPointF at;
    HistoryLineStyle style;
    bool warned = false;
};
// The entries in rows from `topLeft`, no wider than `width`, `gap` between entries and
// `rowGap` between rows.
std::vector<LegendEntry> layOutLegend(const HistoryTable& table,
                                      const std::vector<HistoryWarning>& warnings,
                                      const QFont& font, QPointF topLeft, double width, double gap,
                                      double rowGap);
void drawLegend(QPainter& painter, const std::vector<LegendEntry>& legend, const QFont& font);

// The charts of every measured column one below the other under the site's name, the legend
// below them, in pixels at 96 per inch: a picture of the history on its own.
struct HistoryPicture {
    QSize size;
    QString title;
    QFont titleFont;
    QFont font;
    std::vector<ChartLayout> charts;
    std::vector<LegendEntry> legend;
};
// The charts' titles in the language of `texts` (English without).
HistoryPicture historyPicture(const HistoryTable& table,
                              const std::vector<HistoryWarning>& warnings, const TLStr* texts);
// On white, from the painter's origin.
void drawPicture(QPainter& painter, const HistoryPicture& picture);

} // namespace zarn
