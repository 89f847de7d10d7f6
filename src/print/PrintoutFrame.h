// SPDX-License-Identifier: GPL-3.0-or-later
// What every printed page carries around its content: the grey frame and wedge, the printout
// heading (operator lines or logo, test site), the footers and the page number. The results
// report and the protocol lay it out once per composition and draw it on each of their pages,
// so both show the same heading in the same place.
#pragma once

#include "print/ReportContent.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QLine>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zarn {

class TPagePrinter;

// The shading of the frame and of table heading rows.
inline const QColor PrintGrey(229, 229, 229);

// Lengths and fonts of one composition in printer pixels, with the metrics of each font made
// once: a long report asks for them on every row.
class PrintUnits {
public:
    PrintUnits(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

    int mmX(double mm) const;
    int mmY(double mm) const;
    // The heading's font (ResultsReport::printFontFamilies) at `points`, in pixels of this
    // resolution, so that it measures the same on every device the pages are drawn on.
    QFont printFont(double points, bool bold = false) const;
    // A font's size in points as pixels of this resolution.
    int pointsToPixels(double points) const;
    const QFontMetrics& metrics(const QFont& font) const;
    int textWidth(const QFont& font, const QString& text) const;
    int textHeight(const QFont& font) const;
    // Text with its top-left corner at (x, y), in `font`.
    void textOut(QPainter& p, const QFont& font, int x, int y, const QString& text) const;
    // `text` shaped in `font`, placed from its baseline at the origin. A PDF (a file or a
    // printer's job) shapes every text it is given anew, which is most of its work: a text
    // drawn again and again is shaped once and drawn as glyphs.
    static QList<QGlyphRun> shape(const QFont& font, const QString& text);
    // The pen every page starts with: one printer pixel at 300 dpi, as thick on finer
    // printers, so that rules do not fade to hairlines; no brush.
    void startPage(QPainter& p) const;

protected:
    int dpiX_;
    int dpiY_;

private:
    mutable std::map<QString, QFontMetrics> metrics_;
};

class PrintoutFrame : public PrintUnits {
public:
    // Laid out for the page printer's margins and resolution as they are now, from the
    // heading, its captions, the code page and the page-number switch of `content`.
    PrintoutFrame(const TPagePrinter& prn, const ReportContent& content);

    // The printable area (inside the margins), in device pixels of the page.
    int left() const { return x0_; }
    int top() const { return y0_; }
    int width() const { return pw_; }
    int height() const { return ph_; }
    // The grey band at each side, which content keeps clear of.
    int sideGap() const { return sideGap_; }
    // Whether the frame and heading rows are shaded (printers above 250 dpi).
    bool shaded() const { return shade_; }
    // Content starts below the heading and ends above the footers.
    int headingHeight() const { return headingHeight_; }
    int footerReserve() const { return footerReserve_; }
    int contentTop() const { return y0_ + headingHeight_; }
    int contentBottom() const { return y0_ + ph_ - footerReserve_; }
    // Why the logo asked for cannot be used; empty when it can, or none is asked for.
    const std::string& logoProblem() const { return logoProblem_; }
    // Stored bytes as text, in the content's code page where they are not UTF-8.
    QString decoded(const std::string& bytes) const;

    // The page's pen, its frame, the page number `number` (when pages are numbered) and
    // the heading.
    void draw(QPainter& p, int number) const;

private:
    void layOut(const ReportContent& content);
    // Lines of `text` in `font` no wider than `width`, placed from (x, y) on, right-aligned
    // within the width or from x. y goes down by the line height. Lines that would go below
    // `bottom` are left out. Returns the widest line.
    int placeLines(const QString& text, int font, int x, int width, int& y, int bottom,
                   bool alignRight);
    // The widest of a block's three lines (the first in the larger font) wrapped to `width`.
    int blockWidth(const std::array<QString, 3>& lines, int width) const;
    // Places a block's three lines from `y` down: the first right-aligned at `right` and
    // underlined `underline` pixels back from there (none when 0), the others from `left`.
    // Returns the y below the block.
    int placeBlock(const std::array<QString, 3>& lines, int right, int left, int width,
                   int underline, int y, int bottom);

    int codePage_;
    int x0_ = 0;
    int y0_ = 0;
    int pw_ = 0;
    int ph_ = 0;
    int sideGap_ = 0;
    int headingHeight_ = 0;
    int footerReserve_ = 0;
    int footerTop_ = 0; // where the footers start, and the frame's bottom band
    bool shade_ = false;
    bool numberPages_ = false;
    std::optional<QImage> logo_; // scaled once; the same image on every page
    QPoint logoAt_;
    std::string logoProblem_;
    // The heading's texts and rules, placed once.
    struct Placed {
        int font; // into fonts_
        QPoint at;
        QString text;
    };
    enum HeadingFont { LabelFont, FirstFont, OtherFont, FooterFont, HeadingFontCount };
    std::array<QFont, HeadingFontCount> fonts_;
    std::vector<Placed> texts_;
    std::vector<QLine> rules_;
};

// Sets the page printer's margins in millimetres from the texts of the settings. A text that
// is no number, or margins that leave no room on the paper, throw EMarginError before a
// margin changes.
void applyMargins(TPagePrinter& prn, const MarginTexts& margins);

} // namespace zarn
