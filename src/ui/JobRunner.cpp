// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/JobRunner.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>
#include <QWidget>
#include <exception>
#include <string>
#include <utility>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZARN_TSAN_BUILD 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(ZARN_TSAN_BUILD)
#include <sanitizer/tsan_interface.h>
#endif

namespace zarn {

namespace {

// Qt orders the two threads where a call is handed over (its event queue and the semaphore of
// a blocking call) with futexes, which ThreadSanitizer does not see: it is told of that order
// at `token`, so that it checks everything else the threads share.
#if defined(__SANITIZE_THREAD__) || defined(ZARN_TSAN_BUILD)
void handOff(const void* token) {
    __tsan_release(const_cast<void*>(token));
}
void takeOver(const void* token) {
    __tsan_acquire(const_cast<void*>(token));
}
#else
void handOff(const void*) {}
void takeOver(const void*) {}
#endif

// The hand-over of a blocking call, which every call uses.
char blockingCall;

// The call as Qt carries it to the window thread. Qt frees its copy on whichever thread lets go
// of it last, so each copy hands over when made and takes over before it is freed.
class CarriedCall {
public:
    explicit CarriedCall(const std::function<void()>& call) : call_(&call) {
        handOff(&blockingCall);
    }
    CarriedCall(CarriedCall&& other) noexcept : call_(other.call_) { handOff(&blockingCall); }
    CarriedCall(const CarriedCall&) = delete;
    CarriedCall& operator=(const CarriedCall&) = delete;
    CarriedCall& operator=(CarriedCall&&) = delete;
    ~CarriedCall() { takeOver(&blockingCall); }

    void operator()() const {
        takeOver(&blockingCall);
        (*call_)();
        handOff(&blockingCall);
    }

private:
    const std::function<void()>* call_;
};

} // namespace

void callOnThreadOf(QObject& context, const std::function<void()>& call) {
    if (QThread::currentThread() == context.thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(&context, CarriedCall(call), Qt::BlockingQueuedConnection);
    takeOver(&blockingCall);
}

void WindowThreadInteraction::onWindowThread(const std::function<void()>& call) const {
    const auto stopped = [this] { return stopped_ && stopped_->load(); };
    if (stopped())
        return;
    // Handed over before the stop and taken while the window thread waits for the job's end:
    // it does nothing.
    callOnThreadOf(context_, [&] {
        if (!stopped())
            call();
    });
}

ModalResult WindowThreadInteraction::messageDlg(std::string_view message, DialogType type,
                                                ButtonSet buttons, int helpContext) {
    ModalResult result = modal::Cancel;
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
    // Nothing the job uses is freed under it (the windows wait for its end before they close,
    // and the main window stops it before its members go); this is the last guard.
    stop();
}

void JobRunner::callOnWindowThread(const std::function<void()>& call) {
    WindowThreadInteraction(ui_, *this, &closing_, &stopped_).onWindowThread(call);
}

void JobRunner::stop() {
    stopped_ = true;
    closeWhenIdle_.clear();
    if (!worker_)
        return;
    closing_ = true;
    // The job may be waiting for a call it handed over before it saw the stop: the calls for
    // this runner are taken (and do nothing) while the window thread waits, so that neither
    // thread waits for the other. Nothing else of the event loop runs here.
    while (!worker_->wait(QDeadlineTimer(10)))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    delete worker_;
    worker_ = nullptr;
    busy_ = false;
}

bool JobRunner::start(std::function<void(UserInteraction&)> job,
                      std::function<void(std::exception_ptr)> finished) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (busy_ || stopped_)
        return false;
    busy_ = true;
    closing_ = false;
    emit busyChanged(true);
    auto forwarded = std::make_shared<WindowThreadInteraction>(ui_, *this, &closing_, &stopped_);
    auto failure = std::make_shared<std::exception_ptr>();
    worker_ = QThread::create([job = std::move(job), forwarded, failure] {
        try {
            job(*forwarded);
        } catch (...) {
            *failure = std::current_exception();
        }
        handOff(failure.get());
    });
    connect(worker_, &QThread::finished, this, [this, failure, finished = std::move(finished)] {
        if (stopped_) // its end was waited for by stop()
            return;
        worker_->wait();
        takeOver(failure.get());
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
