// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/protocol/ProtocolDirectory.h"

#include "core/document/Document.h"
#include "print/DisplayText.h"
#include "ui/protocol/ProtocolField.h"
#include "ui/protocol/ProtocolPageForm.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <array>

namespace zarn {

// Kind 1 maps to index 0 and kind 6 to index 5. A kind outside 1..6 makes at() throw
// std::out_of_range.
const char* pageKindKey(int kind) {
    static constexpr std::array<const char*, 6> keys = {"&ProtKind1_30", "&ProtKind2_30",
                                                        "&ProtKind3_30", "&ProtKind4_30",
                                                        "&ProtKind5_30", "&ProtKind6_30"};
    return keys.at(static_cast<size_t>(kind - 1));
}

ProtocolDirectory::ProtocolDirectory(const Document& document, QWidget* parent)
    : QListWidget(parent), document_(document) {
    setObjectName(QStringLiteral("Directory"));
    // Every line has the same height, which lets the list skip measuring each item.
    setUniformItemSizes(true);
    // A line too long for the directory keeps its end, the names that tell blocks apart.
    setTextElideMode(Qt::ElideMiddle);
    // List rows count from 0 and entries from 1, hence row + 1. fill and select block signals, so
    // only the user's choices reach entryChosen.
    connect(this, &QListWidget::currentRowChanged, this,
            [this](int row) { emit entryChosen(row + 1); });
}

// Builds "n. kind index", adding " – object / block" with only the names that are not empty. For
// example, entry 3 of kind text "Block", index 2, object "Hall" and an empty block name gives "3.
// Block 2 – Hall".
QString ProtocolDirectory::entryText(int n) const {
    const TProtocol& p = document_.protocol();
    const TPages& e = p.entry(n);
    QString kind = protocolText(document_, pageKindKey(static_cast<int>(e.kind)));
    kind.remove(QLatin1Char('&'));
    QString line = QStringLiteral("%1. %2 %3").arg(n).arg(kind).arg(e.index);
    QStringList names;
    for (const auto name : {ProtocolField::Kind::ObjectName, ProtocolField::Kind::BlockName})
        if (const std::string value = fieldValue(p, {name, n}); !value.empty())
            names << toDisplay(value);
    if (!names.isEmpty())
        line += QStringLiteral(" \u2013 ") + names.join(QStringLiteral(" / "));
    return line;
}

// Signals are blocked because clear and addItems move the current row, which would otherwise emit
// entryChosen.
void ProtocolDirectory::fill() {
    const QSignalBlocker quiet(this);
    clear();
    const int count = document_.protocol().pageCount();
    QStringList lines;
    lines.reserve(count);
    for (int n = 1; n <= count; ++n)
        lines << entryText(n);
    addItems(lines);
    for (int row = 0; row < count; ++row)
        item(row)->setToolTip(lines[row]);
}

void ProtocolDirectory::updateEntry(int n) {
    // item returns null for an entry past the list, and then nothing changes.
    if (QListWidgetItem* line = item(n - 1)) {
        line->setText(entryText(n));
        line->setToolTip(line->text());
    }
}

void ProtocolDirectory::select(int n) {
    const QSignalBlocker quiet(this);
    setCurrentRow(n - 1);
}

// The wanted width is the widest line plus the frame, a scroll bar and four average characters.
// When that exceeds the current width, one more step of six characters is added, so the next few
// letters typed do not resize again. Within a step below the current width, the width is kept. The
// result is clamped to 30–40 % of the room: with room 1000, width 300 and a step of 42, a need of
// 320 becomes 362, and a need of 280 keeps 300.
void ProtocolDirectory::fitInto(QSplitter& splitter) {
    const int total = splitter.width() - splitter.handleWidth();
    // The splitter has no width yet, for example before it is laid out.
    if (total <= 0)
        return;
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int row = 0; row < count(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(item(row)->text()));
    const int chrome = 2 * frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) +
                       4 * metrics.averageCharWidth();
    const int step = 6 * metrics.averageCharWidth();
    const int now = width();
    int wanted = widest + chrome;
    if (wanted > now)
        wanted += step;
    else if (wanted + step >= now)
        wanted = now;
    wanted = std::clamp(wanted, total * 3 / 10, total * 2 / 5);
    if (wanted != now)
        splitter.setSizes({wanted, total - wanted});
}

} // namespace zarn
