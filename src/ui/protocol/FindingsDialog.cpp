// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/protocol/FindingsDialog.h"

#include "core/document/Document.h"
#include "print/DisplayText.h"
#include "ui/protocol/ProtocolPageForm.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zarn {

// The rows are fixed here as one per finding, in the order given, so a row number is also the
// index into `findings`. Trend rows are appended later by showTrends.
FindingsDialog::FindingsDialog(const Document& document, const std::vector<Finding>& findings,
                               const QString& summary, QWidget* parent)
    : QDialog(parent), document_(document) {
    // Looks up a text of the program's language for this dialog through protocolText.
    auto shown = [&document](const char* key) { return protocolText(document, key); };
    setObjectName(QStringLiteral("FindingsDlg"));
    // The title reuses a menu entry's text, so its accelerator '&' and trailing "..." are removed.
    setWindowTitle(
        shown("&ProtFindings_30").remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    auto* layout = new QVBoxLayout(this);
    auto* summaryLabel = new QLabel(summary, this);
    summaryLabel->setObjectName(QStringLiteral("FindingsSummary"));
    layout->addWidget(summaryLabel);
    // Limits of ZARN.INI that cannot be read: their defaults were used.
    QStringList settings;
    // Each limit of the settings that could not be read gives one line. The label is added only
    // when there is at least one.
    for (const UnreadableSetting& u : readCheckLimits(document.program().settings()).unreadable)
        settings << toDisplay(unreadableSettingText(u, &document.program().texts()));
    if (!settings.isEmpty()) {
        auto* label = new QLabel(settings.join(QLatin1Char('\n')), this);
        label->setObjectName(QStringLiteral("FindingsSettings"));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* advice = new QLabel(shown("ProtFindingsAdvice_40"), this);
    advice->setWordWrap(true);
    layout->addWidget(advice);
    // The table has three columns: the page number, the marker (with no header text) and the
    // message.
    auto* list = new QTableWidget(static_cast<int>(findings.size()), 3, this);
    list->setObjectName(QStringLiteral("FindingsList"));
    list->setHorizontalHeaderLabels(
        {shown("ProtFindingsPage_20"), QString(), shown("ProtFindingsMessage_20")});
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    for (size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        const int row = static_cast<int>(i);
        list->setItem(row, 0, new QTableWidgetItem(QString::number(f.page)));
        auto* marker = new QTableWidgetItem(toDisplay(f.marker));
        // Findings that were not evaluated get one background and all other findings another.
        // Trend rows get a third background in showTrends.
        marker->setBackground(f.kind == FindingKind::NotEvaluated ? QColor(255, 236, 160)
                                                                  : QColor(255, 190, 190));
        list->setItem(row, 1, marker);
        list->setItem(row, 2, new QTableWidgetItem(toDisplay(f.message)));
    }
    list->resizeColumnsToContents();
    layout->addWidget(list, 1);
    list_ = list;
    // The label stays hidden unless showTrendsUnread gives it a reason to show.
    trends_ = new QLabel(this);
    trends_->setObjectName(QStringLiteral("FindingsTrends"));
    trends_->setWordWrap(true);
    trends_->hide();
    layout->addWidget(trends_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(shown("&ProtClose_20"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The number of check rows is taken before any trend rows exist. Later rows at or past it are
    // trends, and a double click on them is ignored.
    const int checks = list->rowCount();
    connect(list, &QTableWidget::cellDoubleClicked, this, [this, checks](int row) {
        if (row >= checks)
            return; // a trend has no cell to show
        // The row is the finding's index, because the rows were filled in the order of `findings`.
        chosen_ = row;
        accept();
    });
    resize(760, 420);
}

// Appends one row per warning: an empty page cell, the trend label as marker and the warning as
// message. A second call appends again, and the trend rows stay undecided for a double click.
void FindingsDialog::showTrends(const std::vector<QString>& warnings) {
    const QString label = protocolText(document_, "ProtFindingsTrend_20");
    for (const QString& warning : warnings) {
        const int row = list_->rowCount();
        list_->insertRow(row);
        list_->setItem(row, 0, new QTableWidgetItem());
        auto* marker = new QTableWidgetItem(label);
        marker->setBackground(QColor(200, 220, 255));
        list_->setItem(row, 1, marker);
        list_->setItem(row, 2, new QTableWidgetItem(warning));
    }
    list_->resizeColumnsToContents();
    emit trendsShown();
}

// Leaves the list unchanged and shows the fixed text with `why` on the next line. Like showTrends,
// it ends by emitting trendsShown.
void FindingsDialog::showTrendsUnread(const QString& why) {
    trends_->setText(protocolText(document_, "ProtTrendsNotRead_40") + QLatin1Char('\n') + why);
    trends_->show();
    emit trendsShown();
}

} // namespace zarn
