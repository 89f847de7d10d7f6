// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/OperationRunner.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <exception>
#include <string>
#include <utility>

namespace zarn {

// When the caller is already on the thread of `context`, the call runs directly: a blocking queued
// call to one's own thread would wait for itself forever. Otherwise the call is queued to that
// thread and the caller blocks until it has run, so anything the call captures by reference stays
// alive throughout.
void callOnThreadOf(QObject& context, const std::function<void()>& call) {
    if (QThread::currentThread() == context.thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(&context, call, Qt::BlockingQueuedConnection);
}

ModalResult WindowThreadInteraction::messageDlg(std::string_view message, DialogType type,
                                                ButtonSet buttons, int helpContext) {
    // Each forwarding method keeps its result and arguments on its own stack and lets the lambda
    // reach them by reference. This works only because onWindowThread returns after the call has
    // run.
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

bool OperationRunner::run(const std::function<void(UserInteraction&)>& operation) {
    Q_ASSERT(QThread::currentThread() == thread());
    // Only one operation runs at a time. A second call during one returns false and starts
    // nothing.
    if (busy_)
        return false;
    busy_ = true;
    // Cleared so that a close request left over from an earlier operation does not cancel this
    // one.
    closing_ = false;
    emit busyChanged(true);
    // The worker uses `forwarded` and `failure` by reference from this frame. They outlive it
    // because run returns only after wait().
    WindowThreadInteraction forwarded(ui_, *this, &closing_);
    std::exception_ptr failure;
    QThread* worker = QThread::create([&] {
        try {
            operation(forwarded);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // The nested loop keeps the window thread handling events, including the blocking calls the
    // worker forwards to it. Without it, the worker's first message or progress call would wait
    // forever.
    QEventLoop loop;
    // The quit reaches the loop as a queued event. It is connected before start, so a worker that
    // ends at once still stops the loop once exec runs.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished can be emitted before the thread has fully stopped, so wait() before delete.
    worker->wait();
    delete worker;
    busy_ = false;
    emit busyChanged(false);
    // The list is moved out and emptied first, so a callback that calls closeWhenIdle or run
    // starts from a fresh list. A receiver destroyed meanwhile leaves a null QPointer and is
    // skipped. The queued calls run after run has returned.
    for (auto& [receiver, then] : std::exchange(closeWhenIdle_, {}))
        if (receiver)
            QMetaObject::invokeMethod(receiver, then, Qt::QueuedConnection);
    // An operation's error reaches its caller as it would without the worker.
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

void OperationRunner::closeWhenIdle(QObject* receiver, const std::function<void()>& then) {
    if (!busy_) {
        // When idle, `then` runs now, on the calling thread, before closeWhenIdle returns.
        then();
        return;
    }
    // WindowThreadInteraction reads this flag, so the running operation sees cancelRequested() as
    // true.
    closing_ = true;
    // A window closed twice closes once.
    for (auto& [waiting, call] : closeWhenIdle_)
        if (waiting == receiver) {
            // Only the latest `then` for a receiver runs.
            call = then;
            return;
        }
    closeWhenIdle_.emplace_back(receiver, then);
}

} // namespace zarn
