// SPDX-License-Identifier: GPL-3.0-or-later
// Protocol › Findings…: what the checks found, page by page with its marker and message, the
// limits of ZARN.INI that could not be read, and how to act on them; after them the trend
// warnings of the document's site, once read from the archive. A double click on a finding of
// the checks closes the dialog and chooses it.
#pragma once

#include "core/inspection/ProtocolCheck.h"

#include <QDialog>
#include <vector>

class QLabel;
class QTableWidget;

namespace zarn {

class Document;

class FindingsDialog : public QDialog {
    Q_OBJECT
public:
    // `summary` says how many findings there are.
    FindingsDialog(const Document& document, const std::vector<Finding>& findings,
                   const QString& summary, QWidget* parent);
    // The finding double-clicked, from 0; -1 when none was.
    int chosen() const { return chosen_; }
    // The trend warnings (their texts), listed after the checks' findings as "trend" findings.
    void showTrends(const std::vector<QString>& warnings);
    // The history could not be read (`why`): said in a line; the checks stay alone.
    void showTrendsUnread(const QString& why);

signals:
    // The trends were listed, or their line shown.
    void trendsShown();

private:
    const Document& document_;
    QTableWidget* list_ = nullptr;
    QLabel* trends_ = nullptr;
    int chosen_ = -1;
};

} // namespace zarn
