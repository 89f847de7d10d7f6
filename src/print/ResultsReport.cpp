// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/ResultsReport.h"

#include "core/base/AtomicFile.h"
#include "core/base/UserInteraction.h"
#include "core/grid/CellMarkup.h"
#include "core/grid/StringGridData.h"
#include "core/lang/TextEncoding.h"
#include "core/structfile/StructFile.h"
#include "print/PagePrinter.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace zarn {

namespace {

const QColor LightGrey(229, 229, 229);

// Point sizes of the heading dialog's controls (16, 11 and 9 pixels high at 96 dpi), which the
// printout keeps.
constexpr double LabelPoints = 8;
constexpr double FirstLinePoints = 12;
constexpr double OtherLinePoints = 8;
constexpr double FooterPoints = 7;
constexpr double PageNumberPoints = 8;

// Hides the wait notice however the composition ends.
class WaitNotice {
public:
    WaitNotice(UserInteraction* ui, const std::string& text) : ui_(ui) {
        if (!ui_)
            return;
        ui_->progressShow({});
        ui_->progressLabels(text, {});
        ui_->progressPosition(0);
        ui_->progressCancelVisible(false);
        ui_->processEvents();
    }
    ~WaitNotice() {
        if (!ui_)
            return;
        ui_->progressHide();
        ui_->progressCancelVisible(true);
    }
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

    void position(int percent) {
        if (ui_ && percent != last_) {
            last_ = percent;
            ui_->progressPosition(percent);
        }
    }

private:
    UserInteraction* ui_;
    int last_ = 0;
};

} // namespace

ColumnFit ResultsReport::fitColumns(int columnCount, int available,
                                    const std::function<int(int, int)>& widthAt, int lastStep) {
    ColumnFit fit;
    for (fit.fontStep = 0;; ++fit.fontStep) {
        fit.widths.assign(static_cast<size_t>(std::max(0, columnCount)), 0);
        fit.tableWidth = 0;
        for (int c = 0; c < columnCount; ++c) {
            fit.widths[static_cast<size_t>(c)] = widthAt(c, fit.fontStep);
            fit.tableWidth += fit.widths[static_cast<size_t>(c)];
        }
        if (fit.tableWidth <= available || fit.fontStep >= std::min(lastStep, MaxFontStep))
            return fit;
    }
}

std::vector<int> ResultsReport::narrowWidest(std::vector<int> widths, int available) {
    int64_t total = 0;
    for (int w : widths)
        total += w;
    if (total <= available || widths.empty())
        return widths;
    // The common width T of the narrowed columns: the others keep theirs, and T takes what is
    // left, shared alike. Going from the narrowest, a column narrower than the share keeps
    // its width and leaves the rest to the wider ones.
    std::vector<int> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    int64_t left = std::max(0, available);
    size_t wide = sorted.size();
    int cap = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const int64_t share = left / static_cast<int64_t>(wide);
        if (sorted[i] > share) {
            cap = static_cast<int>(std::max<int64_t>(1, share));
            break;
        }
        left -= sorted[i];
        --wide;
    }
    for (int& w : widths)
        w = std::min(w, cap);
    return widths;
}

QSize ResultsReport::logoSize(QSize natural, int height, int room) {
    if (natural.isEmpty() || height <= 0)
        return {};
    double w = std::round(double(natural.width()) * height / natural.height());
    double h = height;
    if (room > 0 && w > room) {
        h = std::round(h * room / w);
        w = room;
    }
    return {static_cast<int>(std::max(1.0, w)), static_cast<int>(std::max(1.0, h))};
}

// --- the composed document -----------------------------------------------------------------

class ResultsReport::Document : public PageSource {
public:
    Document(const TPagePrinter& prn, const ReportContent& content);

    // The whole composition: the cells, the columns, the pages.
    void compose(const ReportContent& content, UserInteraction* ui);

    int pageCount() const override { return static_cast<int>(pageStarts_.size()); }
    QSize pageSize() const override { return size_; }
    void drawPage(QPainter& p, int page) const override;

    ColumnFit fit;
    int tableX = 0;
    const std::string& logoProblem() const { return logoProblem_; }

private:
    struct Line {
        QString text;
        bool centred = false;
        int width = 0; // in the cell's font at the fitted step
        // The text shaped in that font, from the baseline, at its first drawing: a cell is
        // drawn on every row that shows its text.
        mutable std::optional<QList<QGlyphRun>> glyphs;
    };
    struct Cell {
        std::vector<Line> lines;
        bool bold = false;
        int font = -1; // index into fonts_ of the cell's own font; -1: the grid font
    };
    // A row font at the fitted step, plain and bold: the grid font or a cell's own.
    struct RowFont {
        QFont plain;
        QFont bold;
        int height = 0;
        int ascent = 0;
        int boldAscent = 0;
    };
    // One band of a page, from its top at y: lines first … first + count − 1 of a row's cells
    // (row 0 is the heading row), or comment line `first` (row −1).
    struct Band {
        int row;
        int first;
        int count;
        int y;
    };

    int mmX(double mm) const {
        return TPagePrinter::unitsToPixels(mm, TMeasureUnit::muMillimeters, dpiX_);
    }
    int mmY(double mm) const {
        return TPagePrinter::unitsToPixels(mm, TMeasureUnit::muMillimeters, dpiY_);
    }
    QFont fontOf(const FontSpec& spec, int fontStep, bool bold) const;
    // The font a cell is drawn in at a step: its own, or the grid font.
    QFont cellFont(const Cell& cell, int fontStep) const;
    QFont printFont(double points, bool bold = false) const;
    const QFontMetrics& metrics(const QFont& font) const;
    int textWidth(const QFont& font, const QString& text) const;
    int textHeight(const QFont& font) const;
    // A line of a cell at its baseline, in `font`, the font it was measured in.
    void drawShaped(QPainter& p, const QFont& font, QPoint baseline, const Line& line) const;
    // Text with its top-left corner at (x, y), in `font`.
    void textOut(QPainter& p, const QFont& font, int x, int y, const QString& text) const;
    QString decoded(const std::string& bytes) const;

    // Laying out.
    void takeCells(const StringGridData& grid);
    int columnWidth(int col, int step);
    // Narrows the widest columns until the table fits `available`, wrapping their cells.
    void wrapColumns(int available);
    void takeRowFonts();
    void newPage();
    void layOutRow(int row, bool header);
    void addRowBand(int row, bool header, int first, int count);
    int rowLineHeight(int row) const;
    int rowLineCount(int row) const;
    const RowFont& rowFont(int row) const;
    void layOutLeadLines();
    void layOutComments();
    // Comment-font lines wrapped at the frame's inner edge, kept for drawing; the index of
    // the first one kept.
    size_t takeTextLines(const std::vector<std::string>& lines);

    // Drawing.
    void pageFrame(QPainter& p, int page) const;
    void pageHeading(QPainter& p) const;
    void drawRowBand(QPainter& p, const Band& band) const;
    // The heading: every text and rule placed once, the same on every page.
    void layOutHeading();
    // Lines of `text` in `font` no wider than `width`, placed from (x, y) on, each aligned
    // by `align`: 0 left at x, 1 right at x + width; y goes down by the line height. Lines
    // that would go below `bottom` are left out. Returns the widest line.
    int placeLines(const QString& text, int font, int x, int width, int& y, int bottom,
                   bool alignRight);
    // The widest of a block's three lines (the first in the larger font) wrapped to `width`.
    int blockWidth(const std::array<QString, 3>& lines, int width) const;
    // Places a block's three lines from `y` down: the first right-aligned at `right` and
    // underlined `underline` pixels back from there (none when 0), the others from `left`.
    // Returns the y below the block.
    int placeBlock(const std::array<QString, 3>& lines, int right, int left, int width,
                   int underline, int y, int bottom);

    ReportContent content_; // without the grid, which the caller owns
    int dpiX_;
    int dpiY_;
    QSize size_;
    // The cell of (row, col) is cells_[cellOf_[row * cols_ + col]].
    const Cell& cell(int row, int col) const {
        return cells_[cellOf_[static_cast<size_t>(row) * static_cast<size_t>(cols_) +
                              static_cast<size_t>(col)]];
    }
    int rows_ = 0;
    int cols_ = 0;
    std::vector<Cell> cells_;                        // the distinct cells of each column
    std::vector<uint32_t> cellOf_;                   // [row * cols_ + col]
    std::vector<std::vector<uint32_t>> columnCells_; // the cells of each column
    std::vector<FontSpec> fonts_;                    // the cells' own fonts
    std::vector<RowFont> rowFonts_;                  // the grid font, then fonts_
    std::optional<QImage> logo_;                     // scaled once; the same image on every page
    std::string logoProblem_;                        // why the logo asked for cannot be used
    // The heading's texts and rules, placed once.
    struct Placed {
        int font; // into headingFonts_
        QPoint at;
        QString text;
    };
    enum HeadingFont { LabelFont, FirstFont, OtherFont, FooterFont, HeadingFontCount };
    std::array<QFont, HeadingFontCount> headingFonts_;
    std::vector<Placed> headingTexts_;
    std::vector<QLine> headingRules_;
    QPoint logoAt_;
    int footerTop_ = 0; // where the footers start, and the frame's bottom band
    QFont commentFont_;
    std::vector<QString> comments_; // the comment lines as printed, wrapped
    mutable std::map<QString, QFontMetrics> metrics_;

    std::vector<Band> bands_;
    std::vector<size_t> pageStarts_; // index of each page's first band

    // Device pixels of the page.
    int x0_ = 0;
    int y0_ = 0;
    int pw_ = 0;
    int ph_ = 0;
    int sideGap_ = 0;
    int headingHeight_ = 0;
    int footerReserve_ = 0;
    bool shade_ = false;
    bool numberPages_ = false; // each page's frame shows its number

    // The state of laying out.
    int y_ = 0;
    int tableTop_ = 0; // where the table starts on the page being laid out
    bool headerDrawn_ = false;
    bool pageStarted_ = false;
};

ResultsReport::Document::Document(const TPagePrinter& prn, const ReportContent& content)
    : content_(content), dpiX_(prn.pixelsPerInchX()), dpiY_(prn.pixelsPerInchY()),
      size_(prn.pageSize()) {
    content_.grid = nullptr;
    sideGap_ = mmX(2);
    headingHeight_ = mmY(30);
    footerReserve_ = mmY(10);
    const QPoint origin = prn.drawOrigin();
    x0_ = origin.x();
    y0_ = origin.y();
    pw_ = prn.unitsToPixelsX(prn.printableWidth());
    ph_ = prn.unitsToPixelsY(prn.printableHeight());
    shade_ = dpiX_ > 250;
    commentFont_ = commentFontAt(dpiY_);
    numberPages_ = content_.comments.numberPages();

    layOutHeading();
}

QString ResultsReport::Document::decoded(const std::string& bytes) const {
    return QString::fromStdString(displayText(bytes, content_.codePage));
}

QFont ResultsReport::Document::fontOf(const FontSpec& spec, int fontStep, bool bold) const {
    QFont f(QString::fromStdString(spec.name));
    const int points = std::max({1, std::min(spec.size, LeastTablePoints), spec.size - fontStep});
    // Pixel sizes keep the measurements the same on every device the pages are drawn on.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * dpiY_ / 72.0))));
    f.setBold(spec.bold || bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    return f;
}

QFont ResultsReport::Document::printFont(double points, bool bold) const {
    QFont f;
    f.setFamilies(printFontFamilies());
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * dpiY_ / 72.0))));
    f.setBold(bold);
    return f;
}

QFont ResultsReport::Document::cellFont(const Cell& cell, int fontStep) const {
    return fontOf(cell.font >= 0 ? fonts_[static_cast<size_t>(cell.font)] : content_.gridFont,
                  fontStep, cell.bold);
}

// Metrics are made once per font: a long report asks for them on every row.
const QFontMetrics& ResultsReport::Document::metrics(const QFont& font) const {
    const QString key = font.key();
    auto it = metrics_.find(key);
    if (it == metrics_.end())
        it = metrics_.emplace(key, QFontMetrics(font)).first;
    return it->second;
}

int ResultsReport::Document::textWidth(const QFont& font, const QString& text) const {
    return metrics(font).horizontalAdvance(text);
}

int ResultsReport::Document::textHeight(const QFont& font) const {
    return metrics(font).height();
}

void ResultsReport::Document::drawShaped(QPainter& p, const QFont& font, QPoint baseline,
                                         const Line& line) const {
    if (!line.glyphs) {
        QList<QGlyphRun> runs;
        if (!line.text.isEmpty()) {
            QTextLayout layout(line.text, font);
            layout.beginLayout();
            const QTextLine text = layout.createLine();
            layout.endLayout();
            runs = layout.glyphRuns();
            // The runs are placed from the line's top; the baseline is the origin here.
            for (QGlyphRun& run : runs) {
                QList<QPointF> positions = run.positions();
                for (QPointF& at : positions)
                    at.ry() -= text.ascent();
                run.setPositions(positions);
            }
        }
        line.glyphs = std::move(runs);
    }
    for (const QGlyphRun& run : *line.glyphs)
        p.drawGlyphRun(baseline, run);
}

void ResultsReport::Document::textOut(QPainter& p, const QFont& font, int x, int y,
                                      const QString& text) const {
    p.setFont(font);
    p.drawText(QPoint(x, y + metrics(font).ascent()), text);
}

// A column repeats a few texts (functions, units, places) over thousands of rows: each distinct
// text of a column is made into a cell once, and the rows refer to it.
void ResultsReport::Document::takeCells(const StringGridData& grid) {
    cols_ = std::max(0, grid.colCount());
    rows_ = std::max(0, grid.rowCount());
    const int rows = rows_;
    cellOf_.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols_), 0);
    columnCells_.assign(static_cast<size_t>(cols_), {});
    struct Key {
        std::string_view text;
        TSAlign alignment;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string_view>()(k.text) ^ static_cast<size_t>(k.alignment);
        }
    };
    for (int c = 0; c < cols_; ++c) {
        std::unordered_map<Key, uint32_t, KeyHash> known;
        for (int r = 0; r < rows; ++r) {
            const TCellData* data = grid.object(c, r);
            const Key key{grid.cell(c, r), grid.alignmentFor(c, r)};
            // A cell with data of its own is a cell of its own.
            if (!data) {
                if (const auto it = known.find(key); it != known.end()) {
                    cellOf_[static_cast<size_t>(r) * cols_ + c] = it->second;
                    continue;
                }
            }
            const CellMarkup markup = markupCell(key.text, key.alignment, data);
            Cell cell;
            cell.bold = markup.bold;
            if (data && data->font) {
                auto font = std::find(fonts_.begin(), fonts_.end(), *data->font);
                if (font == fonts_.end())
                    font = fonts_.insert(fonts_.end(), *data->font);
                cell.font = static_cast<int>(font - fonts_.begin());
            }
            cell.lines.reserve(std::max<size_t>(1, markup.lines.size()));
            for (const MarkupLine& line : markup.lines)
                cell.lines.push_back(
                    {decoded(line.text), line.alignment == TSAlign::alsCenter, 0, {}});
            if (cell.lines.empty())
                cell.lines.push_back({});
            const auto index = static_cast<uint32_t>(cells_.size());
            cells_.push_back(std::move(cell));
            columnCells_[static_cast<size_t>(c)].push_back(index);
            cellOf_[static_cast<size_t>(r) * cols_ + c] = index;
            if (!data)
                known.emplace(key, index);
        }
    }
}

// Each line's width is kept: the last step measured is the fitted one, whose widths centre the
// lines when they are drawn.
int ResultsReport::Document::columnWidth(int col, int step) {
    const int gap = mmX(3);
    const QFontMetrics& plain = metrics(fontOf(content_.gridFont, step, false));
    const QFontMetrics& bold = metrics(fontOf(content_.gridFont, step, true));
    int widest = 0;
    for (const uint32_t index : columnCells_[static_cast<size_t>(col)]) {
        Cell& cell = cells_[index];
        const QFontMetrics& fm =
            cell.font >= 0
                ? metrics(fontOf(fonts_[static_cast<size_t>(cell.font)], step, cell.bold))
            : cell.bold ? bold
                        : plain;
        for (Line& line : cell.lines) {
            line.width = fm.horizontalAdvance(line.text);
            widest = std::max(widest, line.width + gap);
        }
    }
    return widest;
}

void ResultsReport::Document::wrapColumns(int available) {
    const std::vector<int> widths = narrowWidest(fit.widths, available);
    const int gap = mmX(3);
    fit.tableWidth = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
        fit.tableWidth += widths[c];
        if (widths[c] >= fit.widths[c])
            continue;
        const int room = std::max(1, widths[c] - gap);
        for (const uint32_t index : columnCells_[c]) {
            Cell& cell = cells_[index];
            const QFont font = cellFont(cell, fit.fontStep);
            std::vector<Line> lines;
            lines.reserve(cell.lines.size());
            for (Line& line : cell.lines) {
                if (line.width <= room) {
                    lines.push_back(std::move(line));
                    continue;
                }
                for (QString& part : wrapText(line.text, font, room)) {
                    const int w = textWidth(font, part);
                    lines.push_back({std::move(part), line.centred, w, {}});
                }
            }
            cell.lines = std::move(lines);
        }
    }
    fit.widths = widths;
}

void ResultsReport::Document::takeRowFonts() {
    rowFonts_.clear();
    const auto add = [this](const FontSpec& spec) {
        RowFont f;
        f.plain = fontOf(spec, fit.fontStep, false);
        f.bold = f.plain;
        f.bold.setBold(true);
        f.height = metrics(f.plain).height();
        f.ascent = metrics(f.plain).ascent();
        f.boldAscent = metrics(f.bold).ascent();
        rowFonts_.push_back(std::move(f));
    };
    add(content_.gridFont);
    for (const FontSpec& spec : fonts_)
        add(spec);
}

void ResultsReport::Document::compose(const ReportContent& content, UserInteraction* ui) {
    WaitNotice wait(ui, content.waitText);
    if (content.grid)
        takeCells(*content.grid);
    const int columnCount = content.grid ? content.grid->colCount() : 0;
    const int available = pw_ - 2 * sideGap_;
    fit = fitColumns(
        columnCount, available, [this](int col, int step) { return columnWidth(col, step); },
        std::max(0, content_.gridFont.size - LeastTablePoints));
    // Still too wide at the least size: one long cell must not make the whole table unreadable.
    if (fit.tableWidth > available)
        wrapColumns(available);
    tableX = x0_ + sideGap_ + (pw_ - 2 * sideGap_ - fit.tableWidth) / 2;
    takeRowFonts();
    y_ = y0_;
    tableTop_ = y0_ + headingHeight_;
    pageStarts_.assign(1, 0);
    layOutLeadLines();

    for (int r = 1; r < rows_; ++r) {
        layOutRow(r, false);
        wait.position(static_cast<int>(std::lround(r * 100.0 / (rows_ - 1))));
    }
    // A view without rows still prints its heading, and the comments go below it.
    if (!pageStarted_) {
        pageStarted_ = true;
        y_ = tableTop_;
    }
    layOutComments();
}

void ResultsReport::Document::newPage() {
    pageStarts_.push_back(bands_.size());
    tableTop_ = y0_ + headingHeight_;
    headerDrawn_ = false;
    pageStarted_ = true;
}

// The font of a row is its first cell's own, or the grid font.
const ResultsReport::Document::RowFont& ResultsReport::Document::rowFont(int row) const {
    return rowFonts_[static_cast<size_t>(cols_ == 0 ? 0 : cell(row, 0).font + 1)];
}

int ResultsReport::Document::rowLineHeight(int row) const {
    return rowFont(row).height;
}

int ResultsReport::Document::rowLineCount(int row) const {
    size_t lines = 1;
    for (int c = 0; c < cols_; ++c)
        lines = std::max(lines, cell(row, c).lines.size());
    return static_cast<int>(lines);
}

void ResultsReport::Document::layOutRow(int row, bool header) {
    const int h = rowLineHeight(row);
    const int lines = rowLineCount(row);
    const int pad = mmY(1);
    const int height = lines * h + pad;
    const int limit = y0_ + ph_ - footerReserve_;
    if (header) {
        addRowBand(row, true, 0, lines);
        return;
    }
    // The room a fresh page has below its heading row.
    const int freshRoom = limit - (y0_ + headingHeight_ + rowLineCount(0) * rowLineHeight(0) + pad);
    // A row that fits on a page goes whole onto the next one when this one is full; the first
    // row never leaves page 1 empty.
    if (pageStarted_ && y_ + height > limit && height <= freshRoom)
        newPage();
    // A row taller than a page is split: as many lines as each page holds, the heading row
    // repeated on every page.
    int first = 0;
    while (first < lines) {
        if (!headerDrawn_) {
            pageStarted_ = true;
            y_ = tableTop_;
            layOutRow(0, true);
        }
        const int room = std::max(0, (limit - y_ - pad) / std::max(1, h));
        const int count = std::min(lines - first, room);
        if (count == 0) {
            // Not one line fits; a page with nothing but its heading row takes one anyway.
            if (y_ <= tableTop_ + rowLineCount(0) * rowLineHeight(0) + pad) {
                addRowBand(row, false, first, 1);
                ++first;
                continue;
            }
            newPage();
            continue;
        }
        addRowBand(row, false, first, count);
        first += count;
        if (first < lines)
            newPage();
    }
}

void ResultsReport::Document::addRowBand(int row, bool header, int first, int count) {
    const int h = rowLineHeight(row);
    bands_.push_back({row, first, count, y_});
    y_ += count * h + mmY(1);
    if (header)
        headerDrawn_ = true;
}

size_t ResultsReport::Document::takeTextLines(const std::vector<std::string>& lines) {
    const size_t start = comments_.size();
    // A long line is wrapped at the frame's inner edge; its parts are lines of their own.
    const int width = x0_ + pw_ - sideGap_ - (tableX + mmX(1.5));
    for (const std::string& line : lines)
        for (QString& part : wrapText(decoded(line), commentFont_, width))
            comments_.push_back(std::move(part));
    return start;
}

// The lead lines open the first page, one empty line above the table; more than a page holds
// go on to the next.
void ResultsReport::Document::layOutLeadLines() {
    const size_t first = takeTextLines(content_.leadLines);
    if (first == comments_.size())
        return;
    const int h = textHeight(commentFont_);
    const int limit = y0_ + ph_ - footerReserve_;
    const int top = mmY(0.5);
    int y = tableTop_ + top;
    for (size_t i = first; i < comments_.size(); ++i, y += h) {
        if (y + h > limit && y > tableTop_ + top) {
            newPage();
            y = tableTop_ + top;
        }
        bands_.push_back({-1, static_cast<int>(i), 1, y});
    }
    pageStarted_ = true;
    tableTop_ = y + h;
    y_ = tableTop_;
}

void ResultsReport::Document::layOutComments() {
    // The document's own copy of the comments: reading the switches may mend their text.
    PrintoutComments& comments = content_.comments;
    if (!comments.printComments())
        return;
    int n = 0;
    for (int i = PrintoutComments::LineCount; i >= 1; --i) {
        if (!comments.line(i).empty()) {
            n = i;
            break;
        }
    }
    if (n == 0)
        return;
    const int h = textHeight(commentFont_);
    const int limit = y0_ + ph_ - footerReserve_;
    const int textTop = mmY(0.5);
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i)
        lines.push_back(comments.line(i));
    const size_t first = takeTextLines(lines);
    const int count = static_cast<int>(comments_.size() - first);

    // Comments that do not fit below the table start on a page of their own.
    if (y_ + int64_t(h) * (count + 1) > limit) {
        newPage();
        y_ = y0_ + headingHeight_;
    }
    int a = h;
    for (int i = 0; i < count; ++i) {
        if (y_ + textTop + a + h > limit) {
            newPage();
            a = h;
            y_ = y0_ + headingHeight_;
        }
        bands_.push_back({-1, static_cast<int>(first) + i, 1, y_ + textTop + a});
        a += h;
    }
}

// --- drawing a page ---------------------------------------------------------------------------

void ResultsReport::Document::drawPage(QPainter& p, int page) const {
    // One printer pixel at the resolutions the report was laid out for; as thick on finer
    // printers, so the rules do not fade to hairlines.
    p.setPen(QPen(Qt::black, std::max(1, static_cast<int>(std::lround(dpiX_ / 300.0)))));
    p.setBrush(Qt::NoBrush);
    p.setBackgroundMode(Qt::TransparentMode);
    pageFrame(p, page);
    pageHeading(p);
    const size_t begin = pageStarts_[static_cast<size_t>(page - 1)];
    const size_t end = static_cast<size_t>(page) < pageStarts_.size()
                           ? pageStarts_[static_cast<size_t>(page)]
                           : bands_.size();
    for (size_t b = begin; b < end; ++b) {
        const Band& band = bands_[b];
        if (band.row >= 0) {
            drawRowBand(p, band);
            continue;
        }
        textOut(p, commentFont_, tableX + mmX(1.5), band.y,
                comments_[static_cast<size_t>(band.first)]);
    }
}

void ResultsReport::Document::pageFrame(QPainter& p, int page) const {
    if (shade_) {
        const auto fill = [&p](int l, int t, int r, int b) {
            p.fillRect(QRect(l, t, r - l, b - t), LightGrey);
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
            p.setBrush(LightGrey);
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
}

int ResultsReport::Document::placeLines(const QString& text, int font, int x, int width, int& y,
                                        int bottom, bool alignRight) {
    const QFont& f = headingFonts_[static_cast<size_t>(font)];
    const int h = textHeight(f);
    int widest = 0;
    for (QString& line : wrapText(text, f, width)) {
        if (y + h > bottom)
            break;
        const int w = textWidth(f, line);
        widest = std::max(widest, w);
        headingTexts_.push_back({font, QPoint(alignRight ? x + width - w : x, y), std::move(line)});
        y += h;
    }
    return widest;
}

int ResultsReport::Document::blockWidth(const std::array<QString, 3>& lines, int width) const {
    int widest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QFont& font = headingFonts_[i == 0 ? FirstFont : OtherFont];
        for (const QString& part : wrapText(lines[i], font, width))
            widest = std::max(widest, textWidth(font, part));
    }
    return widest;
}

int ResultsReport::Document::placeBlock(const std::array<QString, 3>& lines, int right, int left,
                                        int width, int underline, int y, int bottom) {
    placeLines(lines[0], FirstFont, right - width, width, y, bottom, true);
    if (underline > 0)
        headingRules_.emplace_back(right - underline, y + 1, right, y + 1);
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
void ResultsReport::Document::layOutHeading() {
    headingFonts_[LabelFont] = printFont(LabelPoints);
    headingFonts_[FirstFont] = printFont(FirstLinePoints);
    headingFonts_[OtherFont] = printFont(OtherLinePoints);
    headingFonts_[FooterFont] = printFont(FooterPoints);
    const PrintoutHeading& heading = content_.heading;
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
        return metrics(headingFonts_[LabelFont])
            .elidedText(caption + QLatin1Char(':'), Qt::ElideRight, width);
    };

    // The operator: the lines, or the logo.
    headingTexts_.push_back(
        {LabelFont, QPoint(opLeft, y0_), labelOf(content_.operatorCaption, opWidth)});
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
            const QSize size = logoSize(image.size(), mmY(12), opWidth);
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
    const QString siteLabel = labelOf(content_.siteCaption, siteWidth);
    const std::array<QString, 3> site = {text(PrintoutHeading::Site1), text(PrintoutHeading::Site2),
                                         text(PrintoutHeading::Site3)};
    const int lines = blockWidth(site, siteWidth);
    const int w = std::max(lines, textWidth(headingFonts_[LabelFont], siteLabel));
    const int siteLeft = siteRight - w;
    headingTexts_.push_back({LabelFont, QPoint(siteLeft, y0_), siteLabel});
    // An empty test site has no line to underline.
    int y = placeBlock(site, siteRight, siteLeft, siteWidth, lines > 0 ? w : 0, top, bottom);

    headingHeight_ = std::max(headingHeight_, std::max(opBottom, y) + mmY(2) - y0_);

    // The footers, each line centred, wrapped within the frame's side bands; more lines than
    // the footer room takes move its top up, up to a quarter of the page.
    const QFont& footer = headingFonts_[FooterFont];
    const int footerWidth = std::max(1, pw_ - 2 * sideGap_);
    std::vector<QString> footerLines;
    for (auto t : {PrintoutHeading::Footer, PrintoutHeading::Footer2, PrintoutHeading::Footer3})
        for (QString& part : wrapText(text(t), footer, footerWidth))
            footerLines.push_back(std::move(part));
    const int fh = textHeight(footer);
    const int most = std::max(3, ph_ / 4 / std::max(1, fh));
    if (static_cast<int>(footerLines.size()) > most)
        footerLines.resize(static_cast<size_t>(most));
    footerReserve_ = std::max(footerReserve_, static_cast<int>(footerLines.size()) * fh);
    footerTop_ = y0_ + ph_ - footerReserve_;
    y = footerTop_;
    for (QString& line : footerLines) {
        headingTexts_.push_back(
            {FooterFont, QPoint(x0_ + (pw_ - textWidth(footer, line)) / 2, y), std::move(line)});
        y += fh;
    }
}

void ResultsReport::Document::pageHeading(QPainter& p) const {
    for (const Placed& t : headingTexts_)
        if (!t.text.isEmpty())
            textOut(p, headingFonts_[static_cast<size_t>(t.font)], t.at.x(), t.at.y(), t.text);
    if (!headingRules_.empty())
        p.drawLines(headingRules_.data(), static_cast<int>(headingRules_.size()));
    // The one image object: a PDF embeds it once and refers to it from every page.
    if (logo_)
        p.drawImage(logoAt_, *logo_);
}

void ResultsReport::Document::drawRowBand(QPainter& p, const Band& band) const {
    const bool header = band.row == 0;
    const RowFont& fonts = rowFont(band.row);
    const int rowFontIndex = cols_ == 0 ? -1 : cell(band.row, 0).font;
    const int h = fonts.height;
    const int y = band.y;
    const int height = band.count * h + mmY(1);

    const int textLeft = mmX(1.5);
    const int textTop = mmY(0.5);
    const int gap = mmX(3);
    // A PDF (a file or a printer's job) shapes every text it is given anew, which is most of
    // its work: there, each cell line is shaped once and drawn as glyphs on every row.
    const bool shapeOnce = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf;
    // The rules go last, in one call: on top of the shading, and one path in a PDF.
    std::vector<QLine> rules;
    rules.reserve(static_cast<size_t>(cols_) + 3);
    int x = tableX;
    for (int c = 0; c < cols_ && c < static_cast<int>(fit.widths.size()); ++c) {
        const int w = fit.widths[static_cast<size_t>(c)];
        if (header && shade_)
            p.fillRect(QRect(x, y, w, height), LightGrey);
        const Cell& cell = this->cell(band.row, c);
        const QFont& font = cell.bold ? fonts.bold : fonts.plain;
        const int ascent = cell.bold ? fonts.boldAscent : fonts.ascent;
        // A line was measured in the cell's font: the row's, unless the cell has another.
        const bool measured = cell.font == rowFontIndex;
        p.setFont(font);
        int lineTop = y + textTop;
        // A row continued from the page before names itself again: its first columns show
        // their cells from the start where those ended there.
        const int lineCount = static_cast<int>(cell.lines.size());
        const int from =
            band.first > 0 && c < RepeatedColumns && lineCount <= band.first ? 0 : band.first;
        const int end = std::min(lineCount, from + band.count);
        for (int i = from; i < end; ++i) {
            const Line& line = cell.lines[static_cast<size_t>(i)];
            const int o = line.centred
                              ? (w - gap - (measured ? line.width : textWidth(font, line.text))) / 2
                              : 0;
            const QPoint baseline(x + textLeft + o, lineTop + ascent);
            if (measured && shapeOnce)
                drawShaped(p, font, baseline, line);
            else
                p.drawText(baseline, line.text);
            lineTop += h;
        }
        rules.emplace_back(x, y, x, y + height);
        x += w;
    }
    const int right = tableX + fit.tableWidth;
    rules.emplace_back(right, y, right, y + height);
    // A part of a split row that starts a page is closed above, as a heading row is.
    if (header || band.first > 0)
        rules.emplace_back(tableX, y, right, y);
    rules.emplace_back(tableX, y + height, right, y + height);
    p.drawLines(rules.data(), static_cast<int>(rules.size()));
}

// --- the composer ---------------------------------------------------------------------------

ResultsReport::ResultsReport(TPagePrinter& printer) : prn_(printer) {}

void ResultsReport::compose(const ReportContent& content, UserInteraction* ui) {
    const MarginsMm margins = marginsInMillimetres(content.margins);
    prn_.setMeasureUnit(TMeasureUnit::muMillimeters);
    // Margins that leave no room stop here too, before a page changes.
    requirePrintableArea(margins, prn_.paperMillimetres());

    prn_.setMarginLeft(margins.left);
    prn_.setMarginRight(margins.right);
    prn_.setMarginTop(margins.top);
    prn_.setMarginBottom(margins.bottom);

    auto document = std::make_shared<Document>(prn_, content);
    if (!document->logoProblem().empty())
        warnAboutLogo(content.heading.text(PrintoutHeading::Logo), content.codePage,
                      document->logoProblem(), ui);
    document->compose(content, ui);
    fit_ = document->fit;
    tableX_ = document->tableX;
    prn_.setDocument(std::move(document));
    if (!content.title.isEmpty())
        prn_.setTitle(content.title);
}

void ResultsReport::warnAboutLogo(const std::string& path, int codePage, const std::string& reason,
                                  UserInteraction* ui) {
    // Once for a file, not at every composition: the preview composes again on every change.
    if (!ui || path == warnedLogo_)
        return;
    warnedLogo_ = path;
    ui->messageDlg("The logo \"" + displayText(path, codePage) + "\" cannot be used (" + reason +
                       "); the heading shows the operator lines instead.",
                   DialogType::Warning, {DialogButton::Ok});
}

QFont ResultsReport::commentFont() const {
    return commentFontAt(prn_.pixelsPerInchY());
}

QFont ResultsReport::commentFontAt(int dpiY) {
    QFont font;
    font.setFamilies(commentFontFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(CommentPixels * dpiY / ScreenDpi))));
    return font;
}

QStringList ResultsReport::printFontFamilies() {
    // Arial, then the fonts drawn to its (Helvetica's) metrics; DejaVu Sans, which is wider,
    // only where none of them is installed.
    return {QString::fromLatin1(PrintFontName), QStringLiteral("Liberation Sans"),
            QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")};
}

QStringList ResultsReport::commentFontFamilies() {
    // The dialog's bitmap font, its TrueType successor, then the print font's.
    return QStringList{QString::fromLatin1(CommentFontName),
                       QStringLiteral("Microsoft Sans Serif")} +
           printFontFamilies();
}

std::vector<QString> ResultsReport::wrapText(const QString& text, const QFont& font, int width) {
    std::vector<QString> lines;
    if (text.isEmpty() || width <= 0) {
        lines.push_back(text);
        return lines;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The space a line was broken at belongs to neither line.
        QString piece = text.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && piece.back().isSpace())
            piece.chop(1);
        lines.push_back(piece);
    }
    layout.endLayout();
    if (lines.empty())
        lines.push_back(text);
    return lines;
}

} // namespace zarn
