// SPDX-License-Identifier: GPL-3.0-or-later
// TPrinterSetup: the preview's printer set-up. It chooses what the pages are composed for
// (the printer, its paper, the orientation) and prints nothing; OK applies the choice.
#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zarn {

class TLStr;
class TPagePrinter;

class TPrinterSetup : public QDialog {
    Q_OBJECT
public:
    explicit TPrinterSetup(QWidget* parent = nullptr);

    // The language's captions (the program's own keys, OK and Cancel of the message dialogs).
    void applyTexts(const TLStr& texts);

    // Shows the page printer's printer, paper and orientation; OK sets them. True after OK.
    bool run(TPagePrinter& printer);

    QLabel* PrinterLab = nullptr;
    QComboBox* PrinterBox = nullptr;
    QLabel* PaperLab = nullptr;
    QComboBox* PaperBox = nullptr;
    QRadioButton* PortraitBtn = nullptr;
    QRadioButton* LandscapeBtn = nullptr;
    QGroupBox* OrientationBox = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    // The papers the printer of PrinterBox offers; `keep` is chosen when it is among them.
    void fillPapers(const QString& keep);
    void apply(TPagePrinter& printer);
};

} // namespace zarn
