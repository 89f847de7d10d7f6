// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SelectPages.h"

#include "core/app/PrintMargins.h"
#include "core/base/TextRoutines.h"
#include "print/DisplayText.h"
#include "print/PagePrinter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zarn {

TSelectPages::TSelectPages(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSelectPages"));
    setWindowTitle(QStringLiteral("Select Pages"));
    auto* layout = new QVBoxLayout(this);
    PrinterLab = new QLabel(this);
    PrinterLab->setObjectName(QStringLiteral("PrinterLab"));
    // Plain text, so the printer's name is never read as rich text.
    PrinterLab->setTextFormat(Qt::PlainText);
    PrinterLab->hide();
    layout->addWidget(PrinterLab);
    PagesLab = new QLabel(QStringLiteral("Pages to print:"), this);
    PagesLab->setObjectName(QStringLiteral("PagesLab"));
    layout->addWidget(PagesLab);
    auto* range = new QHBoxLayout;
    FromPage = new QLineEdit(this);
    FromPage->setObjectName(QStringLiteral("FromPage"));
    ToPage = new QLineEdit(this);
    ToPage->setObjectName(QStringLiteral("ToPage"));
    range->addWidget(FromPage);
    range->addWidget(new QLabel(QStringLiteral("-"), this));
    range->addWidget(ToPage);
    layout->addLayout(range);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    PrnBtn = new QPushButton(QStringLiteral("&Print"), this);
    PrnBtn->setObjectName(QStringLiteral("PrnBtn"));
    PrnBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(PrnBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(PrnBtn, &QPushButton::clicked, this, &TSelectPages::PrnBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Keeps a pointer to the printer for PrnBtnClick; without a call to prepare, Print only closes the
// dialog. Each call resets the range to the first and last page.
void TSelectPages::prepare(TPagePrinter& printer, const QString& printerText) {
    printer_ = &printer;
    PrinterLab->setText(printerText);
    PrinterLab->setVisible(!printerText.isEmpty());
    FromPage->setText(QStringLiteral("1"));
    ToPage->setText(QString::number(printer.pageCount()));
}

// Whatever the last opening left, typing starts over the first page.
void TSelectPages::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FromPage->setFocus(Qt::OtherFocusReason);
    FromPage->selectAll();
}

void TSelectPages::PrnBtnClick() {
    if (printer_) {
        // The texts are turned into byte strings, the form that digitsToInt and selectedPageRange
        // take.
        const std::string from = fromDisplay(FromPage->text());
        const std::string to = fromDisplay(ToPage->text());
        // The page printer keeps its range ordered, so a to-page below the from-page lowers it.
        printer_->setPrintFromPage(text::digitsToInt(from));
        printer_->setPrintToPage(text::digitsToInt(to));
        // selectedPageRange decides validity from the raw texts and the page count, not from the
        // numbers just set.
        if (!selectedPageRange(from, to, printer_->pageCount())) {
            // The dialog goes first, so that the message comes in front of what it opened from.
            accept();
            if (onRefused_)
                onRefused_(printer_->pageCount());
            return;
        }
        // The print handler runs while the dialog is still open; it closes afterwards.
        if (onPrint_)
            onPrint_();
    }
    accept();
}

} // namespace zarn
