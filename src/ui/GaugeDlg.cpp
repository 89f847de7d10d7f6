// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GaugeDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zarn {

// A title and a close button (which cancels, as Escape does), nothing else: a window that
// names no button at all is offered every button, minimise and maximise included, by the
// window manager. It is not kept on top of everything, as its own messages must come in front
// of it; it belongs to the main window and stays in front of that.
TGaugeDlg::TGaugeDlg(std::atomic<bool>& cancelFlag, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      cancelFlag_(cancelFlag) {
    setObjectName(QStringLiteral("TGaugeDlg"));
    setWindowTitle(QStringLiteral("Dialog"));
    // Not modal: Qt drops a close of a window that a modal one blocks, and the user's close of
    // a window must reach it while work runs (it waits for the work's end, then closes). The
    // windows bind their commands to the runner's busy state instead.

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    QPalette pal = ProgressBar->palette();
    pal.setColor(QPalette::Highlight, QColor(0, 0, 128)); // navy
    ProgressBar->setPalette(pal);
    // How many results have arrived of those the instrument counted.
    CountLab = new QLabel(this);
    CountLab->setObjectName(QStringLiteral("CountLab"));
    CountLab->setAlignment(Qt::AlignCenter);
    CountLab->hide();
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(ProgressBar);
    layout->addWidget(CountLab);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Its size follows what it shows: a window of fixed size gets no maximise button.
    ProgressBar->setMinimumWidth(300);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(CancelBtn, &QPushButton::clicked, this, [this] { cancelFlag_ = true; });
}

void TGaugeDlg::setPosition(int percent) {
    ProgressBar->setValue(std::clamp(percent, 0, 100));
}

void TGaugeDlg::setCount(int done, int total) {
    CountLab->setText(QStringLiteral("%1/%2").arg(done).arg(total));
    CountLab->show();
}

void TGaugeDlg::clearCount() {
    CountLab->clear();
    CountLab->hide();
}

void TGaugeDlg::setCancelVisible(bool visible) {
    CancelBtn->setVisible(visible);
}

// Escape acts as the Cancel button would; the dialog stays until its caller hides it.
void TGaugeDlg::reject() {
    if (CancelBtn->isVisible())
        cancelFlag_ = true;
}

} // namespace zarn
