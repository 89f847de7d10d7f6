// SPDX-License-Identifier: GPL-3.0-or-later
// One table of a measurement page: the data rows from row 2 and one empty row after them that
// takes a new row; the heading and unit rows are the fixed header. The checks' findings mark
// their cells (background, tool tip, and the marker that MarkerDelegate shows after the text).
#pragma once

#include "core/inspection/FilledCells.h"
#include "core/inspection/ProtocolCheck.h"
#include "ui/protocol/ProtocolField.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <functional>
#include <string>
#include <vector>

namespace zarn {

class Document;

class ProtocolTableModel : public QAbstractTableModel {
public:
    // A cell the user typed: the field and its text as the file stores it.
    using EditHandler = std::function<void(const ProtocolField&, const std::string&)>;
    // The model reads the document's protocol and `findings` whenever it is asked; both must
    // outlive it.
    ProtocolTableModel(const Document& document, const std::vector<Finding>& findings, int page,
                       int table, EditHandler onEdit, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& v, int role) override;

    // Follows the table after a change: rows and columns added or dropped, every cell shown
    // again.
    void sync();

private:
    const TStringGridAll2& grid() const;
    int wantedRows() const;
    const Finding* finding(int row, int col) const;
    // A measured value the user typed, not filled from the results (drawn apart).
    bool typedMeasured(int row, int col) const;

    const Document& document_;
    const std::vector<Finding>& findings_;
    int page_;
    int table_;
    EditHandler onEdit_;
    int rows_ = 0;
    int cols_ = 0;
    // Which cells a fill wrote, read again when the table's record changes.
    mutable std::string recordText_;
    mutable FilledCells record_;
};

// Shows a check's text marker after the cell's text; the editor gets the text alone.
class MarkerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// A cell's text as a table shows it: its line breaks (CR) as new lines.
QString cellShown(std::string_view bytes);

} // namespace zarn
