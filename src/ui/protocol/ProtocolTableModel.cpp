// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/protocol/ProtocolTableModel.h"

#include "core/base/TextRoutines.h"
#include "core/document/Document.h"
#include "core/inspection/ProtocolMapping.h"
#include "core/inspection/ProtocolTyping.h"
#include "core/lang/LanguageKeys.h"
#include "print/DisplayText.h"

#include <QColor>
#include <QFont>
#include <utility>

namespace zarn {

namespace {

// A data role of this model alone: it carries a finding's marker text, which MarkerDelegate reads
// when it paints the cell.
constexpr int MarkerRole = Qt::UserRole + 1;

} // namespace

// Each CR becomes a new line on its own, so a CR LF pair shows as two new lines.
QString cellShown(std::string_view bytes) {
    QString s = toDisplay(bytes);
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

ProtocolTableModel::ProtocolTableModel(const Document& document,
                                       const std::vector<Finding>& findings, int page, int table,
                                       EditHandler onEdit, QObject* parent)
    : QAbstractTableModel(parent), document_(document), findings_(findings), page_(page),
      table_(table), onEdit_(std::move(onEdit)) {
    // The sizes are kept so that sync can compare them with the grid's new size and announce
    // exactly the rows and columns added or dropped.
    rows_ = wantedRows();
    cols_ = grid().colCount();
}

// A page number out of range, or an entry that is not a measurement page, yields the static empty
// grid, so the reference returned is always valid.
const TStringGridAll2& ProtocolTableModel::grid() const {
    // The window shows another page as soon as this one is gone; until then it reads as empty.
    static const TStringGridAll2 gone;
    const TProtocol& p = document_.protocol();
    if (page_ < 1 || page_ > p.pageCount())
        return gone;
    const TMeasurementPage* page = p.measurementPage(p.entry(page_));
    return page ? page->table(table_) : gone;
}

int ProtocolTableModel::wantedRows() const {
    // Grid rows 0 and 1 are heading and unit, and one empty row for typing follows the data. A
    // grid of 5 rows gives 3 data rows plus 1, so 4. A grid of 0 to 2 rows gives the single empty
    // row.
    return std::max(grid().rowCount() - 2, 0) + 1;
}

int ProtocolTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int ProtocolTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cols_;
}

QVariant ProtocolTableModel::data(const QModelIndex& index, int role) const {
    // Model row 0 is grid row 2, past the heading and unit rows. Every lookup below uses grid
    // rows, as the findings do.
    const int row = index.row() + 2;
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellShown(grid().cell(col, row));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ForegroundRole:
        // A measured value the user typed shows blue and italic, apart from those a fill wrote.
        return typedMeasured(row, col) ? QVariant(QColor(0, 70, 170)) : QVariant();
    case Qt::FontRole:
        if (typedMeasured(row, col)) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::BackgroundRole:
    case Qt::ToolTipRole:
    case MarkerRole:
        // Background, tool tip and marker share one lookup of the finding. A finding that is
        // NotEvaluated is yellow and any other is red. A typed value's tool tip adds the hint on a
        // second line.
        if (const Finding* f = finding(row, col)) {
            if (role == Qt::ToolTipRole)
                return typedMeasured(row, col)
                           ? toDisplay(f->message) + QLatin1Char('\n') +
                                 toDisplay(
                                     ownKeyText(document_.program().texts(), "ProtTypedTip_40"))
                           : toDisplay(f->message);
            if (role == MarkerRole)
                return toDisplay(f->marker);
            return f->kind == FindingKind::NotEvaluated ? QColor(255, 236, 160)
                                                        : QColor(255, 190, 190);
        }
        if (role == Qt::ToolTipRole && typedMeasured(row, col))
            return toDisplay(ownKeyText(document_.program().texts(), "ProtTypedTip_40"));
        return {};
    default:
        return {};
    }
}

QVariant ProtocolTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    // The heading rows in the language in use, as the printout gives them; the table's own
    // where the language has none.
    const TProtocol& p = document_.protocol();
    const auto rows = TMeasurementPage::headerRows(p.measurementPage(p.entry(page_))->kind(),
                                                   table_, document_.program().texts());
    // A heading row uses the language's text where its list covers this column, and the grid's own
    // heading or unit cell where it does not.
    const auto own = [&](int row) {
        const auto& texts = rows[static_cast<size_t>(row)];
        return static_cast<size_t>(section) < texts.size()
                   ? cellShown(texts[static_cast<size_t>(section)])
                   : cellShown(grid().cell(section, row));
    };
    QString heading = own(0);
    const QString unit = own(1);
    // The unit goes on a second line, and only when there is one.
    if (!unit.isEmpty())
        heading += QLatin1Char('\n') + unit;
    return heading;
}

Qt::ItemFlags ProtocolTableModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool ProtocolTableModel::setData(const QModelIndex& index, const QVariant& v, int role) {
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // The field carries the grid row, as the file stores it. The model changes nothing itself: the
    // text, converted to the document's code page against the cell's current value, goes to
    // onEdit_, which makes it a step.
    const ProtocolField f{ProtocolField::Kind::Cell, page_,         0, table_,
                          index.row() + 2,           index.column()};
    onEdit_(f, typedCellText(fromDisplay(v.toString()), fieldValue(document_.protocol(), f),
                             document_.codePage()));
    return true;
}

void ProtocolTableModel::sync() {
    // Each count is stored between begin and end so that views see the old size before the change
    // and the new size after it. Rows are settled first, then columns, then every cell and heading
    // is shown again.
    const int rows = wantedRows();
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    const int cols = grid().colCount();
    if (cols > cols_) {
        beginInsertColumns({}, cols_, cols - 1);
        cols_ = cols;
        endInsertColumns();
    } else if (cols < cols_) {
        beginRemoveColumns({}, cols, cols_ - 1);
        cols_ = cols;
        endRemoveColumns();
    }
    if (rows_ > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

// Only non-blank cells in a measured column of a measurement page can count as typed ones.
bool ProtocolTableModel::typedMeasured(int row, int col) const {
    const TProtocol& p = document_.protocol();
    const TMeasurementPage* page = p.measurementPage(p.entry(page_));
    const TStringGridAll2& t = grid();
    if (!page || !isMeasuredColumn(page->kind(), table_, col) || row >= t.rowCount() ||
        text::trim(t.cell(col, row)).empty())
        return false;
    // The record of filled cells is parsed again only when the grid's record text changes or is
    // empty. It is cached in mutable members so that the const data() can use it.
    if (t.subText(FilledCells::SubText) != recordText_ || recordText_.empty()) {
        recordText_ = t.subText(FilledCells::SubText);
        record_ = FilledCells(t);
    }
    return !record_.filled(col, row);
}

const Finding* ProtocolTableModel::finding(int row, int col) const {
    // Rows are grid rows. With several findings on one cell, the first in the list marks it.
    for (const Finding& f : findings_)
        if (f.page == page_ && f.table == table_ && f.row == row && f.column == col)
            return &f;
    return nullptr;
}

void MarkerDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    // The marker is added only to the painted text. The editor reads EditRole and gets the cell's
    // text without it.
    QStyledItemDelegate::initStyleOption(option, index);
    const QString marker = index.data(MarkerRole).toString();
    if (!marker.isEmpty())
        option->text += QStringLiteral(" ") + marker;
}

} // namespace zarn
