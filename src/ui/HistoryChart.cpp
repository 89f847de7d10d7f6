// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HistoryChart.h"

#include "core/inspection/CircuitHistory.h"
#include "print/HistoryPlot.h"

#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace zarn {

namespace {

// Noon of the day, so that no time zone moves it to another date.
qreal msecsOf(const CalendarDate& date) {
    // Every point and every tick goes through this one conversion, so they line up whatever the
    // local time zone makes of the milliseconds.
    return static_cast<qreal>(
        QDateTime(QDate(date.year, date.month, date.day), QTime(12, 0)).toMSecsSinceEpoch());
}

// The scatter series' shape of a style's mark, as the printed charts draw it.
QScatterSeries::MarkerShape markShape(HistoryMark mark) {
    switch (mark) {
    case HistoryMark::Square:
        return QScatterSeries::MarkerShapeRectangle;
    case HistoryMark::Triangle:
        return QScatterSeries::MarkerShapeTriangle;
    case HistoryMark::Diamond:
        return QScatterSeries::MarkerShapeRotatedRectangle;
    case HistoryMark::Circle:
        // Circle, and any value not listed, falls through to the circle after the switch.
        break;
    }
    return QScatterSeries::MarkerShapeCircle;
}

} // namespace

// Delegates with every series worked out here and an empty shown list, so the delegated
// constructor draws none; the loop then draws and shows each circuit through showCircuit.
HistoryChart::HistoryChart(const HistoryTable& table, TrendColumn column,
                           const std::vector<HistoryWarning>& warnings, const QString& title,
                           QWidget* parent)
    : HistoryChart(table, column, historySeries(table, column, warnings),
                   historyDateRange(table, warnings), {}, title, parent) {
    for (const HistorySeries& s : series_)
        showCircuit(s.key, true);
}

HistoryChart::~HistoryChart() = default;

HistoryChart::HistoryChart(const HistoryTable& table, TrendColumn column,
                           std::vector<HistorySeries> series, std::pair<int64_t, int64_t> dates,
                           const std::vector<bool>& shown, const QString& title, QWidget* parent)
    // Made with its chart: a view made without one makes a default chart, which setChart
    // would let go of without freeing.
    : QChartView(new QChart, parent), column_(column), series_(std::move(series)) {
    QChart* chart = this->chart();
    chart->setTitle(title);
    // The list beside the charts names the circuits.
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(240);

    // floor_ keeps the axis' low end, where addLines places values of 0 or below on a logarithmic
    // axis.
    logarithmic_ = logarithmicScale(column);
    const ValueAxis range = zarn::valueAxis(series_, logarithmic_);
    floor_ = range.low;
    // Ticks at the inspections' dates, on the dates of every chart of the table.
    auto* dateTicks = new QCategoryAxis(chart);
    dateTicks->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // first_ and last_ are day numbers that dateOfDay turns back into dates; addLines also uses
    // them to stretch a single inspection's limit across the chart.
    std::tie(first_, last_) = dates;
    dateTicks->setStartValue(msecsOf(dateOfDay(first_)));
    // The range comes from the given days, which may reach beyond this table's inspections because
    // all charts share one range, while a labelled tick goes only at each inspection's date.
    dateTicks->setRange(msecsOf(dateOfDay(first_)), msecsOf(dateOfDay(last_)));
    for (const HistoryInspection& i : table.inspections)
        dateTicks->append(QString::fromStdString(isoDate(i.date)), msecsOf(i.date));
    chart->addAxis(dateTicks, Qt::AlignBottom);
    dateAxis_ = dateTicks;
    if (logarithmic_) {
        auto* values = new QLogValueAxis(chart);
        values->setBase(10);
        values->setLabelFormat(QStringLiteral("%g"));
        values->setRange(range.low, range.high);
        valueAxis_ = values;
    } else {
        auto* values = new QValueAxis(chart);
        values->setLabelFormat(QStringLiteral("%g"));
        values->setRange(range.low, range.high);
        // The tick count follows the ticks valueAxis proposed, held between 2 and 11: 14 proposed
        // ticks give 11, and one gives 2.
        values->setTickCount(static_cast<int>(std::clamp<size_t>(range.ticks.size(), 2, 11)));
        valueAxis_ = values;
    }
    valueAxis_->setTitleText(QString::fromStdString(std::string(trendColumnUnit(column))));
    chart->addAxis(valueAxis_, Qt::AlignLeft);
    // A key beyond the end of `shown` counts as hidden; its lines are drawn later by showCircuit.
    for (const HistorySeries& s : series_)
        if (s.key < shown.size() && shown[s.key])
            addLines(s);
}

void HistoryChart::addLines(const HistorySeries& s) {
    QChart* chart = this->chart();
    auto attach = [&](QAbstractSeries* added) {
        // Each series is added to the chart before it is attached to the axes, because Qt Charts
        // attaches a series only to axes of the chart that holds it.
        chart->addSeries(added);
        added->attachAxis(dateAxis_);
        added->attachAxis(valueAxis_);
    };
    // A value the logarithmic axis cannot show (a dead short's 0 MΩ) stands at its floor.
    const auto shown = [&](double value) { return logarithmic_ && value <= 0 ? floor_ : value; };
    Lines lines;
    lines.key = s.key;
    lines.values = new QLineSeries(chart);
    lines.values->setName(s.label);
    lines.values->setPen(historyPen(s.style, 2, s.warned));
    for (const HistorySeries::Point& p : s.values)
        lines.values->append(msecsOf(p.date), shown(p.value));
    attach(lines.values);
    // The values' marks in the shape that tells this circuit from one of its colour.
    lines.marks = new QScatterSeries(chart);
    lines.marks->setMarkerShape(markShape(s.style.mark));
    // A warned circuit's marks are 11 pixels across instead of 8.
    lines.marks->setMarkerSize(s.warned ? 11 : 8);
    lines.marks->setColor(s.style.colour);
    lines.marks->setBorderColor(s.style.colour);
    // The marks copy the line's points after the floor has been applied, so they sit exactly on
    // the line.
    lines.marks->append(lines.values->points());
    attach(lines.marks);
    // A drift carried on from the latest value to the day it reaches the limit.
    if (s.reaches) {
        lines.reach = new QLineSeries(chart);
        QPen dotted(s.colour, 1.5);
        dotted.setStyle(Qt::DotLine);
        lines.reach->setPen(dotted);
        // The dotted line starts at the latest value, so a series with a drift has at least one
        // value; its end is the limit value itself, not passed through the floor.
        lines.reach->append(msecsOf(s.values.back().date), shown(s.values.back().value));
        lines.reach->append(msecsOf(s.reaches->date), s.reaches->value);
        attach(lines.reach);
    }
    if (!s.limits.empty()) {
        lines.limit = new QLineSeries(chart);
        QPen dashed(s.colour, 1);
        dashed.setStyle(Qt::DashLine);
        lines.limit->setPen(dashed);
        // A limit of one inspection is drawn across the chart.
        if (s.limits.size() == 1) {
            lines.limit->append(msecsOf(dateOfDay(first_)), s.limits[0].value);
            lines.limit->append(msecsOf(dateOfDay(last_)), s.limits[0].value);
        } else {
            // With several limits, the dashed line joins the limit at each inspection date, so a
            // limit that changed between inspections shows as a slope.
            for (const HistorySeries::Point& p : s.limits)
                lines.limit->append(msecsOf(p.date), p.value);
        }
        attach(lines.limit);
    }
    // The failed marks exist only when some value failed, so failedOf stays null otherwise.
    if (std::any_of(s.values.begin(), s.values.end(), [](const auto& p) { return p.failed; })) {
        lines.failed = new QScatterSeries(chart);
        lines.failed->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        lines.failed->setMarkerSize(11);
        lines.failed->setColor(HistoryFailedColour);
        lines.failed->setBorderColor(HistoryFailedColour);
        for (const HistorySeries::Point& p : s.values)
            if (p.failed)
                lines.failed->append(msecsOf(p.date), shown(p.value));
        attach(lines.failed);
    }
    // Lines keeps plain pointers; the series belong to the chart that addSeries gave them to.
    lines_.push_back(lines);
}

const HistoryChart::Lines* HistoryChart::linesOf(size_t key) const {
    const auto it =
        std::find_if(lines_.begin(), lines_.end(), [key](const Lines& l) { return l.key == key; });
    // The first entry with the key is returned, found by a linear search.
    return it == lines_.end() ? nullptr : &*it;
}

void HistoryChart::showCircuit(size_t key, bool shown) {
    // Drawn the first time it is shown.
    if (shown && !linesOf(key))
        for (const HistorySeries& s : series_)
            if (s.key == key)
                addLines(s);
    // Every part the circuit has is shown or hidden together, so a limit or a drift never shows
    // without its values.
    if (const Lines* lines = linesOf(key))
        for (QAbstractSeries* s : std::initializer_list<QAbstractSeries*>{
                 lines->values, lines->limit, lines->reach, lines->marks, lines->failed})
            if (s)
                s->setVisible(shown);
}

// Each accessor returns null both for a circuit not drawn yet and for a part the circuit lacks.
QLineSeries* HistoryChart::valuesOf(size_t key) const {
    const Lines* lines = linesOf(key);
    return lines ? lines->values : nullptr;
}

QLineSeries* HistoryChart::limitOf(size_t key) const {
    const Lines* lines = linesOf(key);
    return lines ? lines->limit : nullptr;
}

QLineSeries* HistoryChart::reachOf(size_t key) const {
    const Lines* lines = linesOf(key);
    return lines ? lines->reach : nullptr;
}

QScatterSeries* HistoryChart::marksOf(size_t key) const {
    const Lines* lines = linesOf(key);
    return lines ? lines->marks : nullptr;
}

QScatterSeries* HistoryChart::failedOf(size_t key) const {
    const Lines* lines = linesOf(key);
    return lines ? lines->failed : nullptr;
}

// Every size is worked out first, because SVG and PDF need the whole picture's size before
// painting; then one lambda paints for every format.
QByteArray chartsPicture(const std::vector<HistoryChart*>& charts, const std::string& format,
                         const QString& title, const HistoryTable& table,
                         const std::vector<HistoryWarning>& warnings) {
    // Each chart at the size it is shown (a hidden one at a size of its own).
    std::vector<QSize> sizes;
    QSize whole(0, 0);
    for (HistoryChart* chart : charts) {
        QSize size = chart->size();
        if (!chart->isVisible() || size.width() < 100 || size.height() < 100)
            size = QSize(720, 320);
        sizes.push_back(size);
        whole.setWidth(std::max(whole.width(), size.width()));
        // The charts stack, so their heights add and the widest sets the width: 720×320 and
        // 600×300 give 720×620.
        whole.setHeight(whole.height() + size.height());
    }
    // The title above the charts, the legend below them.
    QFont titleFont;
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    QFont font;
    font.setPixelSize(12);
    const double margin = 8;
    const double titleHeight = QFontMetricsF(titleFont).height() + 2 * margin;
    const double line = QFontMetricsF(font).height();
    std::vector<LegendEntry> legend =
        layOutLegend(table, warnings, font, QPointF(margin, titleHeight + whole.height() + margin),
                     std::max(whole.width(), 400) - 2 * margin, line * 2, line / 3);
    // Without a legend, the picture ends at the last chart; otherwise it ends a line and a margin
    // below the last entry's position.
    const double bottom =
        legend.empty() ? titleHeight + whole.height() : legend.back().at.y() + line + margin;
    // The picture is at least 400 pixels wide, the same width the legend was laid out in.
    whole.setWidth(std::max(whole.width(), 400));
    whole.setHeight(static_cast<int>(std::ceil(bottom)));
    const auto paint = [&](QPainter& painter) {
        painter.fillRect(QRect(QPoint(0, 0), whole), Qt::white);
        painter.save();
        painter.setPen(Qt::black);
        painter.setFont(titleFont);
        painter.drawText(QPointF(margin, margin + QFontMetricsF(titleFont).ascent()), title);
        painter.restore();
        int y = static_cast<int>(titleHeight);
        for (size_t i = 0; i < charts.size(); ++i) {
            // Each chart is stretched to the whole width at its own height, ignoring its aspect,
            // so a narrower chart fills the picture's width.
            const QRect target(0, y, whole.width(), sizes[i].height());
            charts[i]->render(&painter, target, QRect(QPoint(0, 0), sizes[i]),
                              Qt::IgnoreAspectRatio);
            y += sizes[i].height();
        }
        drawLegend(painter, legend, font);
    };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Any format other than "svg" or "pdf" gives PNG.
    if (format == "svg") {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(whole);
        svg.setViewBox(QRect(QPoint(0, 0), whole));
        svg.setTitle(title);
        // The painter ends when the branch closes, which finishes the SVG in the buffer before the
        // bytes are returned.
        QPainter painter(&svg);
        paint(painter);
    } else if (format == "pdf") {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("zarn"));
        // At 96 dots per inch a pixel is one dot, so the page holds the picture exactly: 720
        // pixels are 7.5 inches, or 190.5 mm, with no margins.
        pdf.setResolution(96);
        pdf.setPageSize(QPageSize(QSizeF(whole.width() / 96.0 * 25.4, whole.height() / 96.0 * 25.4),
                                  QPageSize::Millimeter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&pdf);
        paint(painter);
    } else {
        QImage image(whole, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paint(painter);
        }
        image.save(&buffer, "PNG");
    }
    return bytes;
}

} // namespace zarn
