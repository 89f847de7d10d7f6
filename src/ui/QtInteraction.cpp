// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtInteraction.h"

#include "print/DisplayText.h"
#include "ui/GaugeDlg.h"
#include "ui/MessageDlg.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

namespace zarn {

namespace {

QString filterOf(const FileDialogRequest& request) {
    QString patterns = QStringLiteral("*.") + toDisplay(request.extension);
    for (const std::string& more : request.moreExtensions)
        patterns += QStringLiteral(" *.") + toDisplay(more);
    return QStringLiteral("%1 (%2)").arg(toDisplay(request.filterName), patterns);
}

QString plainText(std::string_view bytes) {
    QString text = toDisplay(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QtInteraction::QtInteraction(QWidget* owner) : owner_(owner) {}

// The window the user works in (the preview, a dialog) owns what opens from it, so it stays
// behind it rather than falling behind the main window; the main window when none is active.
QWidget* QtInteraction::dialogParent() const {
    QWidget* active = QApplication::activeModalWidget();
    if (!active && workWindow_ && workWindow_->isVisible())
        active = workWindow_;
    if (!active)
        active = QApplication::activeWindow();
    if (active && active->isVisible() && active != gauge_.data())
        return active;
    return owner_;
}

// A message comes in front of the window that caused it: the progress window while it shows.
QWidget* QtInteraction::messageOwner() const {
    if (gauge_ && gauge_->isVisible())
        return gauge_;
    if (workWindow_ && workWindow_->isVisible() && !QApplication::activeModalWidget())
        return workWindow_;
    return QApplication::activeWindow();
}

WorkWindow::WorkWindow(UserInteraction& ui, QWidget* window)
    : ui_(dynamic_cast<QtInteraction*>(&ui)) {
    if (!ui_)
        return;
    previous_ = ui_->workWindow_;
    ui_->workWindow_ = window;
}

WorkWindow::~WorkWindow() {
    if (ui_)
        ui_->workWindow_ = previous_;
}

ModalResult QtInteraction::messageDlg(std::string_view message, DialogType type, ButtonSet buttons,
                                      int helpContext) {
    return messageDlgOver(messageOwner(), message, type, buttons, helpContext);
}

void QtInteraction::showMessage(std::string_view message) {
    messageDlgOver(messageOwner(), message, DialogType::Custom, {DialogButton::Ok});
}

void QtInteraction::showFatalError(std::string_view message) {
    showPlainError(message);
}

void showPlainError(std::string_view message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), plainText(message),
                    QMessageBox::Ok);
    box.exec();
}

void QtInteraction::progressShow(std::string_view caption) {
    if (!gauge_)
        return;
    // It stays in front of the window the work was started from, a dialog included, and blocks
    // none: a window's close button then still reaches its window, which waits for the work's
    // end. While the work runs, the busy state disables what would start other work.
    if (QWidget* parent = dialogParent(); parent && parent != gauge_->parentWidget())
        gauge_->setParent(parent, gauge_->windowFlags());
    gauge_->setWindowTitle(toDisplay(caption));
    gauge_->clearCount();
    gauge_->show();
    gauge_->raise();
}

void QtInteraction::progressLabels(std::string_view label1, std::string_view label2) {
    if (!gauge_)
        return;
    gauge_->Label1->setText(plainText(label1));
    gauge_->Label2->setText(plainText(label2));
}

void QtInteraction::progressPosition(int percent) {
    if (gauge_)
        gauge_->setPosition(percent);
}

void QtInteraction::progressCancelVisible(bool visible) {
    if (gauge_)
        gauge_->setCancelVisible(visible);
}

void QtInteraction::progressCount(int done, int total) {
    if (gauge_)
        gauge_->setCount(done, total);
}

void QtInteraction::progressHide() {
    if (!gauge_)
        return;
    gauge_->hide();
    // The gauge lives on: it leaves a dialog, which may go before it, for its owner.
    if (owner_ && qobject_cast<QDialog*>(gauge_->parentWidget()))
        gauge_->setParent(owner_, gauge_->windowFlags());
}

std::optional<std::string> QtInteraction::chooseSaveFile(const FileDialogRequest& request) {
    // Replacing an existing file is asked by the program's own flow, not by the dialog.
    const QString name = QFileDialog::getSaveFileName(
        dialogParent(), toDisplay(request.title), QFile::decodeName(request.proposedName.c_str()),
        filterOf(request), nullptr, QFileDialog::DontConfirmOverwrite);
    if (name.isEmpty())
        return std::nullopt;
    return QFile::encodeName(name).toStdString();
}

std::optional<std::string> QtInteraction::chooseOpenFile(const FileDialogRequest& request) {
    const QString name = QFileDialog::getOpenFileName(
        dialogParent(), toDisplay(request.title), QFile::decodeName(request.proposedName.c_str()),
        filterOf(request));
    if (name.isEmpty())
        return std::nullopt;
    return QFile::encodeName(name).toStdString();
}

} // namespace zarn
