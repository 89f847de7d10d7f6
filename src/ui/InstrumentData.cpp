// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/InstrumentData.h"

#include "core/session/ProgramSession.h"
#include "print/DisplayText.h"
#include "ui/JobRunner.h"
#include "ui/ReceiveController.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace zarn {

namespace {

// Builds one of the dialog's read-only multi-line boxes; lines are not wrapped, so each line the
// instrument sends stays on one row.
QPlainTextEdit* memo(QWidget* parent, const char* name) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

// Each line is converted with toDisplay and the lines are joined with newlines. The cursor then
// goes back to the start so the box shows its first line.
void setLines(QPlainTextEdit* box, const std::vector<std::string>& lines) {
    QStringList shown;
    for (const auto& l : lines)
        shown << toDisplay(l);
    box->setPlainText(shown.join('\n'));
    box->moveCursor(QTextCursor::Start);
}

} // namespace

// Lays the labels and boxes out in rows 0 to 6 of the grid, with the wide boxes spanning both
// columns; the button row takes row 7.
TInstrumentData::TInstrumentData(ReceiveController& instrument, QWidget* parent)
    : QDialog(parent), instrument_(instrument) {
    setObjectName("TInstrumentData");
    setWindowTitle("Instrument's Data");
    auto* grid = new QGridLayout(this);
    LabInstr = new QLabel("Instrument:", this);
    LabInstr->setObjectName("LabInstr");
    InstrBox = memo(this, "InstrBox");
    LabNum = new QLabel("Serial Number:", this);
    LabNum->setObjectName("LabNum");
    NumBox = new QLineEdit(this);
    NumBox->setObjectName("NumBox");
    NumBox->setReadOnly(true);
    LabFirm = new QLabel("Firm Data:", this);
    LabFirm->setObjectName("LabFirm");
    FirmBox = memo(this, "FirmBox");
    LabUser = new QLabel("User Data:", this);
    LabUser->setObjectName("LabUser");
    UserBox = memo(this, "UserBox");
    ReceiveBtn = new QPushButton("&Receive Data", this);
    ReceiveBtn->setObjectName("ReceiveBtn");
    OKbtn = new QPushButton("OK", this);
    OKbtn->setObjectName("OKbtn");
    OKbtn->setDefault(true);

    grid->addWidget(LabInstr, 0, 0);
    grid->addWidget(InstrBox, 1, 0, 1, 2);
    grid->addWidget(LabNum, 2, 0);
    grid->addWidget(NumBox, 2, 1);
    grid->addWidget(LabFirm, 3, 0);
    grid->addWidget(FirmBox, 4, 0, 1, 2);
    grid->addWidget(LabUser, 5, 0);
    grid->addWidget(UserBox, 6, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ReceiveBtn);
    buttons->addStretch();
    buttons->addWidget(OKbtn);
    grid->addLayout(buttons, 7, 0, 1, 2);

    connect(ReceiveBtn, &QPushButton::clicked, this, [this] { ReceiveBtnClick(); });
    // Both buttons follow the instrument's job runner: they take its current busy state now and
    // then every busyChanged, so OK cannot close the dialog in the middle of a receive.
    instrument_.jobs().disableWhileBusy(ReceiveBtn);
    instrument_.jobs().disableWhileBusy(OKbtn);
    connect(OKbtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TInstrumentData::clearBoxes() {
    InstrBox->clear();
    NumBox->clear();
    FirmBox->clear();
    UserBox->clear();
}

void TInstrumentData::showData(const InstrumentDataText& data) {
    clearBoxes();
    setLines(InstrBox, data.instrumentLines);
    NumBox->setText(toDisplay(data.serialNumber));
    // Places the cursor at the start so a serial number longer than the field shows its beginning.
    NumBox->setCursorPosition(0);
    setLines(FirmBox, data.firmLines);
    setLines(UserBox, data.userLines);
}

// Each time the dialog is shown, the boxes are refilled from the identification row in the
// session's results. Data received while the dialog was last open is therefore replaced.
void TInstrumentData::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    showData(instrumentDataOf(identificationRowIn(instrument_.session().document().results())));
}

void TInstrumentData::ReceiveBtnClick() {
    // Only a reply that carries data changes the boxes; after a failed receive they keep what they
    // showed before.
    instrument_.receiveData(timeouts_, [this](const InstrumentDataOutcome& out) {
        if (out.data)
            showData(*out.data);
    });
}

// When no job runs, closeWhenIdle closes at once; otherwise it closes after the job ends, and a
// second close only replaces the one that is waiting.
void TInstrumentData::reject() {
    // Closed while the instrument is asked: the dialogue is cancelled, and the window closes
    // once it has ended.
    instrument_.jobs().closeWhenIdle(this, [this] { QDialog::reject(); });
}

} // namespace zarn
