// SPDX-License-Identifier: GPL-3.0-or-later
// The page shown in the protocol window, built from the page forms of ProtocolForms.h: a form
// page's edits and check boxes beside the wrapping captions of the language in use (in the
// order of formLayout), a measurement page's two tables cell by cell under their fixed header
// and unit rows, the floor plan's picture. It reads the document's protocol and reports what
// the user typed; the window makes the steps.
#pragma once

#include "core/inspection/ProtocolCheck.h"
#include "core/inspection/ProtocolForms.h"
#include "ui/protocol/ProtocolField.h"

#include <QWidget>
#include <array>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zarn {

class Document;
class ProtocolTableModel;

// A text of the protocol window in the document's language, as shown.
QString protocolText(const Document& document, const char* key);

class ProtocolPageForm : public QWidget {
    Q_OBJECT
public:
    // Entry `page` of the document's protocol (0: an empty form). The document and `findings`
    // must outlive the form.
    ProtocolPageForm(const Document& document, const std::vector<Finding>& findings, int page,
                     QWidget* parent = nullptr);

    // The width a form page of `kind` takes in the document's language at its natural size:
    // its edits whole, its captions unwrapped where they fit.
    static int formWidth(const Document& document, PageKind kind);

    int page() const { return page_; }
    // Shows the field's value as the protocol now holds it.
    void refreshField(const ProtocolField& f);
    // The findings changed: the tables mark their cells anew.
    void markFindings();
    // Shows cell (row as the file stores it) of table 0 or 1 and gives it the focus; of
    // Finding::FormField, gives edit `column` of the form the focus.
    void showCell(int table, int row, int column);
    // The measurement tables (null on a form page), whose cell editors may hold what is still
    // being typed. The form's edits hold nothing back: each key typed is a step.
    const std::array<QTableView*, 2>& tables() const { return tables_; }

signals:
    // The user changed a field: its text as the file stores it.
    void fieldEdited(const zarn::ProtocolField& f, const std::string& text);
    // The user left a field, or pressed undo or redo in it: typing again is a new step.
    void fieldLeft();
    void choosePictureClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFormPage(const TFormPage& page, PageKind kind);
    void buildMeasurementPage();
    QLineEdit* addLineEdit(const ProtocolField& f);
    QString shown(const char* key) const { return protocolText(document_, key); }

    const Document& document_;
    const std::vector<Finding>& findings_;
    int page_;
    std::map<std::pair<int, int>, QWidget*> fieldWidgets_; // (kind, number)
    std::array<ProtocolTableModel*, 2> models_{};
    std::array<QTableView*, 2> tables_{};
    QLabel* picture_ = nullptr;
};

} // namespace zarn
