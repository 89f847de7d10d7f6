// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PagePrinterView.h"

#include "print/PagePrinter.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace zarn {

namespace {

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundToInt(double value) {
    return static_cast<int>(std::lround(value));
}

} // namespace

PagePrinterView::PagePrinterView(TPagePrinter& printer, QWidget* parent)
    : QAbstractScrollArea(parent), printer_(printer),
      shadowColor_(palette().color(QPalette::Dark)) {
    setBackgroundRole(QPalette::Window);
    // paintEvent fills the whole viewport itself, so Qt's background fill is turned off.
    viewport()->setAutoFillBackground(false);
    // A change made on the worker thread arrives queued; while held, it waits for the end.
    connect(&printer_, &TPagePrinter::pageShown, this, [this](int) {
        // While held, a shown page only sets a flag; setHeld(false) then does the scrolling that
        // pageShown would have done.
        if (held_)
            pageShownWhileHeld_ = true;
        else
            pageShown();
    });
    connect(&printer_, &TPagePrinter::geometryChanged, this, [this] {
        // Geometry changes while held are dropped; setHeld(false) recomputes the ranges anyway.
        if (held_)
            return;
        updateRanges();
        viewport()->update();
    });
    updateRanges();
}

PagePrinterView::~PagePrinterView() = default;

void PagePrinterView::setZoomPercent(int percent) {
    // The percent is not limited. Zero or less gives an empty sheet, because sheetSize clamps both
    // sides to 0.
    zoomPercent_ = percent;
    updateRanges();
    scrollToLocation();
    viewport()->update();
    emit zoomChanged(zoomPercent_);
}

void PagePrinterView::setShadowOffset(int pixels) {
    // Negative values become 0, which also stops paintEvent drawing a shadow.
    shadowOffset_ = std::max(0, pixels);
    updateRanges();
    viewport()->update();
}

void PagePrinterView::setShadowColor(const QColor& color) {
    shadowColor_ = color;
    viewport()->update();
}

void PagePrinterView::setShowMargins(bool on) {
    showMargins_ = on;
    viewport()->update();
}

void PagePrinterView::setGradientBackground(bool on) {
    gradientBackground_ = on;
    viewport()->update();
}

void PagePrinterView::setScreenDpi(int dpiX, int dpiY) {
    screenDpiX_ = dpiX;
    screenDpiY_ = dpiY;
    updateRanges();
    viewport()->update();
}

int PagePrinterView::screenDpiX() const {
    // Zero or negative (the default) falls back to the widget's logical dpi.
    return screenDpiX_ > 0 ? screenDpiX_ : logicalDpiX();
}

int PagePrinterView::screenDpiY() const {
    return screenDpiY_ > 0 ? screenDpiY_ : logicalDpiY();
}

void PagePrinterView::setHeld(bool held) {
    if (held == held_)
        return;
    if (held) {
        // The grab is taken before held_ is set, while the viewport still paints live, so it shows
        // the last state before the worker started.
        heldPicture_ = viewport()->grab();
        held_ = true;
        return;
    }
    held_ = false;
    heldPicture_ = QPixmap();
    // Resizes and geometry changes were ignored while held, so the ranges are rebuilt here.
    updateRanges();
    // The view scrolls only if a page was shown meanwhile; otherwise the user's scroll position
    // stays.
    if (pageShownWhileHeld_)
        scrollToLocation();
    pageShownWhileHeld_ = false;
    viewport()->update();
}

QSize PagePrinterView::sheetSize() const {
    const PrinterGeometry g = printer_.geometry();
    // f = printer pixels per screen pixel at 100 %.
    const double fx = double(g.dpiX) / screenDpiX();
    const double fy = double(g.dpiY) / screenDpiY();
    const int w = roundToInt(g.paperWidth * double(zoomPercent_) / fx / 100);
    const int h = roundToInt(g.paperHeight * double(zoomPercent_) / fy / 100);
    return {std::max(0, w), std::max(0, h)};
}

QSize PagePrinterView::scrollRange() const {
    const QSize sheet = sheetSize();
    // The 2 is the one-pixel outline on each side. A 204-pixel sheet with a shadow of 5 gives 216.
    return {sheet.width() + 2 * shadowOffset_ + 2, sheet.height() + 2 * shadowOffset_ + 2};
}

QRect PagePrinterView::sheetRect() const {
    const QSize sheet = sheetSize();
    const QSize range = scrollRange();
    const QSize client = viewport()->size();
    // The sheet is centred on the larger of the view and the scrolled area.
    const int areaW = std::max(client.width(), range.width());
    const int areaH = std::max(client.height(), range.height());
    // Example: viewport 800 wide and range 216 give an area of 800, so left = (800 - 204) / 2 =
    // 298 at scroll 0. A sheet wider than the view starts at 6 (the shadow plus 1) and moves with
    // the scroll bar.
    const int left = (areaW - sheet.width()) / 2 - horizontalScrollBar()->value();
    const int top = (areaH - sheet.height()) / 2 - verticalScrollBar()->value();
    return {left, top, sheet.width(), sheet.height()};
}

void PagePrinterView::updateRanges() {
    const QSize range = scrollRange();
    const QSize client = viewport()->size();
    // The maximum is 0 when everything fits, so the bar has nothing to scroll.
    horizontalScrollBar()->setRange(0, std::max(0, range.width() - client.width()));
    horizontalScrollBar()->setPageStep(std::max(1, client.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, client.width() / 20));
    verticalScrollBar()->setRange(0, std::max(0, range.height() - client.height()));
    verticalScrollBar()->setPageStep(std::max(1, client.height()));
    verticalScrollBar()->setSingleStep(std::max(1, client.height() / 20));
}

void PagePrinterView::scrollToLocation() {
    const QSize range = scrollRange();
    const QSize client = viewport()->size();
    // Centre values are negative when the area is smaller than the view; QScrollBar clamps them to
    // 0.
    switch (zoomLocation_) {
    case TZoomLocation::zlTopLeft:
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        break;
    case TZoomLocation::zlTopCenter:
        horizontalScrollBar()->setValue((range.width() - client.width()) / 2);
        verticalScrollBar()->setValue(0);
        break;
    case TZoomLocation::zlCenter:
        horizontalScrollBar()->setValue((range.width() - client.width()) / 2);
        verticalScrollBar()->setValue((range.height() - client.height()) / 2);
        break;
    }
}

void PagePrinterView::pageShown() {
    updateRanges();
    scrollToLocation();
    viewport()->update();
}

void PagePrinterView::zoomToWidth() {
    const PrinterGeometry g = printer_.geometry();
    // The widget size minus the frame, with a scroll bar's width always reserved, makes the result
    // the same whether or not a bar is currently shown.
    const int clientWidth = width() - 2 * frameWidth();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const double f = double(g.dpiX) / screenDpiX();
    // Subtracts the shadow on both sides plus the outline, matching the extras in scrollRange.
    const double usable = clientWidth - scrollBar - 2 * (shadowOffset_ + 1);
    // Inverts sheetSize. Example: client 800, bar 16, shadow 5 gives usable 772; with f 6.25 and
    // paper 5100, 100 * 772 * 6.25 / 5100 = 94.6, truncated to 94 so the sheet never exceeds the
    // space.
    setZoomPercent(static_cast<int>(std::trunc(100 * usable * f / g.paperWidth)));
}

void PagePrinterView::zoomToFit() {
    const PrinterGeometry g = printer_.geometry();
    // The sheet's width over its height on screen, which does not depend on zoom.
    const double sheetRatio = (double(g.paperWidth) * screenDpiX() / g.dpiX) /
                              (double(g.paperHeight) * screenDpiY() / g.dpiY);
    const int clientWidth = width() - 2 * frameWidth();
    const int clientHeight = height() - 2 * frameWidth();
    // A sheet relatively wider than the view is limited by width. A non-positive height also takes
    // this path, avoiding a division by zero.
    if (clientHeight <= 0 || sheetRatio > double(clientWidth) / clientHeight) {
        zoomToWidth();
        return;
    }
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const double f = double(g.dpiY) / screenDpiY();
    const double usable = clientHeight - scrollBar - 2 * (shadowOffset_ + 1);
    setZoomPercent(static_cast<int>(std::trunc(100 * usable * f / g.paperHeight)));
}

int PagePrinterView::toScreenX(double inches) const {
    // Rounds to 100 % screen pixels first, then scales: 1 inch at 96 dpi and 50 % gives 96, then
    // 48.
    return roundToInt(roundToInt(inches * screenDpiX()) * double(zoomPercent_) / 100);
}

int PagePrinterView::toScreenY(double inches) const {
    return roundToInt(roundToInt(inches * screenDpiY()) * double(zoomPercent_) / 100);
}

void PagePrinterView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // While held the ranges stay as they were; setHeld(false) rebuilds them.
    if (!held_)
        updateRanges();
}

void PagePrinterView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    const QColor base = palette().color(QPalette::Window);
    if (held_) {
        // While held, only the snapshot is drawn and nothing is read from printer_, which the
        // worker may be changing.
        painter.fillRect(client, base);
        painter.drawPixmap(0, 0, heldPicture_);
        return;
    }
    if (gradientBackground_) {
        // Vertical gradient, lighter at the top and darker at the bottom.
        QLinearGradient gradient(client.topLeft(), client.bottomLeft());
        gradient.setColorAt(0, base.lighter(115));
        gradient.setColorAt(1, base.darker(130));
        painter.fillRect(client, gradient);
    } else {
        painter.fillRect(client, base);
    }

    const QRect sheet = sheetRect();
    if (shadowOffset_ > 0) {
        painter.setPen(shadowColor_);
        painter.setBrush(shadowColor_);
        // Along the right edge and along the bottom edge, both displaced down and right.
        painter.fillRect(
            QRect(sheet.right() + 1, sheet.top() + shadowOffset_, shadowOffset_, sheet.height()),
            shadowColor_);
        painter.fillRect(
            QRect(sheet.left() + shadowOffset_, sheet.bottom() + 1, sheet.width(), shadowOffset_),
            shadowColor_);
    }
    // A pen width of 0 is a one-pixel cosmetic line; the rectangle is shrunk by one so the outline
    // stays inside the sheet.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    painter.drawRect(sheet.adjusted(0, 0, -1, -1));

    const PrinterGeometry g = printer_.geometry();
    const double mmPerInch = 25.4;
    const bool mm = printer_.measureUnit() == TMeasureUnit::muMillimeters;
    // Margins in millimetres are converted to inches; any other unit is taken as inches already.
    auto inches = [&](double units) { return mm ? units / mmPerInch : units; };

    const PageSource* document = printer_.document();
    const int current = printer_.currentPage();
    // The page is drawn only with a document and a current page within 1..pageCount.
    if (document && current >= 1 && current <= document->pageCount()) {
        // The printer offset, in printer pixels over dpi, gives inches; the +1 steps past the
        // outline.
        const int left = sheet.left() + toScreenX(double(g.offsetX) / g.dpiX) + 1;
        const int top = sheet.top() + toScreenY(double(g.offsetY) / g.dpiY) + 1;
        const QRect target(QPoint(left, top), QPoint(sheet.right() + 1, sheet.bottom() + 1));
        const QSize source = document->pageSize();
        // An empty target or source page is skipped, which also keeps the scale below from
        // dividing by zero.
        if (target.width() > 0 && target.height() > 0 && !source.isEmpty()) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // The clip keeps the page inside the sheet; save and restore undo the clip,
            // translation, scale and hints for the margin drawing.
            painter.setClipRect(target);
            painter.translate(target.topLeft());
            // Maps the document's page coordinates so that its whole pageSize fills the target.
            painter.scale(double(target.width()) / source.width(),
                          double(target.height()) / source.height());
            printer_.drawPage(painter, current);
            painter.restore();
        }
    }

    if (showMargins_) {
        QPen dotted(QColor(192, 192, 192));
        dotted.setStyle(Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        // Each margin is converted to screen pixels and inset from the matching sheet edge.
        const QRect margins(QPoint(sheet.left() + toScreenX(inches(printer_.marginLeft())),
                                   sheet.top() + toScreenY(inches(printer_.marginTop()))),
                            QPoint(sheet.right() - toScreenX(inches(printer_.marginRight())),
                                   sheet.bottom() - toScreenY(inches(printer_.marginBottom()))));
        painter.drawRect(margins.adjusted(0, 0, -1, -1)); // outline on the rectangle's edge
    }
}

} // namespace zarn
