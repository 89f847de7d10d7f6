// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ToolbarGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace zarn {

namespace {

// Every toolbar glyph is painted on a square pixmap of this many pixels, and all the coordinates
// below are in those pixels.
constexpr int Size = 24;

QPen pen(const QColor& c, qreal w = 1.3) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws a page with its top-right corner cut 5 units left and 5 down, then the fold. For r = (5.5,
// 2.5, 13, 19), right() is 18.5, so the cut runs from (13.5, 2.5) to (18.5, 7.5).
void page(QPainter& p, const QRectF& r) {
    p.setPen(pen(QColor(90, 90, 90)));
    p.setBrush(Qt::white);
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - 5, r.top());
    path.lineTo(r.right(), r.top() + 5);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.drawPath(path);
    // The fold is an open polyline, so the brush set above does not fill it: down from (right-5,
    // top) to (right-5, top+5), then across to (right, top+5).
    p.drawPolyline(QPolygonF({QPointF(r.right() - 5, r.top()), QPointF(r.right() - 5, r.top() + 5),
                              QPointF(r.right(), r.top() + 5)}));
}

// A hand-held tester: the instrument the program talks to.
void instrument(QPainter& p, const QRectF& r) {
    // Draws a rounded body, then a display inset by 2 units across the top 38% of the height, then
    // a knob of radius 2.2 placed 28% of the height above the bottom. For r = (1.5, 3.5, 10, 17),
    // the display is 6 by 6.46 at (3.5, 5.5) and the knob is at (6.5, 15.74).
    p.setPen(pen(QColor(60, 60, 60)));
    p.setBrush(QColor(250, 190, 20));
    p.drawRoundedRect(r, 2.5, 2.5);
    p.setBrush(QColor(170, 205, 170));
    p.drawRect(QRectF(r.left() + 2, r.top() + 2, r.width() - 4, r.height() * 0.38));
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPointF(r.center().x(), r.bottom() - r.height() * 0.28), 2.2, 2.2);
}

// Fixed coordinates: the sheet at the top is drawn first so the body covers its lower part, then
// the output sheet goes over the body's bottom edge.
void printer(QPainter& p) {
    p.setPen(pen(QColor(70, 70, 70)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 2.5, 10, 8));
    p.setBrush(QColor(150, 150, 155));
    p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 15, 10, 6.5));
    p.setPen(pen(QColor(0, 160, 0), 1.5));
    // A point drawn with a 1.5-wide round-cap pen shows as a small dot on the body.
    p.drawPoint(QPointF(18.5, 12));
}

} // namespace

// Paints a fresh transparent pixmap on each call and wraps it in an icon; the caller keeps no
// shared state.
QIcon toolbarGlyph(ToolbarGlyph glyph) {
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case ToolbarGlyph::New:
        page(p, QRectF(5.5, 2.5, 13, 19));
        break;
    // The back of the folder has a tab step at x 9 to 11; the front flap is drawn over it, with
    // its top edge shifted 3 units right of its bottom edge.
    case ToolbarGlyph::Open: {
        p.setPen(pen(QColor(140, 100, 20)));
        p.setBrush(QColor(240, 200, 90));
        p.drawPolygon(QPolygonF({QPointF(2.5, 6.5), QPointF(9, 6.5), QPointF(11, 8.5),
                                 QPointF(19.5, 8.5), QPointF(19.5, 19.5), QPointF(2.5, 19.5)}));
        p.setBrush(QColor(252, 222, 130));
        p.drawPolygon(QPolygonF(
            {QPointF(5.5, 11.5), QPointF(22.5, 11.5), QPointF(19.5, 19.5), QPointF(2.5, 19.5)}));
        break;
    }
    case ToolbarGlyph::Save:
        p.setPen(pen(QColor(20, 40, 90)));
        p.setBrush(QColor(50, 90, 170));
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 3.5, 11, 7));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(7.5, 14, 9, 6.5));
        break;
    case ToolbarGlyph::SendStructure:
    // Both glyphs share the instrument on the left and a shaft from x 13.5 to 21.5 at y 12. Only
    // the arrowhead differs: its tip is at x 23 for ReceiveResults and at x 12 for SendStructure.
    case ToolbarGlyph::ReceiveResults: {
        instrument(p, QRectF(1.5, 3.5, 10, 17));
        const bool receive = glyph == ToolbarGlyph::ReceiveResults;
        p.setPen(pen(QColor(0, 120, 0), 2.2));
        p.drawLine(QPointF(13.5, 12), QPointF(21.5, 12));
        // No pen on the heads, so the triangles get no round-cap outline that would blunt their
        // tips.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 120, 0));
        if (receive)
            p.drawPolygon(QPolygonF({QPointF(23, 12), QPointF(18, 7.5), QPointF(18, 16.5)}));
        else
            p.drawPolygon(QPolygonF({QPointF(12, 12), QPointF(17, 7.5), QPointF(17, 16.5)}));
        break;
    }
    case ToolbarGlyph::Print:
        printer(p);
        break;
    case ToolbarGlyph::PrinterSetup: {
        // The printer, smaller, with a cog: its settings.
        p.save();
        // The scale shrinks the printer's fixed coordinates, so its body (2.5, 9.5, 19, 9) lands
        // at (1.875, 7.125, 14.25, 6.75). save/restore keeps the cog below at full scale.
        p.scale(0.75, 0.75);
        printer(p);
        p.restore();
        const QPointF hub(17.5, 17.5);
        p.setPen(pen(QColor(40, 70, 130), 2.4));
        // Eight teeth 45° apart (π/4), each a radial stroke from radius 3.5 to 5.5. The ring of
        // radius 3.8 drawn after them covers their inner ends.
        for (int tooth = 0; tooth < 8; ++tooth) {
            const qreal a = tooth * 3.14159265 / 4;
            p.drawLine(hub + QPointF(3.5 * std::cos(a), 3.5 * std::sin(a)),
                       hub + QPointF(5.5 * std::cos(a), 5.5 * std::sin(a)));
        }
        p.setPen(pen(QColor(40, 70, 130), 1.3));
        p.setBrush(QColor(90, 130, 200));
        p.drawEllipse(hub, 3.8, 3.8);
        p.setBrush(Qt::white);
        p.drawEllipse(hub, 1.4, 1.4);
        break;
    }
    case ToolbarGlyph::Margins: {
        // A page with its printed area dashed inside.
        page(p, QRectF(4.5, 2.5, 15, 19));
        QPen dashed = pen(QColor(30, 90, 200), 1.2);
        dashed.setStyle(Qt::DashLine);
        // Flat caps keep the dashes at their set length; round caps would lengthen each dash into
        // the gaps.
        dashed.setCapStyle(Qt::FlatCap);
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(7.5, 6.5, 9, 12));
        break;
    }
    case ToolbarGlyph::Calibration:
        instrument(p, QRectF(6.5, 2.5, 11, 19));
        break;
    case ToolbarGlyph::Protocol:
        // A form with ticked boxes: the inspection protocol.
        page(p, QRectF(4.5, 2.5, 15, 19));
        p.setPen(pen(QColor(0, 130, 0), 1.5));
        // Three ticks at y 7.5, 12 and 16.5: each goes 1.5 down-right, then 3 up-right. The lines
        // at the same heights stand for the text beside each tick.
        for (qreal y : {7.5, 12.0, 16.5})
            p.drawPolyline(QPolygonF({QPointF(7, y), QPointF(8.5, y + 1.5), QPointF(11, y - 1.5)}));
        p.setPen(pen(QColor(120, 120, 120), 1.0));
        for (qreal y : {7.5, 12.0, 16.5})
            p.drawLine(QPointF(12.5, y), QPointF(17, y));
        break;
    }
    return QIcon(pm);
}

} // namespace zarn
