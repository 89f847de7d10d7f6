// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/ResultsReport.h"

#include "core/base/AtomicFile.h"
#include "core/base/UserInteraction.h"
#include "core/grid/CellMarkup.h"
#include "core/grid/StringGridData.h"
#include "core/lang/TextEncoding.h"
#include "core/structfile/StructFile.h"
#include "print/PagePrinter.h"
#include "print/PrintoutFrame.h"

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

// Hides the wait notice however the composition ends.
class WaitNotice {
public:
    WaitNotice(UserInteraction* ui, const std::string& text) : ui_(ui) {
        if (!ui_)
            return;
        ui_->progressShow({});
        ui_->progressLabels(text, {});
        ui_->progressPosition(0);
        ui_->progressCancelVisible(true);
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
    // Stops the composition once Cancel was pressed.
    void check() const {
        if (ui_ && ui_->cancelRequested())
            throw ECancelComposing();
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

class ResultsReport::Document : public PageSource, private PrintUnits {
public:
    Document(const TPagePrinter& prn, const ReportContent& content);

    // The whole composition: the cells, the columns, the pages.
    void compose(const ReportContent& content, UserInteraction* ui);

    int pageCount() const override { return static_cast<int>(pageStarts_.size()); }
    QSize pageSize() const override { return size_; }
    void drawPage(QPainter& p, int page) const override;
    void jobEnded() const override;

    ColumnFit fit;
    int tableX = 0;
    const std::string& logoProblem() const { return frame_.logoProblem(); }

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
    // (row 0 is the heading row), comment line `first` (row −1) or title line `first`
    // (TitleRow).
    static constexpr int TitleRow = -2;
    struct Band {
        int row;
        int first;
        int count;
        int y;
    };

    QFont fontOf(const FontSpec& spec, int fontStep, bool bold) const;
    // The font a cell is drawn in at a step: its own, or the grid font.
    QFont cellFont(const Cell& cell, int fontStep) const;
    // A line of a cell at its baseline, in `font`, the font it was measured in.
    void drawShaped(QPainter& p, const QFont& font, QPoint baseline, const Line& line) const;
    QString decoded(const std::string& bytes) const { return frame_.decoded(bytes); }

    // Laying out.
    void takeCells(const StringGridData& grid);
    int columnWidth(int col, int step);
    // Narrows the widest columns until the table fits `available`, wrapping their cells.
    void wrapColumns(int available);
    void takeRowFonts();
    void newPage();
    // The title's lines at the top of the page being laid out.
    void placeTitle();
    // Where a page's table (or text) starts: below the heading and the title.
    int pageTop() const { return y0_ + headingHeight_ + titleHeight_; }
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
    void drawRowBand(QPainter& p, const Band& band) const;

    ReportContent content_; // without the grid, which the caller owns
    PrintoutFrame frame_;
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
    QFont commentFont_;
    std::vector<QString> comments_; // the comment lines as printed, wrapped
    QFont titleFont_;
    std::vector<QString> title_; // the table's title as printed, wrapped
    int titleHeight_ = 0;        // the room it takes on every page

    std::vector<Band> bands_;
    std::vector<size_t> pageStarts_; // index of each page's first band

    // Device pixels of the page, as the frame has them.
    int x0_;
    int y0_;
    int pw_;
    int ph_;
    int sideGap_;
    int headingHeight_;
    int footerReserve_;
    bool shade_;

    // The state of laying out.
    int y_ = 0;
    int tableTop_ = 0; // where the table starts on the page being laid out
    bool headerDrawn_ = false;
    bool pageStarted_ = false;
};

ResultsReport::Document::Document(const TPagePrinter& prn, const ReportContent& content)
    : PrintUnits(prn.pixelsPerInchX(), prn.pixelsPerInchY()), content_(content),
      frame_(prn, content), size_(prn.pageSize()), x0_(frame_.left()), y0_(frame_.top()),
      pw_(frame_.width()), ph_(frame_.height()), sideGap_(frame_.sideGap()),
      headingHeight_(frame_.headingHeight()), footerReserve_(frame_.footerReserve()),
      shade_(frame_.shaded()) {
    content_.grid = nullptr;
    commentFont_ = commentFontAt(dpiY_);
    titleFont_ = commentFont_;
    titleFont_.setBold(true);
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

QFont ResultsReport::Document::cellFont(const Cell& cell, int fontStep) const {
    return fontOf(cell.font >= 0 ? fonts_[static_cast<size_t>(cell.font)] : content_.gridFont,
                  fontStep, cell.bold);
}

void ResultsReport::Document::drawShaped(QPainter& p, const QFont& font, QPoint baseline,
                                         const Line& line) const {
    if (!line.glyphs)
        line.glyphs = shape(font, line.text);
    for (const QGlyphRun& run : *line.glyphs)
        p.drawGlyphRun(baseline, run);
}

void ResultsReport::Document::jobEnded() const {
    for (const Cell& c : cells_)
        for (const Line& line : c.lines)
            line.glyphs.reset();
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
    if (!content_.tableTitle.isEmpty()) {
        title_ =
            wrapText(content_.tableTitle, titleFont_, x0_ + pw_ - sideGap_ - (tableX + mmX(1.5)));
        titleHeight_ = static_cast<int>(title_.size()) * textHeight(titleFont_) + mmY(1);
    }
    y_ = y0_;
    tableTop_ = pageTop();
    pageStarts_.assign(1, 0);
    placeTitle();
    layOutLeadLines();

    for (int r = 1; r < rows_; ++r) {
        layOutRow(r, false);
        wait.position(static_cast<int>(std::lround(r * 100.0 / (rows_ - 1))));
        if (r % 256 == 0)
            wait.check();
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
    tableTop_ = pageTop();
    headerDrawn_ = false;
    pageStarted_ = true;
    placeTitle();
}

// The title says on every page whose table it is (a board's, in the inspection report).
void ResultsReport::Document::placeTitle() {
    const int h = textHeight(titleFont_);
    int y = y0_ + headingHeight_;
    for (size_t i = 0; i < title_.size(); ++i, y += h)
        bands_.push_back({TitleRow, static_cast<int>(i), 1, y});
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
    const int freshRoom = limit - (pageTop() + rowLineCount(0) * rowLineHeight(0) + pad);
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
        y_ = pageTop();
    }
    int a = h;
    for (int i = 0; i < count; ++i) {
        if (y_ + textTop + a + h > limit) {
            newPage();
            a = h;
            y_ = pageTop();
        }
        bands_.push_back({-1, static_cast<int>(first) + i, 1, y_ + textTop + a});
        a += h;
    }
}

// --- drawing a page ---------------------------------------------------------------------------

void ResultsReport::Document::drawPage(QPainter& p, int page) const {
    frame_.draw(p, content_.firstPageNumber - 1 + page);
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
        if (band.row == TitleRow) {
            textOut(p, titleFont_, tableX + mmX(1.5), band.y,
                    title_[static_cast<size_t>(band.first)]);
            continue;
        }
        textOut(p, commentFont_, tableX + mmX(1.5), band.y,
                comments_[static_cast<size_t>(band.first)]);
    }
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
            p.fillRect(QRect(x, y, w, height), PrintGrey);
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
    prn_.setDocument(layOut(content, ui));
    if (!content.title.isEmpty())
        prn_.setTitle(content.title);
}

std::shared_ptr<const PageSource> ResultsReport::layOut(const ReportContent& content,
                                                        UserInteraction* ui) {
    applyMargins(prn_, content.margins);

    auto document = std::make_shared<Document>(prn_, content);
    if (!document->logoProblem().empty())
        warnAboutLogo(content.heading.text(PrintoutHeading::Logo), content.codePage,
                      document->logoProblem(), ui);
    document->compose(content, ui);
    fit_ = document->fit;
    tableX_ = document->tableX;
    return document;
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
