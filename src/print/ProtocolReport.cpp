// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/ProtocolReport.h"

#include "core/base/TextRoutines.h"
#include "core/grid/CellMarkup.h"
#include "core/inspection/FilledCells.h"
#include "core/inspection/Protocol.h"
#include "core/inspection/ProtocolForms.h"
#include "core/inspection/ProtocolMapping.h"
#include "core/inspection/ProtocolPlaces.h"
#include "print/FloorPlanPictures.h"
#include "print/PrintoutFrame.h"

#include <QHash>
#include <QPaintEngine>
#include <QRect>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace zarn {

// --- ChainedPages ---------------------------------------------------------------------------

ChainedPages::ChainedPages(std::vector<std::shared_ptr<const PageSource>> parts)
    : parts_(std::move(parts)) {
    for (const auto& part : parts_)
        count_ += part->pageCount();
}

void ChainedPages::jobEnded() const {
    for (const auto& part : parts_)
        part->jobEnded();
}

QSize ChainedPages::pageSize() const {
    return parts_.empty() ? QSize() : parts_.front()->pageSize();
}

void ChainedPages::drawPage(QPainter& painter, int page) const {
    for (const auto& part : parts_) {
        const int n = part->pageCount();
        if (page <= n) {
            if (page >= 1)
                part->drawPage(painter, page);
            return;
        }
        page -= n;
    }
}

std::shared_ptr<const PageSource>
layOutChain(ReportContent content, size_t count,
            const std::function<std::shared_ptr<const PageSource>(size_t, const ReportContent&)>&
                layOutPart,
            const std::function<bool(size_t)>& printsComments) {
    size_t last = count;
    for (size_t i = 0; i < count; ++i)
        if (printsComments(i))
            last = i;
    // The comments close the whole once: the parts before the last that prints them leave
    // them out (the first two switches), and keep the others (the page numbers).
    const std::string switches = content.comments.switches();
    std::vector<std::shared_ptr<const PageSource>> parts;
    for (size_t i = 0; i < count; ++i) {
        content.comments.setSwitches(i < last && printsComments(i) ? "00" + switches.substr(2)
                                                                   : switches);
        parts.push_back(layOutPart(i, content));
        content.firstPageNumber += parts.back()->pageCount();
    }
    if (parts.size() == 1)
        return parts.front();
    return std::make_shared<ChainedPages>(std::move(parts));
}

// --- the composed protocol ------------------------------------------------------------------

namespace {

// Point sizes of the form: the title, section headings, labels and the values written in.
constexpr double TitlePoints = 11;
constexpr double HeadingPoints = 9;
constexpr double LabelPoints = 8;
constexpr double ValuePoints = 9;
// The tables' type, which may lose up to two points to fit the width: a schedule of 40
// circuits and its RCD table fit on one A4 page.
constexpr int TablePoints = 8;
constexpr int TableMaxStep = 2;
// Share of the form's width that the label column of an edit takes.
constexpr double LabelShare = 0.42;

QString lineOf(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.remove(QLatin1Char('\n'));
    return out;
}

} // namespace

class ProtocolReport::Document : public PageSource, private PrintUnits {
public:
    Document(const TPagePrinter& prn, const ReportContent& content);

    void compose(const TProtocol& protocol);

    int pageCount() const override { return static_cast<int>(pages_.size()); }
    QSize pageSize() const override { return size_; }
    void drawPage(QPainter& p, int page) const override;
    void jobEnded() const override {
        for (const Shape& shape : shapes_)
            shape.glyphs.reset();
    }

    const std::string& logoProblem() const { return frame_.logoProblem(); }

private:
    enum Font { TitleFont, HeadingFont, LabelFont, ValueFont, TickFont, FixedFontCount };
    // A distinct text of a font, shaped at its first drawing into a PDF: the captions of a
    // kind repeat on every page of it, and table columns repeat their values.
    struct Shape {
        int font;
        QString text;
        mutable std::optional<QList<QGlyphRun>> glyphs;
    };
    struct Text {
        int shape; // into shapes_
        QPoint baseline;
    };
    struct Page {
        std::vector<Text> texts;
        std::vector<QLine> lines;  // rules, write-on lines
        std::vector<QRect> boxes;  // check boxes, table-free frames: the thin pen
        std::vector<QRect> frames; // the form's frame: the thick pen
        std::vector<QRect> shades; // table heading rows
        QRect pictureAt;
        std::shared_ptr<const DecodedPicture> picture;
    };

    // Laying out forms, in the captions of the language in use (`templates`) where it has
    // them, else in the page's own.
    void layOutForm(const TFormPage& page, PageKind kind, const LabelCaptions& templates,
                    const TTlorisPage* floorPlan);
    // The type's size and the room between lines, as shares of the normal ones.
    struct FormScale {
        double type;
        double room;
    };
    void layOutFormAt(const TFormPage& page, PageKind kind, const LabelCaptions& templates,
                      const TTlorisPage* floorPlan, const FormScale& scale);
    // A measurement page, directory entry `number`: each table under its title, and the
    // page's findings after them.
    void layOutMeasurements(const TMeasurementPage& page, PageKind kind, int number);
    // `title` stands above the table; on a page the table runs onto, with `board` and the
    // word for "continued" after it. `findings` are the table's: each cell with one prints
    // its marker after the value. `header` replaces the heading and unit rows the table holds.
    // `rows`: the data rows to print, in order; `typed`: the cells whose values were typed by
    // hand, which print the sign after them.
    void layOutTable(const TStringGridAll2& table, const QString& title, const QString& board,
                     const std::vector<const Finding*>& findings,
                     const ReportContent::ProtocolTitles::HeaderRows& header,
                     const std::vector<int>& rows, const std::set<std::pair<int, int>>& typed);
    // The page's findings under their heading; on a page the list runs onto, the heading
    // again with `board` and the word for "continued".
    void layOutFindings(const std::vector<const Finding*>& findings, const QString& board);
    void newPage();
    // Makes room for `height` below y_: a new page when it does not fit and the page holds
    // something already. The form's frame closes on the page it leaves.
    void need(int height);
    void closeFormFrame();
    // Lines of `text` wrapped to `width` in font `f`, placed from (x, y_) down, each aligned
    // left, centred or right within the width; returns their height.
    int place(int f, const QString& text, int x, int width, int y, int align = 0);
    std::vector<QString> wrap(int f, const QString& text, int width) const;
    const QFontMetrics& fm(int f) const { return fontMetrics_[static_cast<size_t>(f)]; }
    int lineHeight(int f) const { return fm(f).height(); }
    // Widths are kept per font: table columns repeat their values on every row.
    int widthOf(int f, const QString& text) const;
    int addFont(const QFont& font);
    void addText(int f, QPoint baseline, QString text);
    Page& page() { return pages_.back(); }
    QString decoded(const std::string& bytes) const { return frame_.decoded(bytes); }

    PrintoutFrame frame_;
    ReportContent::ProtocolTitles titles_;
    std::vector<Finding> findings_;
    // Of each directory entry, in the checks' order.
    std::map<int, std::vector<const Finding*>> findingsOf_;
    QSize size_;
    int firstNumber_;
    std::vector<QFont> fonts_;
    std::vector<QFontMetrics> fontMetrics_; // of fonts_
    std::vector<Shape> shapes_;
    std::vector<QHash<QString, int>> shapeOf_;         // of each font: text to shape
    mutable std::vector<QHash<QString, int>> widthOf_; // of each font: text to width
    std::vector<Page> pages_;
    int left_;
    int right_;
    int top_;
    int bottom_;
    int y_ = 0;
    std::optional<int> formTop_; // where the form's frame starts on this page
};

ProtocolReport::Document::Document(const TPagePrinter& prn, const ReportContent& content)
    : PrintUnits(prn.pixelsPerInchX(), prn.pixelsPerInchY()), frame_(prn, content),
      titles_(content.protocolTitles), findings_(content.findings), size_(prn.pageSize()),
      firstNumber_(content.firstPageNumber) {
    for (const QFont& font :
         {printFont(TitlePoints, true), printFont(HeadingPoints, true), printFont(LabelPoints),
          printFont(ValuePoints), printFont(ValuePoints, true)}) {
        fonts_.push_back(font);
        fontMetrics_.emplace_back(font);
        shapeOf_.emplace_back();
        widthOf_.emplace_back();
    }
    for (const Finding& f : findings_)
        findingsOf_[f.page].push_back(&f);
    left_ = frame_.left() + frame_.sideGap() + mmX(2);
    right_ = std::max(left_ + 1, frame_.left() + frame_.width() - frame_.sideGap() - mmX(2));
    top_ = frame_.contentTop();
    bottom_ = std::max(top_ + 1, frame_.contentBottom() - mmY(1));
}

int ProtocolReport::Document::addFont(const QFont& font) {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == font)
            return static_cast<int>(i);
    fonts_.push_back(font);
    fontMetrics_.emplace_back(font);
    shapeOf_.emplace_back();
    widthOf_.emplace_back();
    return static_cast<int>(fonts_.size() - 1);
}

int ProtocolReport::Document::widthOf(int f, const QString& text) const {
    QHash<QString, int>& known = widthOf_[static_cast<size_t>(f)];
    auto it = known.constFind(text);
    if (it == known.constEnd())
        it = known.insert(text, fm(f).horizontalAdvance(text));
    return *it;
}

void ProtocolReport::Document::addText(int f, QPoint baseline, QString text) {
    QHash<QString, int>& known = shapeOf_[static_cast<size_t>(f)];
    auto it = known.find(text);
    if (it == known.end()) {
        it = known.insert(text, static_cast<int>(shapes_.size()));
        shapes_.push_back({f, std::move(text), {}});
    }
    page().texts.push_back({*it, baseline});
}

std::vector<QString> ProtocolReport::Document::wrap(int f, const QString& text, int width) const {
    std::vector<QString> lines;
    // A line break typed into a field stays one.
    for (QString& part : QString(text).remove(QLatin1Char('\n')).split(QLatin1Char('\r'))) {
        // Most texts fit: only a wider one is broken into lines.
        if (widthOf(f, part) <= width) {
            lines.push_back(std::move(part));
            continue;
        }
        for (QString& line :
             ResultsReport::wrapText(part, fonts_[static_cast<size_t>(f)], std::max(1, width)))
            lines.push_back(std::move(line));
    }
    return lines;
}

int ProtocolReport::Document::place(int f, const QString& text, int x, int width, int y,
                                    int align) {
    const int h = lineHeight(f);
    const int ascent = fm(f).ascent();
    int height = 0;
    for (QString& line : wrap(f, text, width)) {
        const int w = widthOf(f, line);
        const int o = align == 1 ? (width - w) / 2 : align == 2 ? width - w : 0;
        if (!line.isEmpty())
            addText(f, QPoint(x + o, y + height + ascent), std::move(line));
        height += h;
    }
    return height;
}

void ProtocolReport::Document::newPage() {
    pages_.emplace_back();
    y_ = top_;
}

void ProtocolReport::Document::closeFormFrame() {
    if (!formTop_)
        return;
    const int pad = mmX(1.5);
    page().frames.emplace_back(QPoint(left_ - pad, *formTop_ - mmY(1.5)),
                               QPoint(right_ + pad, y_ + mmY(0.5)));
    formTop_.reset();
}

void ProtocolReport::Document::need(int height) {
    if (y_ + height <= bottom_ || y_ <= top_ + mmY(2))
        return;
    const bool framed = formTop_.has_value();
    closeFormFrame();
    newPage();
    if (framed) {
        y_ += mmY(2);
        formTop_ = y_;
    }
}

// A form is one sheet of paper: one that runs onto a further page is laid out again in
// smaller type and with less room between its lines, until it fits; one that cannot fit even
// so keeps its type and runs on.
void ProtocolReport::Document::layOutForm(const TFormPage& form, PageKind kind,
                                          const LabelCaptions& templates,
                                          const TTlorisPage* floorPlan) {
    static constexpr FormScale Scales[] = {{1, 1}, {0.94, 0.8}, {0.88, 0.65}, {0.82, 0.5}};
    const size_t first = pages_.size();
    for (const FormScale& scale : Scales) {
        layOutFormAt(form, kind, templates, floorPlan, scale);
        if (pages_.size() == first + 1)
            return;
        pages_.resize(first);
        formTop_.reset();
    }
    layOutFormAt(form, kind, templates, floorPlan, Scales[0]);
}

void ProtocolReport::Document::layOutFormAt(const TFormPage& form, PageKind kind,
                                            const LabelCaptions& templates,
                                            const TTlorisPage* floorPlan, const FormScale& scale) {
    const int titleF = addFont(printFont(TitlePoints * scale.type, true));
    const int headingF = addFont(printFont(HeadingPoints * scale.type, true));
    const int labelF = addFont(printFont(LabelPoints * scale.type));
    const int valueF = addFont(printFont(ValuePoints * scale.type));
    const int tickF = addFont(printFont(ValuePoints * scale.type, true));
    const auto gapY = [&](double mm) { return mmY(mm * scale.room); };
    newPage();
    y_ += gapY(2);
    formTop_ = y_;
    const int width = right_ - left_;
    const int gap = mmX(2);
    const int labelColumn = static_cast<int>(width * LabelShare);
    const int box = mmX(3.2 * scale.type);
    const int valueRise = gapY(0.4);
    // As the protocol window shows the page: a page made in another language takes the
    // captions of the one in use.
    const LabelCaptions& own = form.labels();
    const auto caption = [&](int label) {
        if (const auto it = templates.find(label); it != templates.end())
            return decoded(it->second);
        const auto it = own.find(label);
        return it == own.end() ? QString() : decoded(it->second);
    };
    // The left edge of the items after the stamp: the signatures stand beside it.
    int itemLeft = left_;
    int stampBottom = 0;

    // An edit: its label in a column, the value written on a line from there, and a unit or
    // the rest of the sentence after the line.
    // `lead` draws what stands before the edit on its line, once the line has its place.
    const auto editLine = [&](int x, const QString& label, int labelRight, int field, int after,
                              const std::function<void()>& lead = {}) {
        const QString afterText = caption(after);
        const int afterWidth =
            afterText.isEmpty() ? 0
                                : std::min(widthOf(labelF, afterText) + 2 * gap, (right_ - x) / 3);
        const int valueLeft = label.isEmpty() ? x : labelRight;
        const int valueRight = std::max(valueLeft + mmX(15), right_ - afterWidth);
        const std::vector<QString> labelLines = wrap(labelF, label, labelRight - x - gap);
        const std::vector<QString> valueLines =
            wrap(valueF, decoded(form.edit(field)), valueRight - valueLeft - 2 * gap);
        const std::vector<QString> afterLines =
            wrap(labelF, afterText, std::max(1, afterWidth - gap));
        const int lh = lineHeight(labelF);
        const int vh = lineHeight(valueF);
        const int rows = static_cast<int>(
            std::max({label.isEmpty() ? size_t(0) : labelLines.size(), valueLines.size(),
                      afterText.isEmpty() ? size_t(0) : afterLines.size()}));
        const int height = std::max(rows * std::max(lh, vh), vh) + gapY(1.5);
        need(height);
        const int y = y_;
        if (lead)
            lead();
        if (!label.isEmpty())
            place(labelF, label, x, labelRight - x - gap, y);
        place(valueF, decoded(form.edit(field)), valueLeft + gap, valueRight - valueLeft - 2 * gap,
              y - valueRise);
        // A line to write on under every value line, an empty field's alone.
        const int step = std::max(lh, vh);
        for (int r = 0; r < std::max<int>(1, static_cast<int>(valueLines.size())); ++r) {
            const int lineY = y + (r + 1) * step - valueRise + 1;
            page().lines.emplace_back(valueLeft, lineY, valueRight, lineY);
        }
        if (!afterText.isEmpty())
            place(labelF, afterText, valueRight + gap, afterWidth - gap, y);
        y_ += height;
    };
    // A check box with its caption, and an edit after it for the boxes that count something.
    const auto checkLine = [&](const FormLine& item) {
        const QString text = caption(item.label);
        const int lh = lineHeight(labelF);
        const int textLeft = left_ + box + gap;
        const auto drawBox = [&] {
            const QRect r(left_, y_ + std::max(0, (lh - box) / 2), box, box);
            page().boxes.push_back(r);
            if (form.check(item.check))
                place(tickF, QString::fromLatin1(Tick), r.left(), box,
                      r.top() + (box - lineHeight(tickF)) / 2, 1);
        };
        if (item.edit != 0) {
            editLine(textLeft, text, left_ + labelColumn, item.edit, item.after, drawBox);
            return;
        }
        const std::vector<QString> lines = wrap(labelF, text, right_ - textLeft);
        const int height = std::max(box, static_cast<int>(lines.size()) * lh) + gapY(0.7);
        need(height);
        drawBox();
        place(labelF, text, textLeft, right_ - textLeft, y_);
        y_ += height;
    };

    // The first room to sign or stamp is the stamp's, on the left; the signatures stand
    // beside it.
    bool stamped = false;
    for (const FormLine& item : formLayout(kind)) {
        switch (item.kind) {
        case FormLine::Kind::Title: {
            const QString text = caption(item.label);
            const int h = static_cast<int>(wrap(titleF, text, width).size()) * lineHeight(titleF);
            need(h + gapY(3));
            y_ += gapY(1) + place(titleF, text, left_, width, y_ + gapY(1), 1) + gapY(2);
            break;
        }
        case FormLine::Kind::Heading: {
            const QString text = caption(item.label);
            const int h = static_cast<int>(wrap(headingF, text, right_ - itemLeft).size()) *
                          lineHeight(headingF);
            need(h + gapY(3) + lineHeight(labelF));
            y_ += gapY(1.5);
            y_ += place(headingF, text, itemLeft, right_ - itemLeft, y_) + gapY(1);
            break;
        }
        case FormLine::Kind::Edit:
            editLine(itemLeft, caption(item.label),
                     itemLeft + static_cast<int>((right_ - itemLeft) * LabelShare), item.edit,
                     item.after);
            break;
        case FormLine::Kind::Check:
            checkLine(item);
            break;
        case FormLine::Kind::Signature: {
            const int lh = lineHeight(labelF);
            const QString text = caption(item.label);
            if (!stamped) {
                stamped = true;
                const int h = lh + gapY(30);
                need(h + gapY(4));
                y_ += gapY(4);
                place(labelF, text, left_, width / 2, y_);
                const int w = std::min(mmX(55), width / 2 - gap);
                page().boxes.emplace_back(left_, y_ + lh + gapY(1), w, gapY(28));
                stampBottom = y_ + h + gapY(1);
                itemLeft = left_ + width / 2;
                break;
            }
            need(lh + gapY(10));
            y_ += gapY(8);
            place(labelF, text, itemLeft, right_ - itemLeft, y_);
            const int lineLeft = std::min(itemLeft + widthOf(labelF, text) + gap, right_ - mmX(20));
            page().lines.emplace_back(lineLeft, y_ + lh, right_, y_ + lh);
            y_ += lh + gapY(1);
            break;
        }
        }
    }
    if (floorPlan) {
        // The page's picture box at its aspect ratio, as large as the room allows.
        if (bottom_ - y_ < gapY(60))
            need(bottom_ - top_);
        y_ += gapY(2);
        const int room = std::max(1, bottom_ - y_ - gapY(2));
        int w = width;
        int h =
            static_cast<int>(int64_t(w) * TTlorisPage::PictureHeight / TTlorisPage::PictureWidth);
        if (h > room) {
            h = room;
            w = static_cast<int>(int64_t(h) * TTlorisPage::PictureWidth /
                                 TTlorisPage::PictureHeight);
        }
        const QRect r(left_ + (width - w) / 2, y_, w, h);
        page().boxes.push_back(r);
        if (dynamic_cast<const QtDecodedPicture*>(floorPlan->picture.get())) {
            page().pictureAt = r;
            page().picture = floorPlan->picture;
        } else if (!floorPlan->pictureFile.empty()) {
            // Named but not at hand: the name says which picture belongs here.
            place(labelF, decoded(floorPlan->pictureFile), r.left() + gap, w - 2 * gap,
                  r.top() + (h - lineHeight(labelF)) / 2, 1);
        }
        y_ += h + gapY(1);
    }
    y_ = std::max(y_, stampBottom);
    closeFormFrame();
}

void ProtocolReport::Document::layOutMeasurements(const TMeasurementPage& mp, PageKind kind,
                                                  int number) {
    newPage();
    const TStringGridAll2& first = mp.table(0);
    const QString names = [&] {
        QStringList parts;
        for (const std::string* name : {&first.objectName, &first.blockName})
            if (!name->empty())
                parts << lineOf(decoded(*name));
        return parts.join(QStringLiteral(" \u2013 "));
    }();
    if (!names.isEmpty())
        y_ += place(HeadingFont, names, left_, right_ - left_, y_) + mmY(2);
    const bool rod = kind == PageKind::LightningRodMeasurement;
    const QString titles[2] = {rod ? titles_.joints : titles_.schedule,
                               rod ? titles_.earth : titles_.rcd};
    const QString board = first.blockName.empty() ? lineOf(decoded(first.objectName))
                                                  : lineOf(decoded(first.blockName));
    const auto found = findingsOf_.find(number);
    const std::vector<const Finding*> ofPage =
        found == findingsOf_.end() ? std::vector<const Finding*>{} : found->second;
    bool anyTyped = false;
    for (int t = 0; t < 2; ++t) {
        const TStringGridAll2& table = mp.table(t);
        for (int n = 1; n <= 2; ++n)
            // The page's place number and the record of filled cells are no text to print.
            if (!table.subText(n).empty() && !isPageNumberText(table.subText(n)) &&
                !isFilledCellsText(table.subText(n))) {
                need(lineHeight(LabelFont));
                y_ += place(LabelFont, decoded(table.subText(n)), left_, right_ - left_, y_);
            }
        std::vector<const Finding*> ofTable;
        for (const Finding* f : ofPage)
            if (f->table == t)
                ofTable.push_back(f);
        // Measured values typed by hand carry a sign; rows of places no longer measured print
        // apart, after the table, without marks.
        const FilledCells record(table);
        std::set<std::pair<int, int>> typed;
        std::vector<int> rows, gone;
        for (int r = 2; r < table.rowCount(); ++r) {
            const bool isGone = t == 0 && record.gone(r);
            (isGone ? gone : rows).push_back(r);
            for (int c = 0; c < table.colCount(); ++c)
                if (cellOrigin(table, record, mp.kind(), t, c, r) == CellOrigin::Typed)
                    typed.insert({r, c});
        }
        anyTyped |= !typed.empty();
        // The heading rows in the language in use, as the rest of the page.
        const auto& header =
            (rod ? titles_.rodHeaders : titles_.blockHeaders)[static_cast<size_t>(t)];
        layOutTable(table, titles[t], board, ofTable, header, rows, typed);
        if (!gone.empty()) {
            y_ += mmY(2);
            layOutTable(table, titles_.gone, board, {}, header, gone, {});
        }
        y_ += mmY(5);
    }
    if (anyTyped) {
        need(lineHeight(LabelFont));
        y_ += place(LabelFont, titles_.typedLegend, left_, right_ - left_, y_) + mmY(2);
    }
    layOutFindings(ofPage, board);
}

// The board's findings under their heading, each with its marker, in the order the checks
// give them.
void ProtocolReport::Document::layOutFindings(const std::vector<const Finding*>& findings,
                                              const QString& board) {
    if (findings.empty())
        return;
    const int lh = lineHeight(LabelFont);
    need(lineHeight(HeadingFont) + mmY(1) + lh);
    const QString heading = titles_.findings.arg(findings.size());
    y_ += place(HeadingFont, heading, left_, right_ - left_, y_) + mmY(1);
    QString again = heading;
    if (!board.isEmpty())
        again += QStringLiteral(" \u2013 ") + board;
    again += QStringLiteral(" ") + titles_.continued;
    const int markerWidth = mmX(5);
    for (const Finding* f : findings) {
        const QString message = lineOf(decoded(f->message));
        const int width = right_ - left_ - markerWidth;
        const size_t pagesBefore = pages_.size();
        need(static_cast<int>(wrap(LabelFont, message, width).size()) * lh);
        if (pages_.size() != pagesBefore)
            y_ += place(HeadingFont, again, left_, right_ - left_, y_) + mmY(1);
        place(TickFont, decoded(f->marker), left_, markerWidth, y_);
        y_ += place(LabelFont, message, left_ + markerWidth, width, y_);
    }
}

// The table's columns fitted to the width (smaller type first, then the widest columns
// wrapped), the heading and unit rows repeated at the top of every page it runs onto.
void ProtocolReport::Document::layOutTable(const TStringGridAll2& table, const QString& title,
                                           const QString& board,
                                           const std::vector<const Finding*>& findings,
                                           const ReportContent::ProtocolTitles::HeaderRows& header,
                                           const std::vector<int>& dataRows,
                                           const std::set<std::pair<int, int>>& typed) {
    const int cols = std::max(0, table.colCount());
    // The two heading rows, then the data rows asked for; `source` gives each its table row.
    std::vector<int> source;
    for (int r = 0; r < std::min(2, table.rowCount()); ++r)
        source.push_back(r);
    for (int r : dataRows)
        if (r >= 2 && r < table.rowCount())
            source.push_back(r);
    const int rows = static_cast<int>(source.size());
    if (cols == 0 || rows == 0)
        return;
    struct Line {
        QString text;
        int align; // 0 left, 1 centred, 2 right
    };
    std::vector<std::vector<Line>> cells(static_cast<size_t>(rows) * cols);
    const auto at = [&](int r, int c) -> std::vector<Line>& {
        return cells[static_cast<size_t>(r) * cols + c];
    };
    std::map<int, int> shownAt; // table row -> printed row
    for (int i = 0; i < rows; ++i) {
        const int r = source[static_cast<size_t>(i)];
        shownAt[r] = i;
        for (int c = 0; c < cols; ++c) {
            const auto& texts = r < 2 ? header[static_cast<size_t>(r)] : header[0];
            const bool own = r >= 2 || static_cast<size_t>(c) >= texts.size();
            const CellMarkup markup =
                markupCell(own ? table.cell(c, r) : texts[static_cast<size_t>(c)],
                           table.alignmentFor(c, r), table.object(c, r));
            for (const MarkupLine& line : markup.lines)
                at(i, c).push_back({decoded(line.text), line.alignment == TSAlign::alsCenter  ? 1
                                                        : line.alignment == TSAlign::alsRight ? 2
                                                                                              : 0});
            if (typed.count({r, c}) && !at(i, c).empty())
                at(i, c).back().text += QLatin1Char(' ') + titles_.typedSign;
        }
    }
    // A finding's marker after the cell's value, as the protocol window shows it.
    for (const Finding* finding : findings) {
        const auto shown = shownAt.find(finding->row);
        if (shown == shownAt.end() || finding->column < 0 || finding->column >= cols)
            continue;
        std::vector<Line>& cell = at(shown->second, finding->column);
        const QString marker = decoded(finding->marker);
        if (cell.empty())
            cell.push_back({marker, 1});
        else if (cell.back().text.isEmpty())
            cell.back() = {marker, 1};
        else
            cell.back().text += QLatin1Char(' ') + marker;
    }
    const int gap = mmX(2);
    const int available = right_ - left_;
    const auto fontAt = [this](int step) { return addFont(printFont(TablePoints - step)); };
    ColumnFit fit = ResultsReport::fitColumns(
        cols, available,
        [&](int c, int step) {
            const int font = fontAt(step);
            int widest = mmX(6);
            for (int r = 0; r < rows; ++r)
                for (const Line& line : at(r, c))
                    widest = std::max(widest, widthOf(font, line.text) + gap);
            return widest;
        },
        TableMaxStep);
    const int f = fontAt(fit.fontStep);
    const QFont& font = fonts_[static_cast<size_t>(f)];
    std::vector<int> widths = fit.widths;
    if (fit.tableWidth > available) {
        widths = ResultsReport::narrowWidest(widths, available);
    } else {
        // The table spans the width: every column gets a share of the room left, so that a
        // value can be written into an empty cell by hand.
        const int extra = available - fit.tableWidth;
        for (int c = 0; c < cols; ++c)
            widths[static_cast<size_t>(c)] += extra / cols + (c < extra % cols ? 1 : 0);
    }
    int tableWidth = 0;
    for (int w : widths)
        tableWidth += w;
    // Every cell as the lines it prints in its column's width.
    for (int c = 0; c < cols; ++c) {
        const int room = std::max(1, widths[static_cast<size_t>(c)] - gap);
        for (int r = 0; r < rows; ++r) {
            std::vector<Line> lines;
            for (Line& line : at(r, c)) {
                if (widthOf(f, line.text) <= room) {
                    lines.push_back(std::move(line));
                    continue;
                }
                for (QString& part : ResultsReport::wrapText(line.text, font, room))
                    lines.push_back({std::move(part), line.align});
            }
            at(r, c) = std::move(lines);
        }
    }
    const int lh = lineHeight(f);
    const int ascent = fm(f).ascent();
    const int pad = mmY(0.6);
    const int x0 = left_ + std::max(0, available - tableWidth) / 2;
    const auto rowHeight = [&](int r) {
        size_t lines = 1;
        for (int c = 0; c < cols; ++c)
            lines = std::max(lines, at(r, c).size());
        return static_cast<int>(lines) * lh + pad;
    };
    const int headerRows = std::min(rows, 2);
    int headerHeight = 0;
    for (int r = 0; r < headerRows; ++r)
        headerHeight += rowHeight(r);

    const int titleGap = mmY(1);
    const auto titleHeight = [&](const QString& text) {
        return text.isEmpty() ? 0
                              : static_cast<int>(wrap(HeadingFont, text, available).size()) *
                                        lineHeight(HeadingFont) +
                                    titleGap;
    };
    // On a page the table runs onto, the caption says again whose table it is.
    QString again = title;
    if (!board.isEmpty())
        again += (again.isEmpty() ? QString() : QStringLiteral(" \u2013 ")) + board;
    again += (again.isEmpty() ? QString() : QStringLiteral(" ")) + titles_.continued;
    // A row never holds more lines than a page takes below the caption and
    // heading rows.
    const int mostLines =
        std::max(1, (bottom_ - top_ - headerHeight - titleHeight(again) - pad) / std::max(1, lh));

    const auto drawRow = [&](int r, bool shaded) {
        const int lines = std::min(mostLines, (rowHeight(r) - pad) / lh);
        const int height = lines * lh + pad;
        if (shaded && frame_.shaded())
            page().shades.emplace_back(x0, y_, tableWidth, height);
        int x = x0;
        for (int c = 0; c < cols; ++c) {
            const int w = widths[static_cast<size_t>(c)];
            int y = y_ + mmY(0.5);
            const std::vector<Line>& cell = at(r, c);
            for (int i = 0; i < std::min<int>(lines, static_cast<int>(cell.size())); ++i) {
                const Line& line = cell[static_cast<size_t>(i)];
                if (!line.text.isEmpty()) {
                    const int tw = widthOf(f, line.text);
                    const int o = line.align == 1   ? (w - tw) / 2
                                  : line.align == 2 ? w - gap / 2 - tw
                                                    : gap / 2;
                    addText(f, QPoint(x + o, y + ascent), line.text);
                }
                y += lh;
            }
            page().lines.emplace_back(x, y_, x, y_ + height);
            x += w;
        }
        page().lines.emplace_back(x, y_, x, y_ + height);
        page().lines.emplace_back(x0, y_ + height, x0 + tableWidth, y_ + height);
        y_ += height;
    };
    const auto heading = [&](const QString& caption) {
        if (!caption.isEmpty())
            y_ += place(HeadingFont, caption, left_, available, y_) + titleGap;
        page().lines.emplace_back(x0, y_, x0 + tableWidth, y_);
        for (int r = 0; r < headerRows; ++r)
            drawRow(r, true);
    };
    // The title, the heading rows and the first data row stay together.
    need(titleHeight(title) + headerHeight + (rows > headerRows ? rowHeight(headerRows) : 0));
    heading(title);
    for (int r = headerRows; r < rows; ++r) {
        const int height = std::min(rowHeight(r), mostLines * lh + pad);
        if (y_ + height > bottom_) {
            newPage();
            heading(again);
        }
        drawRow(r, false);
    }
}

void ProtocolReport::Document::compose(const TProtocol& protocol) {
    const ProtocolTemplateTexts& templates = protocol.templateTexts();
    int number = 0;
    for (const TPages& entry : protocol.directory()) {
        ++number;
        if (const TMeasurementPage* mp = protocol.measurementPage(entry)) {
            layOutMeasurements(*mp, entry.kind, number);
        } else if (const TFormPage* form = protocol.formPage(entry)) {
            const LabelCaptions& captions = entry.kind == PageKind::Object  ? templates.object
                                            : entry.kind == PageKind::Block ? templates.block
                                            : entry.kind == PageKind::LightningRod
                                                ? templates.lightningRod
                                                : templates.floorPlan;
            layOutForm(*form, entry.kind, captions,
                       entry.kind == PageKind::FloorPlan ? protocol.floorPlanPage(entry.index)
                                                         : nullptr);
        }
    }
}

void ProtocolReport::Document::drawPage(QPainter& p, int n) const {
    frame_.draw(p, firstNumber_ - 1 + n);
    const Page& page = pages_[static_cast<size_t>(n - 1)];
    for (const QRect& r : page.shades)
        p.fillRect(r, PrintGrey);
    if (page.picture) {
        const auto* picture = static_cast<const QtDecodedPicture*>(page.picture.get());
        p.drawImage(page.pictureAt, picture->image());
    }
    const bool shapeOnce = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Pdf;
    int font = -1;
    for (const Text& t : page.texts) {
        const Shape& shape = shapes_[static_cast<size_t>(t.shape)];
        if (shapeOnce) {
            if (!shape.glyphs)
                shape.glyphs =
                    PrintUnits::shape(fonts_[static_cast<size_t>(shape.font)], shape.text);
            for (const QGlyphRun& run : *shape.glyphs)
                p.drawGlyphRun(t.baseline, run);
            continue;
        }
        if (shape.font != font) {
            font = shape.font;
            p.setFont(fonts_[static_cast<size_t>(font)]);
        }
        p.drawText(t.baseline, shape.text);
    }
    if (!page.lines.empty())
        p.drawLines(page.lines.data(), static_cast<int>(page.lines.size()));
    if (!page.boxes.empty())
        p.drawRects(page.boxes.data(), static_cast<int>(page.boxes.size()));
    if (!page.frames.empty()) {
        p.save();
        p.setPen(QPen(Qt::black, std::max(2, mmX(0.5))));
        p.drawRects(page.frames.data(), static_cast<int>(page.frames.size()));
        p.restore();
    }
}

// --- the composer ---------------------------------------------------------------------------

ProtocolReport::ProtocolReport(TPagePrinter& printer)
    : prn_(printer), own_(printer), results_(own_) {}

ProtocolReport::ProtocolReport(TPagePrinter& printer, ResultsReport& results)
    : prn_(printer), own_(printer), results_(results) {}

std::shared_ptr<const PageSource> ProtocolReport::layOut(const ReportContent& content,
                                                         const TProtocol& protocol,
                                                         UserInteraction* ui) {
    applyMargins(prn_, content.margins);
    auto document = std::make_shared<Document>(prn_, content);
    if (!document->logoProblem().empty())
        results_.warnAboutLogo(content.heading.text(PrintoutHeading::Logo), content.codePage,
                               document->logoProblem(), ui);
    document->compose(protocol);
    return document;
}

void ProtocolReport::compose(const ReportContent& content, const TProtocol& protocol,
                             UserInteraction* ui) {
    prn_.setDocument(layOut(content, protocol, ui));
    if (!content.title.isEmpty())
        prn_.setTitle(content.title);
}

} // namespace zarn
