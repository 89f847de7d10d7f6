// SPDX-License-Identifier: GPL-3.0-or-later
// The results report: the results view drawn as a ruled table on the pages of a TPagePrinter,
// each page with its frame and the printout heading, followed by the comment lines.
//
// The same composition serves the preview, the printer, PDF files and the tests. Composing lays
// the pages out (which rows and comment lines go where) and gives the page printer a document
// that draws any page on demand, in printer pixels, straight onto the device: the preview, the
// printer or the PDF. Nothing is recorded, so a long report costs the cells and a few numbers per
// row rather than a picture per page, and the logo is one image drawn on every page (a PDF holds
// it once). Every length below is converted with the page printer's own units-to-pixels rule,
// so a 200-dpi and a 300-dpi printer get the same layout in millimetres.
#pragma once

#include "core/app/PrintMargins.h"
#include "core/grid/CellData.h"
#include "core/inspection/PrintoutComments.h"
#include "core/inspection/PrintoutHeading.h"

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace zarn {

class StringGridData;
class TPagePrinter;
class UserInteraction;

// What a report shows.
struct ReportContent {
    // The results view: row 0 is the heading row, repeated on every page.
    const StringGridData* grid = nullptr;
    // The results view's font; a cell with a font of its own uses that instead.
    FontSpec gridFont{"Courier New", 10};
    PrintoutHeading heading;
    PrintoutComments comments;
    // Captions of the operator and test-site groups of the heading dialog (without ":").
    QString operatorCaption = QStringLiteral("Operator");
    QString siteCaption = QStringLiteral("Test Site");
    // The wait notice shown while composing.
    std::string waitText;
    MarginTexts margins;
    // Code page of stored bytes that are not UTF-8.
    int codePage = 1252;
};

// The table's fitted layout, in printer pixels.
struct ColumnFit {
    int fontStep = 0; // points taken from every table font, 0 … MaxFontStep
    std::vector<int> widths;
    int tableWidth = 0;
};

class ResultsReport {
public:
    static constexpr int MaxFontStep = 16;
    // The heading, page numbers and the footers are printed in this font.
    static constexpr const char* PrintFontName = "Arial";
    // The comment lines keep the font of the comments dialog: 11 pixels high on a 96-dpi
    // screen, the same size in printer pixels. Where it is not installed, the nearest font
    // of the same metrics (commentFontFamilies, in order).
    static constexpr const char* CommentFontName = "MS Sans Serif";
    static constexpr int CommentPixels = 11;
    static constexpr double ScreenDpi = 96;
    static QStringList commentFontFamilies();

    explicit ResultsReport(TPagePrinter& printer);

    // Composes the whole document anew: margins, pages, table and comments. A margin text that
    // is no number throws EMarginError before anything changes, and the previous document stays.
    // `ui` shows the wait notice (may be null).
    void compose(const ReportContent& content, UserInteraction* ui = nullptr);

    // The layout of the last composition.
    const ColumnFit& columns() const { return fit_; }
    int tableX() const { return tableX_; }

    // Tries font steps 0, 1, 2 … until the widths fit `available`, or the step reaches
    // MaxFontStep. `widthAt(col, step)` is the width a column needs at a step.
    static ColumnFit fitColumns(int columnCount, int available,
                                const std::function<int(int col, int step)>& widthAt);

    // A text broken into lines no wider than `width` in `font`: at spaces where it can, inside
    // a word that is wider on its own. The spaces at a break are dropped.
    static std::vector<QString> wrapText(const QString& text, const QFont& font, int width);

    // The size of a logo drawn `height` pixels high with its aspect ratio, made smaller (still
    // keeping the ratio) when it would be wider than `room`.
    static QSize logoSize(QSize natural, int height, int room);

    // The font the comment lines are printed in.
    QFont commentFont() const;
    static QFont commentFontAt(int dpiY);

private:
    // The composed pages: the cells, the layout and what every page draws, drawn on demand.
    class Document;

    TPagePrinter& prn_;
    ColumnFit fit_;
    int tableX_ = 0;
};

} // namespace zarn
