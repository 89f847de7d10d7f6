// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Margins.h"

#include "core/base/UserInteraction.h"
#include "print/DisplayText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zarn {

// settings_ is held by reference: the profile must outlive the dialog.
TMargins::TMargins(const PrivateProfile& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("TMargins"));
    setWindowTitle(QStringLiteral("Margins"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    const auto row = [this, grid](int r, const char* labelName, const char* caption,
                                  const char* editName) {
        // Each row is a label, its edit, and a "cm" unit label in the third column; the label is
        // the edit's buddy.
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setObjectName(QString::fromLatin1(labelName));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(new QLabel(QStringLiteral("cm"), this), r, 2);
        return std::pair{label, edit};
    };
    std::tie(LeftLab, MarLeft) = row(0, "LeftLab", "Left", "MarLeft");
    std::tie(RightLab, MarRight) = row(1, "RightLab", "Right", "MarRight");
    std::tie(TopLab, MarTop) = row(2, "TopLab", "Top", "MarTop");
    std::tie(BottomLab, MarBottom) = row(3, "BottomLab", "Bottom", "MarBottom");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    SaveBtn = new QPushButton(QStringLiteral("&Save"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    SaveBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(SaveBtn, &QPushButton::clicked, this, &TMargins::SaveBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Maps a side to its field; a value outside the four gives MarLeft.
QLineEdit* TMargins::edit(MarginSide side) const {
    switch (side) {
    case MarginSide::Left:
        return MarLeft;
    case MarginSide::Right:
        return MarRight;
    case MarginSide::Top:
        return MarTop;
    case MarginSide::Bottom:
        return MarBottom;
    }
    return MarLeft;
}

void TMargins::showEvent(QShowEvent* event) {
    // FormShow runs before the base class shows, so each showing starts from the stored texts and
    // drops what was typed before a Cancel.
    FormShow();
    QDialog::showEvent(event);
}

void TMargins::FormShow() {
    // The sides are taken by their values 0 to 3, one field each.
    for (int i = 0; i < 4; ++i) {
        const auto side = static_cast<MarginSide>(i);
        edit(side)->setText(toDisplay(texts_.text(side)));
    }
    saved_ = false;
}

// Both decimal marks are read alike, so the text is stored as it was typed. Margins that are
// no numbers, or leave too little of the paper, are refused before anything is stored: the
// message names the margin, and its field gets the focus.
void TMargins::SaveBtnClick() {
    MarginTexts typed;
    for (int i = 0; i < 4; ++i) {
        const auto side = static_cast<MarginSide>(i);
        typed.setText(side, fromDisplay(edit(side)->text()));
    }
    // Without a paper source every margin that is a number is stored; without ui_ a refusal shows
    // no message, but its field still gets the focus.
    if (paperSource_) {
        try {
            requirePrintableArea(marginsInMillimetres(typed), paperSource_());
        } catch (const EMarginError& e) {
            if (ui_)
                ui_->messageDlg(e.what(), DialogType::Error, {DialogButton::Ok});
            QLineEdit* field = edit(e.side());
            field->setFocus();
            field->selectAll();
            return;
        }
    }
    // The texts are written to the settings even when unchanged; the comparison must come before
    // texts_ is overwritten.
    typed.save(settings_);
    // Save without a change leaves the document as it was.
    const bool changed = !(typed == texts_);
    texts_ = typed;
    saved_ = true;
    if (changed && onSaved_)
        onSaved_();
    // Closes the dialog with Accepted; a refusal above returned and leaves it open.
    accept();
}

} // namespace zarn
