// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/OperationRunner.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <exception>
#include <string>

namespace zarn {

void callOnThreadOf(QObject& context, const std::function<void()>& call) {
    if (QThread::currentThread() == context.thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(&context, call, Qt::BlockingQueuedConnection);
}

ModalResult WindowThreadInteraction::messageDlg(std::string_view message, DialogType type,
                                                ButtonSet buttons, int helpContext) {
    ModalResult result = modal::None;
    onWindowThread([&] { result = target_.messageDlg(message, type, buttons, helpContext); });
    return result;
}

void WindowThreadInteraction::showMessage(std::string_view message) {
    onWindowThread([&] { target_.showMessage(message); });
}

bool WindowThreadInteraction::askRetryTransfer(std::string_view question) {
    bool retry = false;
    onWindowThread([&] { retry = target_.askRetryTransfer(question); });
    return retry;
}

void WindowThreadInteraction::showFatalError(std::string_view message) {
    onWindowThread([&] { target_.showFatalError(message); });
}

void WindowThreadInteraction::progressShow(std::string_view caption) {
    onWindowThread([&] { target_.progressShow(caption); });
}

void WindowThreadInteraction::progressLabels(std::string_view label1, std::string_view label2) {
    onWindowThread([&] { target_.progressLabels(label1, label2); });
}

void WindowThreadInteraction::progressPosition(int percent) {
    onWindowThread([&] { target_.progressPosition(percent); });
}

void WindowThreadInteraction::progressCancelVisible(bool visible) {
    onWindowThread([&] { target_.progressCancelVisible(visible); });
}

void WindowThreadInteraction::progressHide() {
    onWindowThread([&] { target_.progressHide(); });
}

void WindowThreadInteraction::progressCount(int done, int total) {
    onWindowThread([&] { target_.progressCount(done, total); });
}

std::optional<std::string>
WindowThreadInteraction::chooseSaveFile(const FileDialogRequest& request) {
    std::optional<std::string> name;
    onWindowThread([&] { name = target_.chooseSaveFile(request); });
    return name;
}

std::optional<std::string>
WindowThreadInteraction::chooseOpenFile(const FileDialogRequest& request) {
    std::optional<std::string> name;
    onWindowThread([&] { name = target_.chooseOpenFile(request); });
    return name;
}

OperationRunner::OperationRunner(UserInteraction& ui, QObject* parent) : QObject(parent), ui_(ui) {}

void OperationRunner::run(const std::function<void(UserInteraction&)>& operation) {
    Q_ASSERT(QThread::currentThread() == thread());
    Q_ASSERT(!busy_);
    busy_ = true;
    emit busyChanged(true);
    WindowThreadInteraction forwarded(ui_, *this);
    std::exception_ptr failure;
    QThread* worker = QThread::create([&] {
        try {
            operation(forwarded);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    busy_ = false;
    emit busyChanged(false);
    // An operation's error reaches its caller as it would without the worker.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zarn
