// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrendPlot.h"

#include "ReportFile.h"
#include "core/inspection/ProtocolFill.h"
#include "print/DisplayText.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <map>

namespace zarnctl {
namespace {

using namespace zarn;

// The drawing in pixels at 96 per inch: one chart per column, one under the other.
constexpr int Width = 1200;
// The image is 40 pixels of site title and then ChartHeight per chart, as trendPlot computes it.
constexpr int ChartHeight = 440;
constexpr int Legend = 300; // the list of circuits right of each chart
constexpr int Margin = 64;  // left of the axis: the numbers
constexpr int Top = 44;     // above the axis: the title
constexpr int Bottom = 44;  // below it: the dates

// Warnings and failures share one red and differ by shape: warned circuits get thicker lines,
// failed values get crosses.
const QColor WarningColour(200, 30, 30);
const QColor FailedColour(200, 30, 30);
// Colours of circuits without a warning: muted, so that the warned ones stand out.
const QColor Palette[] = {{31, 119, 180}, {44, 160, 44},  {148, 103, 189}, {140, 86, 75},
                          {23, 190, 207}, {188, 189, 34}, {127, 127, 127}, {255, 127, 14}};

// Maps a day and a value into `area`: x0..x1 runs left to right and y0..y1 runs bottom to top, as
// pixel y grows downward. In log mode y0 and y1 are powers of ten, and at() takes the logarithm
// itself, so the value must be above zero. For example, x0=0, x1=100, left 64 and width 800 put
// day 25 at 264.
struct Scale {
    double x0 = 0, x1 = 1; // days
    double y0 = 0, y1 = 1; // values, or their logarithms
    bool log = false;
    QRectF area;
    QPointF at(double day, double value) const {
        const double v = log ? std::log10(value) : value;
        return {area.left() + (day - x0) / (x1 - x0) * area.width(),
                area.bottom() - (v - y0) / (y1 - y0) * area.height()};
    }
};

// Day numbers count days, so a difference between two of them is a span in days.
double dayOf(const CalendarDate& d) {
    return static_cast<double>(dayNumber(d));
}

// The circuits of one column, their values and warnings, drawn in `frame`.
void drawChart(QPainter& p, const HistoryTable& table, const std::vector<HistoryWarning>& warnings,
               TrendColumn column, const QRectF& frame) {
    // Indices of this column's circuits in table order, which is also the order the palette
    // colours are handed out.
    std::vector<size_t> circuits;
    for (size_t c = 0; c < table.circuits.size(); ++c)
        if (table.circuits[c].column == column)
            circuits.push_back(c);
    // `warned` marks circuits with a warning of any kind. `drift` keeps, per circuit, the last
    // drift warning in the list.
    std::map<size_t, const HistoryWarning*> drift;
    std::map<size_t, bool> warned;
    for (const HistoryWarning& w : warnings) {
        warned[w.circuit] = true;
        if (w.kind == WarningKind::Drift)
            drift[w.circuit] = &w;
    }

    Scale s;
    s.log = column == TrendColumn::Riso;
    // The plot area leaves Margin on the left for the numbers and Legend plus 16 px on the right:
    // 1200-64-300-16 = 820 wide and 440-44-44 = 352 high.
    s.area = QRectF(frame.left() + Margin, frame.top() + Top, frame.width() - Margin - Legend - 16,
                    frame.height() - Top - Bottom);
    // The ranges: every inspection, every value and limit, and where a drift reaches its limit.
    double lo = INFINITY, hi = -INFINITY;
    // Ranges are kept in axis units, and on a log axis a value at or below zero has no logarithm,
    // so it is skipped.
    auto take = [&](double v) {
        if (s.log && v <= 0)
            return;
        const double t = s.log ? std::log10(v) : v;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    };
    // The first and last inspections are taken as the earliest and latest dates.
    s.x0 = table.inspections.empty() ? 0 : dayOf(table.inspections.front().date);
    s.x1 = table.inspections.empty() ? 1 : dayOf(table.inspections.back().date);
    for (size_t c : circuits)
        for (const auto& cell : table.circuits[c].cells) {
            if (cell && cell->number)
                take(*cell->number);
            if (cell && cell->limit)
                take(*cell->limit);
        }
    // Stretches the axis so that each drift's projection reaches its limit inside the chart.
    for (const auto& [c, w] : drift)
        s.x1 = std::max(s.x1, dayOf(w->limitReached));
    // Catches the case of no values at all, where lo is still infinite and hi minus infinite.
    if (!(lo <= hi)) {
        lo = 0;
        hi = 1;
    }
    // A flat range is widened: by half a decade each side on a log axis, otherwise by 10% of the
    // value and at least 1. All values 200 give 180..220, and 0.5 gives -0.5..1.5.
    if (hi - lo < 1e-9) {
        lo -= s.log ? 0.5 : std::max(1.0, std::abs(lo) * 0.1);
        hi += s.log ? 0.5 : std::max(1.0, std::abs(hi) * 0.1);
    }
    // Pads by 8%, and a log axis is then rounded out to whole decades. Values 2..500 give logs
    // 0.30..2.70, a pad of 0.19 and an axis of 0..3, that is 1..1000.
    const double pad = (hi - lo) * 0.08;
    s.y0 = s.log ? std::floor(lo - pad) : lo - pad;
    s.y1 = s.log ? std::ceil(hi + pad) : hi + pad;
    // When no value is negative, padding must not push the axis below zero.
    if (!s.log && lo >= 0 && s.y0 < 0)
        s.y0 = 0;
    // A single inspection date, or none, would give a zero span and a division by zero in at(), so
    // half a year is added on each side. Otherwise 4% of the span is added at each end.
    if (s.x1 - s.x0 < 1) {
        s.x0 -= 180;
        s.x1 += 180;
    } else {
        const double margin = (s.x1 - s.x0) * 0.04;
        s.x0 -= margin;
        s.x1 += margin;
    }

    // Title, axes and grid.
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(false);
    p.setFont(font);
    p.setPen(Qt::black);
    QFont bold = font;
    bold.setBold(true);
    bold.setPixelSize(16);
    p.setFont(bold);
    p.drawText(QRectF(frame.left() + Margin, frame.top() + 8, frame.width(), 24),
               toDisplay(std::string(trendColumnName(column)) + " (" +
                         std::string(trendColumnUnit(column)) + ")" +
                         (s.log ? ", logarithmic" : "")));
    p.setFont(font);
    p.setPen(QPen(QColor(220, 220, 220), 1));
    // Decades on a logarithmic axis; else a round step (1, 2 or 5 times a power of ten) that
    // gives about five lines.
    std::vector<double> levels;
    if (s.log) {
        for (double e = s.y0; e <= s.y1 + 1e-9; e += 1)
            levels.push_back(e);
    } else {
        // The step gives about five levels. A range of 0..37 gives rough 7.4, power 1, ratio 7.4 ≥
        // 5, so step 5 and levels 0, 5, ..., 35. A range of 0..1.3 gives rough 0.26 and step 0.2.
        const double rough = (s.y1 - s.y0) / 5;
        const double power = std::pow(10.0, std::floor(std::log10(rough)));
        const double step = power * (rough / power < 2 ? 1 : rough / power < 5 ? 2 : 5);
        // The small tolerance lets the top level survive rounding in the repeated additions.
        // Values a hair from zero are snapped to exactly 0 so the label reads 0.
        for (double v = std::ceil(s.y0 / step) * step; v <= s.y1 + step * 1e-9; v += step)
            levels.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
    }
    for (double level : levels) {
        const double y = s.area.bottom() - (level - s.y0) / (s.y1 - s.y0) * s.area.height();
        p.setPen(QPen(QColor(220, 220, 220), 1));
        p.drawLine(QPointF(s.area.left(), y), QPointF(s.area.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(frame.left(), y - 9, Margin - 6, 18), Qt::AlignRight | Qt::AlignVCenter,
                   toDisplay(formatCellNumber(s.log ? std::pow(10.0, level) : level)));
    }
    for (const HistoryInspection& i : table.inspections) {
        // Only x is used. The value 1 on a log axis (log 0) keeps at() away from the logarithm of
        // zero.
        const double x = s.at(dayOf(i.date), s.log ? 1 : 0).x();
        p.setPen(QPen(QColor(220, 220, 220), 1));
        p.drawLine(QPointF(x, s.area.top()), QPointF(x, s.area.bottom()));
        p.setPen(Qt::black);
        p.drawText(QRectF(x - 50, s.area.bottom() + 6, 100, 18), Qt::AlignHCenter,
                   toDisplay(isoDate(i.date)));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(s.area);

    // A line per circuit, its limit dashed, failed values crossed.
    p.save();
    // Clipping 6 px outside the frame leaves whole the 6 px marks at its edge, while lines beyond
    // the ranges are cut.
    p.setClipRect(s.area.adjusted(-6, -6, 6, 6));
    size_t colour = 0;
    std::vector<std::pair<size_t, QColor>> shown;
    for (size_t c : circuits) {
        const HistoryCircuit& circuit = table.circuits[c];
        // Only unwarned circuits advance the palette, and it wraps after eight colours.
        const QColor pen = warned.count(c) ? WarningColour : Palette[colour++ % std::size(Palette)];
        shown.push_back({c, pen});
        QPainterPath line;
        std::optional<double> limit;
        std::vector<std::pair<QPointF, bool>> points;
        // Cells line up with inspections by index, and cells beyond the last inspection are
        // ignored.
        for (size_t i = 0; i < circuit.cells.size() && i < table.inspections.size(); ++i) {
            const auto& cell = circuit.cells[i];
            if (!cell)
                continue;
            // The dashed limit is the last limit found along the series.
            if (cell->limit)
                limit = cell->limit;
            // A missing value, or one at or below zero on a log axis, is skipped. The line then
            // joins its neighbours directly rather than breaking.
            if (!cell->number || (s.log && *cell->number <= 0))
                continue;
            const QPointF at = s.at(dayOf(table.inspections[i].date), *cell->number);
            if (line.elementCount() == 0)
                line.moveTo(at);
            else
                line.lineTo(at);
            points.push_back({at, cell->failed});
        }
        p.setPen(QPen(pen, warned.count(c) ? 2.5 : 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        for (const auto& [at, failed] : points) {
            if (failed) {
                p.setPen(QPen(FailedColour, 2.5));
                p.drawLine(at + QPointF(-6, -6), at + QPointF(6, 6));
                p.drawLine(at + QPointF(-6, 6), at + QPointF(6, -6));
            } else {
                p.setPen(QPen(pen, 1.5));
                p.setBrush(pen);
                p.drawEllipse(at, 3, 3);
                p.setBrush(Qt::NoBrush);
            }
        }
        if (limit && (!s.log || *limit > 0)) {
            p.setPen(QPen(pen, 1, Qt::DashLine));
            // The limit is a horizontal line across the whole area, so any day will do for x.
            const double y = s.at(s.x0, *limit).y();
            p.drawLine(QPointF(s.area.left(), y), QPointF(s.area.right(), y));
        }
        // The dotted projection runs from the last plotted point to the limit on the day it is
        // reached, so it needs at least one point.
        if (auto d = drift.find(c); d != drift.end() && !points.empty()) {
            p.setPen(QPen(WarningColour, 1.5, Qt::DotLine));
            p.drawLine(points.back().first, s.at(dayOf(d->second->limitReached), d->second->limit));
        }
    }
    p.restore();

    // The legend: warned circuits first; as many as fit.
    std::stable_sort(shown.begin(), shown.end(), [&](const auto& a, const auto& b) {
        return warned.count(a.first) > warned.count(b.first);
    });
    const double left = frame.right() - Legend;
    // One row is 18 px, and one row's height is held back: a height of 352 gives (352-18)/18 = 18
    // rows.
    const int rows = static_cast<int>((s.area.height() - 18) / 18);
    int row = 0;
    for (const auto& [c, pen] : shown) {
        const double y = s.area.top() + row * 18;
        // When the entries do not all fit, the last row says how many are left, itself included:
        // 25 entries in 18 rows show 17 and "... 8 more".
        if (row == rows - 1 && static_cast<int>(shown.size()) > rows) {
            p.setPen(Qt::black);
            p.drawText(QRectF(left, y, Legend, 18), Qt::AlignVCenter,
                       QStringLiteral("... %1 more").arg(shown.size() - static_cast<size_t>(row)));
            break;
        }
        p.setPen(QPen(pen, 2.5));
        p.drawLine(QPointF(left, y + 9), QPointF(left + 20, y + 9));
        p.setPen(warned.count(c) ? WarningColour : QColor(Qt::black));
        const QString label = toDisplay(circuitLabel(table.circuits[c]));
        p.drawText(QRectF(left + 26, y, Legend - 26, 18), Qt::AlignVCenter,
                   p.fontMetrics().elidedText(label, Qt::ElideRight, Legend - 26));
        ++row;
    }
}

void paint(QPainter& p, const HistoryTable& table, const std::vector<HistoryWarning>& warnings,
           int height) {
    p.setRenderHint(QPainter::Antialiasing);
    // The background is filled first so that every format gets the same white ground.
    p.fillRect(QRect(0, 0, Width, height), Qt::white);
    QFont font = p.font();
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    std::string site = table.site;
    // A line break in the site's name would break the one-line title, so it becomes a space.
    std::replace(site.begin(), site.end(), '\n', ' ');
    p.drawText(QRectF(16, 8, Width - 32, 28), Qt::AlignVCenter, toDisplay(site));
    // The charts start under the 40 px title band, matching the height computed in trendPlot.
    int top = 40;
    // Columns without circuits get no chart, so the count of charts drawn matches the one
    // trendPlot sizes the image by.
    for (TrendColumn column : TrendColumns) {
        if (std::none_of(table.circuits.begin(), table.circuits.end(),
                         [column](const HistoryCircuit& c) { return c.column == column; }))
            continue;
        drawChart(p, table, warnings, column, QRectF(0, top, Width, ChartHeight));
        top += ChartHeight;
    }
}

} // namespace

std::string trendPlot(const HistoryTable& table, const std::vector<HistoryWarning>& warnings,
                      PlotFormat format) {
    guiApplication();
    int charts = 0;
    for (TrendColumn column : TrendColumns)
        charts += std::any_of(table.circuits.begin(), table.circuits.end(),
                              [column](const HistoryCircuit& c) { return c.column == column; });
    // At least one chart's height is kept even with no circuits: two charts give 40+880 = 920.
    const int height = 40 + std::max(charts, 1) * ChartHeight;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    switch (format) {
    case PlotFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(Width, height));
        svg.setViewBox(QRect(0, 0, Width, height));
        svg.setTitle(toDisplay(table.site));
        // The painter ends with this block, which finishes the SVG before the buffer is read.
        QPainter p(&svg);
        paint(p, table, warnings, height);
        break;
    }
    case PlotFormat::Png: {
        QImage image(Width, height, QImage::Format_RGB32);
        {
            QPainter p(&image);
            paint(p, table, warnings, height);
        }
        image.save(&buffer, "PNG");
        break;
    }
    case PlotFormat::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        // At a resolution of 96 the painter works in pixels, while the page is given in points, 72
        // per inch: 1200 px is 900 pt.
        pdf.setPageSize(QPageSize(QSizeF(Width * 72.0 / 96, height * 72.0 / 96), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(toDisplay(table.site));
        QPainter p(&pdf);
        paint(p, table, warnings, height);
        break;
    }
    }
    return buffer.data().toStdString();
}

} // namespace zarnctl
