// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AboutBox.h"

#include "print/DisplayText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zarn {

// Only the title and close hints are given, so the dialog shows no minimise or maximise buttons.
TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("About"));

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFrameShape(QFrame::StyledPanel);
    ProgramIcon->setAlignment(Qt::AlignCenter);
    ProductName = new QLabel(this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    // The product name is drawn bold at one and a half times the dialog's usual size.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    ProductName->setFont(big);
    Version = new QLabel(this);
    Version->setObjectName(QStringLiteral("Version"));
    Version2 = new QLabel(this);
    Version2->setObjectName(QStringLiteral("Version2"));
    // These three lines are the program's own and stay the same in every language: who made
    // it and under which licence. zarn has no web site or e-mail address to show yet.
    Maker = new QLabel(QStringLiteral("\u00a9 2026 The zarn developers"), this);
    Maker->setObjectName(QStringLiteral("Maker"));
    Licence = new QLabel(QStringLiteral("Free software under the GNU General Public License,\n"
                                        "version 3 or later (GPL-3.0-or-later)."),
                         this);
    Licence->setObjectName(QStringLiteral("Licence"));
    Warranty = new QLabel(QStringLiteral("It comes with no warranty."), this);
    Warranty->setObjectName(QStringLiteral("Warranty"));
    // Lets the user select and copy these texts with the mouse.
    for (QLabel* l : {Maker, Licence, Warranty})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    // As the default button, OK also responds to Enter.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addSpacing(6);
    texts->addWidget(Version);
    texts->addWidget(Version2);
    // The stretch pushes the maker, licence and warranty lines to the bottom when the picture is
    // taller than the texts.
    texts->addStretch();
    texts->addWidget(Maker);
    texts->addWidget(Licence);
    texts->addWidget(Warranty);

    auto* top = new QHBoxLayout;
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    // Stretches on both sides centre the OK button.
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // A fixed size makes the dialog follow its contents' size hint: it cannot be resized, and it
    // grows or shrinks when texts or the picture change.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::setTexts(const std::string& productName, const std::string& version,
                         const std::string& version2) {
    // Each string goes through toDisplay before it is shown; an empty string leaves its label
    // empty.
    ProductName->setText(toDisplay(productName));
    Version->setText(toDisplay(version));
    Version2->setText(toDisplay(version2));
}

bool TAboutBox::loadPicture(const QString& path) {
    // The reader is asked for JPEG with this file.
    QImageReader reader(path, "jpeg");
    const QImage image = reader.read();
    // On failure the picture shown so far stays, and false is returned.
    if (image.isNull())
        return false;
    ProgramIcon->setPixmap(QPixmap::fromImage(image));
    return true;
}

} // namespace zarn
