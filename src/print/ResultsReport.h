// SPDX-License-Identifier: GPL-3.0-or-later
// The results report: the results view drawn as a ruled table on the pages of a TPagePrinter,
// each page with its frame and the printout heading (and the table's title, when it has one:
// the board of an inspection report's results), followed by the comment lines.
//
// The same composition serves the preview, the printer, PDF files and the tests. Composing lays
// the pages out (which rows and comment lines go where) and gives the page printer a document
// that draws any page on demand, in printer pixels, straight onto the device: the preview, the
// printer or the PDF. Nothing is recorded, so a long report costs the cells and a few numbers per
// row rather than a picture per page, and the logo is one image drawn on every page (a PDF holds
// it once). Every length below is converted with the page printer's own units-to-pixels rule,
// so a 200-dpi and a 300-dpi printer get the same layout in millimetres.
#pragma once

#include "print/ReportContent.h"

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zarn {

class PageSource;
class TPagePrinter;
class UserInteraction;

// The table's fitted layout, in printer pixels.
struct ColumnFit {
    int fontStep = 0; // points taken from every table font, 0 … MaxFontStep
    std::vector<int> widths;
    int tableWidth = 0;
};

class ResultsReport {
public:
    static constexpr int MaxFontStep = 16;
    // The table's fonts are made smaller to fit the width, but never below this size (nor a
    // font that is smaller to begin with); a table that is still too wide wraps its widest
    // columns' cells instead.
    static constexpr int LeastTablePoints = 7;
    // The columns that a row continued on the next page repeats there (No., Place, Function).
    static constexpr int RepeatedColumns = 3;
    // The heading, page numbers and the footers are printed in this font; where it is not
    // installed, the fonts drawn to its metrics (printFontFamilies, in order), so that a
    // heading takes the width it was laid out for.
    static constexpr const char* PrintFontName = "Arial";
    static QStringList printFontFamilies();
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
    // The same pages, handed back rather than given to the page printer (whose margins are
    // set): for a document of which they are a part.
    std::shared_ptr<const PageSource> layOut(const ReportContent& content,
                                             UserInteraction* ui = nullptr);

    // The layout of the last composition.
    const ColumnFit& columns() const { return fit_; }
    int tableX() const { return tableX_; }

    // Tries font steps 0, 1, 2 … until the widths fit `available`, or the step reaches
    // `lastStep`. `widthAt(col, step)` is the width a column needs at a step.
    static ColumnFit fitColumns(int columnCount, int available,
                                const std::function<int(int col, int step)>& widthAt,
                                int lastStep = MaxFontStep);

    // Widths that fit `available` by narrowing only the widest columns, to one common width:
    // the columns whose cells then wrap. Widths that fit already are kept.
    static std::vector<int> narrowWidest(std::vector<int> widths, int available);

    // A text broken into lines no wider than `width` in `font`: at spaces where it can, inside
    // a word that is wider on its own. The spaces at a break are dropped.
    static std::vector<QString> wrapText(const QString& text, const QFont& font, int width);

    // The size of a logo drawn `height` pixels high with its aspect ratio, made smaller (still
    // keeping the ratio) when it would be wider than `room`.
    static QSize logoSize(QSize natural, int height, int room);

    // The font the comment lines are printed in.
    QFont commentFont() const;
    static QFont commentFontAt(int dpiY);

    // Says once per logo file that it cannot be used (nothing without `ui`).
    void warnAboutLogo(const std::string& path, int codePage, const std::string& reason,
                       UserInteraction* ui);

private:
    // The composed pages: the cells, the layout and what every page draws, drawn on demand.
    class Document;

    TPagePrinter& prn_;
    ColumnFit fit_;
    int tableX_ = 0;
    std::string warnedLogo_; // the logo file last warned about
};

} // namespace zarn
