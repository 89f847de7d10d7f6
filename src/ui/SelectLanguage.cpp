// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SelectLanguage.h"

#include "print/DisplayText.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zarn {

// Builds the language group, the OK and Cancel buttons and a layout of fixed size; languages are
// added later by setLanguages, so the group starts empty.
TSelectLanguage::TSelectLanguage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("TSelectLanguage"));
    setWindowTitle(QStringLiteral("Select Language"));
    LangGroup = new QGroupBox(QStringLiteral("Language"), this);
    LangGroup->setObjectName(QStringLiteral("LangGroup"));
    radios_ = new QVBoxLayout(LangGroup);
    group_ = new QButtonGroup(this);
    // Exclusive, so at most one language is checked; setItemIndex briefly lifts this, because an
    // exclusive group will not let its checked button be unchecked.
    group_->setExclusive(true);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(OKBtn, &QPushButton::clicked, this, &TSelectLanguage::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // With these filters, Up and Down pressed on either button move the language choice (see
    // eventFilter).
    OKBtn->installEventFilter(this);
    CancelBtn->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LangGroup);
    layout->addLayout(buttons);
    // With a fixed-size constraint the dialog takes its layout's size hint, so the group box's
    // minimum width set by fitTitle also widens the dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Called here because the earlier setWindowTitle reaches changeEvent before the group box and
    // layout exist, where fitTitle returns at once.
    fitTitle();
}

int TSelectLanguage::widthForTitle(const QString& title, const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // Nine line heights of the bold font leave room for the icon and the close button; with an
    // advance of 120 and a height of 16 the result is 120 + 144 = 264.
    return fm.horizontalAdvance(title) + 9 * fm.height();
}

// The dialog is of fixed size, so a window manager cannot widen it for a longer caption.
void TSelectLanguage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange)
        fitTitle();
    QDialog::changeEvent(event);
}

void TSelectLanguage::fitTitle() {
    if (!LangGroup || !layout())
        return;
    const QMargins m = layout()->contentsMargins();
    // The layout's margins lie outside the group box, so they are subtracted to make the whole
    // dialog about as wide as the title needs; max keeps the minimum from going negative.
    LangGroup->setMinimumWidth(
        std::max(0, widthForTitle(windowTitle(), font()) - m.left() - m.right()));
}

void TSelectLanguage::setLanguages(const std::vector<std::string>& dispNames) {
    // Old buttons are removed and deleted, so button ids restart at 0 and always equal list
    // indices.
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    int id = 0;
    for (const std::string& name : dispNames) {
        auto* radio = new QRadioButton(toDisplay(name), LangGroup);
        radio->setObjectName(QStringLiteral("Lang%1").arg(id));
        group_->addButton(radio, id++);
        radios_->addWidget(radio);
    }
}

int TSelectLanguage::count() const {
    return static_cast<int>(group_->buttons().size());
}

int TSelectLanguage::itemIndex() const {
    // Qt's checkedId gives -1 when no button is checked.
    return group_->checkedId();
}

void TSelectLanguage::setItemIndex(int index) {
    // An index with no button, such as -1, unchecks the current choice instead of leaving it.
    if (QAbstractButton* b = group_->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

void TSelectLanguage::showEvent(QShowEvent* event) {
    // The selection at opening is remembered, so done() can put it back after Cancel or closing.
    remembered_ = itemIndex();
    QDialog::showEvent(event);
}

// The up and down arrows move through the list while the focus is on OK or Cancel, as in a
// list box (the buttons would pass the focus on instead); on a language itself the button
// group moves the choice already.
bool TSelectLanguage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == OKBtn || watched == CancelBtn) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int step = key->key() == Qt::Key_Up ? -1 : key->key() == Qt::Key_Down ? 1 : 0;
        if (step != 0 && key->modifiers() == Qt::NoModifier && count() > 0) {
            // Clamped at both ends: with three languages, Down on index 2 stays at 2, and Up or
            // Down with nothing checked (-1) selects 0.
            setItemIndex(std::clamp(itemIndex() + step, 0, count() - 1));
            // Consuming the key keeps the button from passing the focus on.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSelectLanguage::OKBtnClick() {
    const int index = itemIndex();
    if (okHandler_)
        okHandler_(index);
    // Recorded before accept, because accept ends in done(), which resets the selection to
    // remembered_.
    remembered_ = index;
    accept();
}

// However the dialog closes, the selection is the one last confirmed.
void TSelectLanguage::done(int result) {
    setItemIndex(remembered_);
    QDialog::done(result);
}

} // namespace zarn
