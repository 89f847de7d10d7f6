// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/JobRunner.h"

#include <QAction>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QWidget>
#include <exception>
#include <string>
#include <utility>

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

JobRunner::JobRunner(UserInteraction& ui, QObject* parent) : QObject(parent), ui_(ui) {}

JobRunner::~JobRunner() {
    // Nothing the job uses is freed under it (the windows wait for its end before they close);
    // this is the last guard.
    if (worker_)
        worker_->wait();
}

bool JobRunner::start(std::function<void(UserInteraction&)> job,
                      std::function<void(std::exception_ptr)> finished) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (busy_)
        return false;
    busy_ = true;
    closing_ = false;
    emit busyChanged(true);
    auto forwarded = std::make_shared<WindowThreadInteraction>(ui_, *this, &closing_);
    auto failure = std::make_shared<std::exception_ptr>();
    worker_ = QThread::create([job = std::move(job), forwarded, failure] {
        try {
            job(*forwarded);
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    connect(worker_, &QThread::finished, this, [this, failure, finished = std::move(finished)] {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
        busy_ = false;
        emit busyChanged(false);
        struct Ended {
            JobRunner& runner;
            ~Ended() {
                for (auto& [receiver, then] : std::exchange(runner.closeWhenIdle_, {}))
                    if (receiver)
                        QMetaObject::invokeMethod(receiver, then, Qt::QueuedConnection);
                emit runner.ended();
            }
        } ended{*this};
        if (finished)
            finished(*failure);
    });
    worker_->start();
    return true;
}

bool JobRunner::run(const std::function<void(UserInteraction&)>& operation) {
    std::exception_ptr failure;
    QEventLoop loop;
    if (!start(operation, [&](std::exception_ptr e) {
            failure = e;
            loop.quit();
        }))
        return false;
    loop.exec();
    // An operation's error reaches its caller as it would without the worker.
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

void JobRunner::disableWhileBusy(QObject* target) {
    auto apply = [target = QPointer<QObject>(target)](bool busy) {
        if (auto* w = qobject_cast<QWidget*>(target.data()))
            w->setDisabled(busy);
        else if (auto* a = qobject_cast<QAction*>(target.data()))
            a->setDisabled(busy);
    };
    apply(busy_);
    connect(this, &JobRunner::busyChanged, target, apply);
}

void JobRunner::closeWhenIdle(QObject* receiver, const std::function<void()>& then) {
    if (!busy_) {
        then();
        return;
    }
    closing_ = true;
    // A window closed twice closes once.
    for (auto& [waiting, call] : closeWhenIdle_)
        if (waiting == receiver) {
            call = then;
            return;
        }
    closeWhenIdle_.emplace_back(receiver, then);
}

} // namespace zarn
