// SPDX-License-Identifier: GPL-3.0-or-later
// Draws report pages onto a paint engine that keeps what was drawn: texts with their baseline
// points, filled rectangles with their colours, lines and pictures.
#pragma once

#include "print/PagePrinter.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>
#include <vector>

namespace zarn::test {

// One run of text as the painter handed it over, its baseline point already mapped to device
// pixels through the painter's transform.
struct DrawnText {
    QString text;
    QPointF at; // baseline
    QFont font;
};

// What one page drew. `lines` counts each line and each polyline call, while `segments` keeps only
// plain lines and two-point polylines, so the two counts can differ.
struct DrawnPage {
    std::vector<DrawnText> texts;
    std::vector<std::pair<QRectF, QColor>> fills;
    int lines = 0;
    int images = 0;
    std::vector<QLineF> segments; // every straight line, as drawn
    std::vector<QRectF> imageRects;

    bool has(const QString& text) const { return find(text) != nullptr; }
    // Matches whole texts exactly, first hit only; the pointer points into `texts` and is
    // invalidated if the page grows afterwards.
    const DrawnText* find(const QString& text) const {
        for (const auto& t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
    int count(const QString& text) const {
        int n = 0;
        for (const auto& t : texts)
            n += t.text == text;
        return n;
    }
    // Exact QColor equality, so a colour differing only in alpha or spec counts as another.
    int fillsOf(const QColor& colour) const {
        int n = 0;
        for (const auto& f : fills)
            n += f.second == colour;
        return n;
    }
    QStringList textList() const {
        QStringList all;
        for (const auto& t : texts)
            all << t.text;
        return all;
    }
};

// Declares all features, so QPainter hands primitives to this engine rather than converting them
// first; every recorded coordinate passes through the tracked transform.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(DrawnPage& page) : QPaintEngine(AllFeatures), page_(page) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // Only brush and transform are tracked: fills need the brush's colour and all positions need
    // the transform; pen and font changes are ignored.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyBrush)
            brush_ = state.brush();
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
    }
    // Rectangles drawn with no brush (outlines only) are not fills and leave no trace; a rotated
    // rectangle is kept as its bounding box.
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i)
            if (brush_.style() != Qt::NoBrush)
                page_.fills.emplace_back(transform_.mapRect(rects[i]), brush_.color());
    }
    // Integer rectangles go through the float overload so both record alike.
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }
    void drawLines(const QLineF* lines, int count) override {
        page_.lines += count;
        for (int i = 0; i < count; ++i)
            page_.segments.push_back(transform_.map(lines[i]));
    }
    void drawLines(const QLine* lines, int count) override {
        page_.lines += count;
        for (int i = 0; i < count; ++i)
            page_.segments.push_back(transform_.map(QLineF(lines[i])));
    }
    // Replayed lines arrive as polylines, replayed fills as paths.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        // A polyline adds one line whatever its point count; polygons in fill modes are not
        // recorded here.
        page_.lines += mode == PolylineMode;
        if (mode == PolylineMode && count == 2)
            page_.segments.push_back(transform_.map(QLineF(points[0], points[1])));
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        page_.lines += mode == PolylineMode;
        if (mode == PolylineMode && count == 2)
            page_.segments.push_back(transform_.map(QLineF(points[0], points[1])));
    }
    // A filled path is kept as the bounding box of its mapped shape, so fills drawn as paths and
    // as rectangles compare alike.
    void drawPath(const QPainterPath& path) override {
        if (brush_.style() != Qt::NoBrush)
            page_.fills.emplace_back(transform_.map(path).boundingRect(), brush_.color());
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        page_.texts.push_back({item.text(), transform_.map(p), item.font()});
    }
    // Pixmaps and images are counted together; only their target rectangles are kept, not their
    // content.
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override {
        ++page_.images;
        page_.imageRects.push_back(transform_.mapRect(r));
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&,
                   Qt::ImageConversionFlags) override {
        ++page_.images;
        page_.imageRects.push_back(transform_.mapRect(r));
    }

private:
    DrawnPage& page_;
    QBrush brush_;
    QTransform transform_;
};

// A page-sized device at a fixed 96 dpi and ratio 1, so recorded positions are the page's own
// pixels.
class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(DrawnPage& page, QSize size) : engine_(page), size_(size) {}
    // `engine_` is mutable because Qt asks for the engine through a const method.
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmNumColors:
            return 256;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }

private:
    mutable RecordingEngine engine_;
    QSize size_;
};

// What page n (from 1) of the document draws, in the page's own pixels.
inline DrawnPage drawnPage(const TPagePrinter& printer, int n) {
    DrawnPage page;
    const PageSource* document = printer.document();
    // No document, or a page number outside 1..pageCount, gives an empty page rather than an
    // error.
    if (!document || n < 1 || n > document->pageCount())
        return page;
    RecordingDevice device(page, document->pageSize());
    QPainter painter(&device);
    printer.drawPage(painter, n);
    // Painting ends before the page is returned, so everything drawn has reached the engine.
    painter.end();
    return page;
}

// A4 in device pixels at a resolution, with 6 mm offsets.
inline PrinterGeometry a4At(int dpi) {
    PrinterGeometry g;
    g.dpiX = g.dpiY = dpi;
    // At 300 dpi: 210/25.4·300 ≈ 2480.3 gives 2480 wide, 297/25.4·300 ≈ 3507.9 gives 3508 high,
    // and the 6 mm offsets ≈ 70.9 give 71.
    g.paperWidth = static_cast<int>(std::lround(210 / 25.4 * dpi));
    g.paperHeight = static_cast<int>(std::lround(297 / 25.4 * dpi));
    g.offsetX = g.offsetY = static_cast<int>(std::lround(6 / 25.4 * dpi));
    return g;
}

} // namespace zarn::test
