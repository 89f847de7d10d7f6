// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/PrintoutFrame.h"

#include "core/base/AtomicFile.h"
#include "core/lang/TextEncoding.h"
#include "core/structfile/StructFile.h"
#include "print/PagePrinter.h"
#include "print/ResultsReport.h"

#include <QPolygon>
#include <QRect>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace zarn {

namespace {

// Point sizes of the heading dialog's controls (16, 11 and 9 pixels high at 96 dpi), which the
// printout keeps.
constexpr double LabelPoints = 8;
constexpr double FirstLinePoints = 12;
constexpr double OtherLinePoints = 8;
constexpr double FooterPoints = 7;
constexpr double PageNumberPoints = 8;

} // namespace

// --- PrintUnits -----------------------------------------------------------------------------

int PrintUnits::mmX(double mm) const {
    return TPagePrinter::unitsToPixels(mm, TMeasureUnit::muMillimeters, dpiX_);
}

int PrintUnits::mmY(double mm) const {
    return TPagePrinter::unitsToPixels(mm, TMeasureUnit::muMillimeters, dpiY_);
}

int PrintUnits::pointsToPixels(double points) const {
    return std::max(1, static_cast<int>(std::lround(points * dpiY_ / 72.0)));
}

QFont PrintUnits::printFont(double points, bool bold) const {
    QFont f;
    f.setFamilies(ResultsReport::printFontFamilies());
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pointsToPixels(points));
    f.setBold(bold);
    return f;
}

const QFontMetrics& PrintUnits::metrics(const QFont& font) const {
    const QString key = font.key();
    auto it = metrics_.find(key);
    if (it == metrics_.end())
        it = metrics_.emplace(key, QFontMetrics(font)).first;
    return it->second;
}

int PrintUnits::textWidth(const QFont& font, const QString& text) const {
    return metrics(font).horizontalAdvance(text);
}

int PrintUnits::textHeight(const QFont& font) const {
    return metrics(font).height();
}

void PrintUnits::textOut(QPainter& p, const QFont& font, int x, int y, const QString& text) const {
    p.setFont(font);
    p.drawText(QPoint(x, y + metrics(font).ascent()), text);
}

QList<QGlyphRun> PrintUnits::shape(const QFont& font, const QString& text) {
    QList<QGlyphRun> runs;
    if (text.isEmpty())
        return runs;
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    runs = layout.glyphRuns();
    // The runs are placed from the line's top; the baseline is the origin here.
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& at : positions)
            at.ry() -= line.ascent();
        run.setPositions(positions);
    }
    return runs;
}

void PrintUnits::startPage(QPainter& p) const {
    p.setPen(QPen(Qt::black, std::max(1, static_cast<int>(std::lround(dpiX_ / 300.0)))));
    p.setBrush(Qt::NoBrush);
    p.setBackgroundMode(Qt::TransparentMode);
}

// --- PrintoutFrame --------------------------------------------------------------------------

PrintoutFrame::PrintoutFrame(const TPagePrinter& prn, const ReportContent& content)
    : PrintUnits(prn.pixelsPerInchX(), prn.pixelsPerInchY()), codePage_(content.codePage) {
    sideGap_ = mmX(2);
    headingHeight_ = mmY(30);
    footerReserve_ = mmY(10);
    const QPoint origin = prn.drawOrigin();
    x0_ = origin.x();
    y0_ = origin.y();
    pw_ = prn.unitsToPixelsX(prn.printableWidth());
    ph_ = prn.unitsToPixelsY(prn.printableHeight());
    shade_ = dpiX_ > 250;
    // A copy: reading the switch may mend the comments' text.
    numberPages_ = PrintoutComments(content.comments).numberPages();
    layOut(content);
}

QString PrintoutFrame::decoded(const std::string& bytes) const {
    return QString::fromStdString(displayText(bytes, codePage_));
}

void PrintoutFrame::draw(QPainter& p, int page) const {
    startPage(p);
    if (shade_) {
        const auto fill = [&p](int l, int t, int r, int b) {
            p.fillRect(QRect(l, t, r - l, b - t), PrintGrey);
        };
        fill(x0_, y0_, x0_ + pw_, y0_ + mmY(4));
        fill(x0_, footerTop_, x0_ + pw_, y0_ + ph_);
        fill(x0_, y0_, x0_ + mmX(2), y0_ + ph_);
        fill(x0_ + pw_ - mmX(2), y0_, x0_ + pw_, y0_ + ph_);

        // The stepped wedge in the top-left corner.
        const int wedgeH = mmY(30);
        const int wedgeW = mmX(40);
        int n = 100;
        while (n > 1 && (wedgeH / n <= 0 || wedgeW / n <= 0))
            --n;
        const int dy = wedgeH / n;
        const int dx = wedgeW / n;
        if (dx > 0 && dy > 0) {
            // The N steps, each one dx narrower than the one above, as one staircase outline.
            QPolygon stairs;
            stairs << QPoint(x0_, y0_);
            for (int k = 0; k < n; ++k) {
                const int right = x0_ + (n - k) * dx;
                stairs << QPoint(right, y0_ + k * dy) << QPoint(right, y0_ + (k + 1) * dy);
            }
            stairs << QPoint(x0_, y0_ + n * dy);
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(PrintGrey);
            p.drawPolygon(stairs);
            p.restore();
        }
        fill(x0_, y0_ + mmY(16), x0_ + pw_, y0_ + mmY(25));
    }
    if (numberPages_) {
        const QFont font = printFont(PageNumberPoints);
        const QString number = QStringLiteral(" -%1- ").arg(page);
        textOut(p, font, x0_ + (pw_ - textWidth(font, number)) / 2, y0_ + ph_, number);
    }
    for (const Placed& t : texts_)
        if (!t.text.isEmpty())
            textOut(p, fonts_[static_cast<size_t>(t.font)], t.at.x(), t.at.y(), t.text);
    if (!rules_.empty())
        p.drawLines(rules_.data(), static_cast<int>(rules_.size()));
    // The one image object: a PDF embeds it once and refers to it from every page.
    if (logo_)
        p.drawImage(logoAt_, *logo_);
}

int PrintoutFrame::placeLines(const QString& text, int font, int x, int width, int& y, int bottom,
                              bool alignRight) {
    const QFont& f = fonts_[static_cast<size_t>(font)];
    const int h = textHeight(f);
    int widest = 0;
    for (QString& line : ResultsReport::wrapText(text, f, width)) {
        if (y + h > bottom)
            break;
        const int w = textWidth(f, line);
        widest = std::max(widest, w);
        texts_.push_back({font, QPoint(alignRight ? x + width - w : x, y), std::move(line)});
        y += h;
    }
    return widest;
}

int PrintoutFrame::blockWidth(const std::array<QString, 3>& lines, int width) const {
    int widest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QFont& font = fonts_[i == 0 ? FirstFont : OtherFont];
        for (const QString& part : ResultsReport::wrapText(lines[i], font, width))
            widest = std::max(widest, textWidth(font, part));
    }
    return widest;
}

int PrintoutFrame::placeBlock(const std::array<QString, 3>& lines, int right, int left, int width,
                              int underline, int y, int bottom) {
    placeLines(lines[0], FirstFont, right - width, width, y, bottom, true);
    if (underline > 0)
        rules_.emplace_back(right - underline, y + 1, right, y + 1);
    y += 3;
    placeLines(lines[1], OtherFont, left, width, y, bottom, false);
    y += 3;
    placeLines(lines[2], OtherFont, left, width, y, bottom, false);
    return y;
}

// Each block has a column of its own, so that long texts wrap rather than run into each other
// or off the paper: the operator from the indent to the middle, the test site from the middle
// to the frame's right band. A heading taller than the room above the table moves the table
// down; one that would take more than half the page is cut there.
void PrintoutFrame::layOut(const ReportContent& content) {
    fonts_[LabelFont] = printFont(LabelPoints);
    fonts_[FirstFont] = printFont(FirstLinePoints);
    fonts_[OtherFont] = printFont(OtherLinePoints);
    fonts_[FooterFont] = printFont(FooterPoints);
    const PrintoutHeading& heading = content.heading;
    const auto text = [&heading, this](PrintoutHeading::Text t) {
        return decoded(heading.text(t));
    };
    const int top = y0_ + mmY(4);
    const int bottom = y0_ + ph_ / 2;
    const int middle = x0_ + pw_ / 2;
    const int gap = mmX(2);
    // On narrow paper the indent would leave the operator no room: the block starts at the
    // frame's left band then.
    const int indent = mmX(104.0 / 3.0);
    const int opLeft = middle - (x0_ + indent) >= pw_ / 4 ? x0_ + indent : x0_ + sideGap_;
    const int opWidth = std::max(1, middle - gap / 2 - opLeft);
    const int siteRight = x0_ + pw_ - mmX(2);
    const int siteWidth = std::max(1, siteRight - (middle + gap / 2));
    const auto labelOf = [this](const QString& caption, int width) {
        return metrics(fonts_[LabelFont])
            .elidedText(caption + QLatin1Char(':'), Qt::ElideRight, width);
    };

    // The operator: the lines, or the logo.
    texts_.push_back({LabelFont, QPoint(opLeft, y0_), labelOf(content.operatorCaption, opWidth)});
    int opBottom = top;
    if (heading.logoMode() == 1) {
        const std::string& path = heading.text(PrintoutHeading::Logo);
        // The path comes with any structure file: only a regular file under the picture
        // limit is read, looked at before it is opened, so a FIFO or a device cannot stop the
        // report.
        const FileBytes read = readRegularFile(path, structfile::MaxPictureBytes);
        QImage image;
        if (path.empty())
            logoProblem_ = "no logo file is chosen";
        else if (!read.ok)
            logoProblem_ = read.message;
        else if (!image.loadFromData(reinterpret_cast<const uchar*>(read.bytes.data()),
                                     static_cast<int>(read.bytes.size())) ||
                 image.height() <= 0)
            logoProblem_ = "it is no picture this program can read";
        if (logoProblem_.empty() && mmY(12) > 0) {
            const QSize size = ResultsReport::logoSize(image.size(), mmY(12), opWidth);
            logo_ = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            logoAt_ = QPoint(opLeft, top);
            opBottom = top + size.height();
        }
    }
    // Operator lines, also where a logo was asked for that cannot be used. Line 1 stands
    // right-aligned over the block, the block being as wide as its widest line.
    if (!logo_) {
        const std::array<QString, 3> lines = {
            text(PrintoutHeading::Op1), text(PrintoutHeading::Op2), text(PrintoutHeading::Op3)};
        const int w = blockWidth(lines, opWidth);
        // Without operator lines there is nothing to underline (a zero-length line is a dot).
        opBottom = placeBlock(lines, opLeft + w, opLeft, opWidth, w, top, bottom);
    }

    // The test site: right-aligned at the frame's right band; the block's width includes its
    // label.
    const QString siteLabel = labelOf(content.siteCaption, siteWidth);
    const std::array<QString, 3> site = {text(PrintoutHeading::Site1), text(PrintoutHeading::Site2),
                                         text(PrintoutHeading::Site3)};
    const int lines = blockWidth(site, siteWidth);
    const int w = std::max(lines, textWidth(fonts_[LabelFont], siteLabel));
    const int siteLeft = siteRight - w;
    texts_.push_back({LabelFont, QPoint(siteLeft, y0_), siteLabel});
    // An empty test site has no line to underline.
    int y = placeBlock(site, siteRight, siteLeft, siteWidth, lines > 0 ? w : 0, top, bottom);

    headingHeight_ = std::max(headingHeight_, std::max(opBottom, y) + mmY(2) - y0_);

    // The footers, each line centred, wrapped within the frame's side bands; more lines than
    // the footer room takes move its top up, up to a quarter of the page.
    const QFont& footer = fonts_[FooterFont];
    const int footerWidth = std::max(1, pw_ - 2 * sideGap_);
    std::vector<QString> footerLines;
    for (auto t : {PrintoutHeading::Footer, PrintoutHeading::Footer2, PrintoutHeading::Footer3})
        for (QString& part : ResultsReport::wrapText(text(t), footer, footerWidth))
            footerLines.push_back(std::move(part));
    const int fh = textHeight(footer);
    const int most = std::max(3, ph_ / 4 / std::max(1, fh));
    if (static_cast<int>(footerLines.size()) > most)
        footerLines.resize(static_cast<size_t>(most));
    footerReserve_ = std::max(footerReserve_, static_cast<int>(footerLines.size()) * fh);
    footerTop_ = y0_ + ph_ - footerReserve_;
    y = footerTop_;
    for (QString& line : footerLines) {
        texts_.push_back(
            {FooterFont, QPoint(x0_ + (pw_ - textWidth(footer, line)) / 2, y), std::move(line)});
        y += fh;
    }
}

void applyMargins(TPagePrinter& prn, const MarginTexts& texts) {
    const MarginsMm margins = marginsInMillimetres(texts);
    prn.setMeasureUnit(TMeasureUnit::muMillimeters);
    // Margins that leave no room stop here too, before a page changes.
    requirePrintableArea(margins, prn.paperMillimetres());
    prn.setMarginLeft(margins.left);
    prn.setMarginRight(margins.right);
    prn.setMarginTop(margins.top);
    prn.setMarginBottom(margins.bottom);
}

} // namespace zarn
