// SPDX-License-Identifier: GPL-3.0-or-later
// Instrument > Instrument's Data: what the instrument says about itself. On show it presents
// the identification that came with the results; Receive Data asks the instrument anew
// (without touching the results).
#pragma once

#include "core/comm/Identification.h"
#include "core/comm/PortTrace.h"
#include "core/instrument/InstrumentCommands.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zarn {

class ReceiveController;

class TInstrumentData : public QDialog {
    Q_OBJECT
public:
    // Shows the identification kept in the session's results; Receive Data asks the
    // instrument through `instrument` (a job, on the port set up and traced as the session
    // says).
    explicit TInstrumentData(ReceiveController& instrument, QWidget* parent = nullptr);

    // Shorter waits for tests.
    void setTimeouts(const DialogueTimeouts& timeouts) { timeouts_ = timeouts; }

    void showData(const InstrumentDataText& data);

    QLabel* LabInstr = nullptr;
    QPlainTextEdit* InstrBox = nullptr;
    QLabel* LabNum = nullptr;
    QLineEdit* NumBox = nullptr;
    QLabel* LabFirm = nullptr;
    QPlainTextEdit* FirmBox = nullptr;
    QLabel* LabUser = nullptr;
    QPlainTextEdit* UserBox = nullptr;
    QPushButton* ReceiveBtn = nullptr;
    QPushButton* OKbtn = nullptr;

    void ReceiveBtnClick();
    // Escape and the close box wait while the instrument is asked.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearBoxes();

    ReceiveController& instrument_;
    DialogueTimeouts timeouts_;
};

} // namespace zarn
