// SPDX-License-Identifier: GPL-3.0-or-later
// Protocol › Findings…: what the checks found, page by page with its marker and message, the
// limits of ZARN.INI that could not be read, and how to act on them. A double click on a
// finding closes the dialog and chooses it.
#pragma once

#include "core/inspection/ProtocolCheck.h"

#include <QDialog>
#include <vector>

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

private:
    int chosen_ = -1;
};

} // namespace zarn
