// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PrinterSetup.h"

#include "core/base/UserInteraction.h"
#include "core/lang/LStr.h"
#include "core/lang/LanguageKeys.h"
#include "print/DisplayText.h"
#include "print/PagePrinter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zarn {

// Builds the widgets only: the printer and paper lists and the orientation are filled by run, and
// the captions stay in English until applyTexts is called.
TPrinterSetup::TPrinterSetup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TPrinterSetup"));
    setWindowTitle(QStringLiteral("Printer set-up"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    PrinterLab = new QLabel(QStringLiteral("&Printer:"), this);
    PrinterBox = new QComboBox(this);
    PrinterBox->setObjectName(QStringLiteral("PrinterBox"));
    PrinterLab->setBuddy(PrinterBox);
    PaperLab = new QLabel(QStringLiteral("P&aper:"), this);
    PaperBox = new QComboBox(this);
    PaperBox->setObjectName(QStringLiteral("PaperBox"));
    PaperLab->setBuddy(PaperBox);
    grid->addWidget(PrinterLab, 0, 0);
    grid->addWidget(PrinterBox, 0, 1);
    grid->addWidget(PaperLab, 1, 0);
    grid->addWidget(PaperBox, 1, 1);

    OrientationBox = new QGroupBox(QStringLiteral("Orientation"), this);
    auto* radios = new QHBoxLayout(OrientationBox);
    PortraitBtn = new QRadioButton(QStringLiteral("Po&rtrait"), OrientationBox);
    PortraitBtn->setObjectName(QStringLiteral("PortraitBtn"));
    LandscapeBtn = new QRadioButton(QStringLiteral("&Landscape"), OrientationBox);
    LandscapeBtn->setObjectName(QStringLiteral("LandscapeBtn"));
    radios->addWidget(PortraitBtn);
    radios->addWidget(LandscapeBtn);
    layout->addWidget(OrientationBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A new printer refills the papers with the paper chosen so far as the one to keep, so that
    // paper stays selected when the new printer offers it too.
    connect(PrinterBox, &QComboBox::currentIndexChanged, this,
            [this] { fillPapers(PaperBox->currentData().toString()); });
}

void TPrinterSetup::applyTexts(const TLStr& texts) {
    const auto own = [&texts](std::string_view key) { return toDisplay(ownKeyText(texts, key)); };
    setWindowTitle(own("PrinterSetup_30"));
    PrinterLab->setText(own("Printer_20"));
    PaperLab->setText(own("Paper_20"));
    OrientationBox->setTitle(own("Orientation_20"));
    PortraitBtn->setText(own("Portrait_15"));
    LandscapeBtn->setText(own("Landscape_15"));
    // Message-dialog captions carry an accelerator (&OK); empty before a language is applied.
    for (auto [button, which] :
         {std::pair{OkBtn, DialogButton::Ok}, std::pair{CancelBtn, DialogButton::Cancel}}) {
        // The caption table is indexed by the button's enum value.
        const std::string& caption = texts.buttonCaption(static_cast<size_t>(which));
        if (!caption.empty())
            button->setText(toDisplay(caption));
    }
}

void TPrinterSetup::fillPapers(const QString& keep) {
    // The paper box's signals are held while it is cleared and refilled, so no index change is
    // reported for the intermediate states.
    const QSignalBlocker block(PaperBox);
    PaperBox->clear();
    const QPrinterInfo info = QPrinterInfo::printerInfo(PrinterBox->currentData().toString());
    // A name with no printer behind it gives a null info and no papers; the box is then left empty
    // and disabled.
    const QList<QPageSize> sizes = info.isNull() ? QList<QPageSize>{} : info.supportedPageSizes();
    for (const QPageSize& size : sizes)
        PaperBox->addItem(size.name(), size.key());
    // Order of choice: the key to keep, else the printer's default paper, else the first entry;
    // e.g. keeping a key the printer does not offer picks that printer's default size.
    int index = PaperBox->findData(keep);
    if (index < 0 && !info.isNull())
        index = PaperBox->findData(info.defaultPageSize().key());
    PaperBox->setCurrentIndex(std::max(0, index));
    PaperBox->setEnabled(PaperBox->count() > 0);
}

bool TPrinterSetup::run(TPagePrinter& printer) {
    {
        // Filled with its signals held, so the refill does not call fillPapers for every
        // intermediate index; fillPapers runs once below with the printer's current paper.
        const QSignalBlocker block(PrinterBox);
        PrinterBox->clear();
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            PrinterBox->addItem(name, name);
        // A printer name not in the list gives -1 from findData, so the first printer listed is
        // chosen.
        PrinterBox->setCurrentIndex(
            std::max(0, PrinterBox->findData(printer.printer().printerName())));
        PrinterBox->setEnabled(PrinterBox->count() > 0);
    }
    fillPapers(printer.printer().pageLayout().pageSize().key());
    const bool landscape = printer.orientation() == TPrinterOrientation::poLandscape;
    PortraitBtn->setChecked(!landscape);
    LandscapeBtn->setChecked(landscape);
    // Cancel or closing the dialog returns before apply, leaving the page printer as it was.
    if (exec() != QDialog::Accepted)
        return false;
    apply(printer);
    return true;
}

void TPrinterSetup::apply(TPagePrinter& printer) {
    QPrinter& qp = printer.printer();
    // With no printer listed only the orientation is applied.
    if (PrinterBox->count() > 0) {
        const QString name = PrinterBox->currentData().toString();
        if (name != qp.printerName())
            qp.setPrinterName(name);
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        // The chosen paper key is looked up among the chosen printer's sizes; a key not found
        // there leaves the page size unchanged.
        for (const QPageSize& size : info.supportedPageSizes()) {
            if (size.key() == PaperBox->currentData().toString()) {
                qp.setPageSize(size);
                break;
            }
        }
        // Called once the name and paper are set, also when neither of them changed.
        printer.printerChanged();
    }
    printer.setOrientation(LandscapeBtn->isChecked() ? TPrinterOrientation::poLandscape
                                                     : TPrinterOrientation::poPortrait);
}

} // namespace zarn
