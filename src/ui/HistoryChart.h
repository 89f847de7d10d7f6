// SPDX-License-Identifier: GPL-3.0-or-later
// One measured column of a site's history as a chart in the History window: a line per
// circuit (print/HistoryPlot's series, in its style: colour, pattern and marks), ticks at the
// dates of the inspections along the bottom (one date axis for all the charts), a logarithmic
// axis for insulation resistance (a value of 0 or below at its floor), each circuit's limit
// dashed in its colour, failed results marked, warned circuits heavier. The circuits' list
// beside the charts shows and hides a circuit in every chart at once.
#pragma once

#include <QByteArray>
#include <QChartView>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAbstractAxis;
class QLineSeries;
class QScatterSeries;

namespace zarn {

// Declared only: moc cannot read the standard headers the history's types bring in.
enum class TrendColumn : uint8_t;
struct HistoryTable;
struct HistoryWarning;
struct HistorySeries;

class HistoryChart : public QChartView {
    Q_OBJECT
public:
    HistoryChart(const HistoryTable& table, TrendColumn column,
                 const std::vector<HistoryWarning>& warnings, const QString& title,
                 QWidget* parent = nullptr);
    // The chart of `series` (historySeries of `column`, worked out on a worker), on the date
    // axis from and to the days `dates`. Only the circuits whose key `shown` holds true get
    // their lines now; showCircuit draws another's when it is ticked.
    HistoryChart(const HistoryTable& table, TrendColumn column, std::vector<HistorySeries> series,
                 std::pair<int64_t, int64_t> dates, const std::vector<bool>& shown,
                 const QString& title, QWidget* parent = nullptr);
    ~HistoryChart() override;

    TrendColumn column() const { return column_; }
    // Shows or hides the lines of the circuit at `key` of historyCircuits(table).
    void showCircuit(size_t key, bool shown);
    // The line of the values of the circuit at `key`; null when it has none in this column.
    QLineSeries* valuesOf(size_t key) const;
    // Its dashed limit line and its failed results' marks; null when it has none.
    QLineSeries* limitOf(size_t key) const;
    QScatterSeries* failedOf(size_t key) const;
    // Its drift's dotted line from the latest value to the limit; null without a drift.
    QLineSeries* reachOf(size_t key) const;
    // The marks of its values, in the shape of its style; null when it has no values here.
    QScatterSeries* marksOf(size_t key) const;
    QAbstractAxis* valueAxis() const { return valueAxis_; }
    QAbstractAxis* dateAxis() const { return dateAxis_; }

private:
    struct Lines {
        size_t key = 0;
        QLineSeries* values = nullptr;
        QLineSeries* limit = nullptr;
        QLineSeries* reach = nullptr;
        QScatterSeries* marks = nullptr;
        QScatterSeries* failed = nullptr;
    };
    const Lines* linesOf(size_t key) const;
    // Draws the lines of one series.
    void addLines(const HistorySeries& s);

    TrendColumn column_;
    std::vector<HistorySeries> series_;
    std::vector<Lines> lines_;
    bool logarithmic_ = false;
    double floor_ = 0; // where a value the logarithmic axis cannot show stands
    int64_t first_ = 0, last_ = 0;
    QAbstractAxis* valueAxis_ = nullptr;
    QAbstractAxis* dateAxis_ = nullptr;
};

// The charts one below the other as a picture of `format` ("png", "svg" or "pdf"), each as
// wide as the widest shown and as high as it is shown, under `title` and above the legend of
// `table`'s circuits (print/HistoryPlot's, warned ones by `warnings` marked).
QByteArray chartsPicture(const std::vector<HistoryChart*>& charts, const std::string& format,
                         const QString& title, const HistoryTable& table,
                         const std::vector<HistoryWarning>& warnings);

} // namespace zarn
