// SPDX-License-Identifier: GPL-3.0-or-later
// Runs long work (a job: reception, open, save, export, a report, an archive add) on a worker
// thread, so that the window keeps painting and Cancel answers at once.
//
// Which thread owns what while a job runs:
//  - the window thread owns every widget, the progress window (TGaugeDlg) and the
//    QtInteraction. It shows the progress, raises the cancel flag, and answers the job's
//    questions (messages, file choosers): the job's UserInteraction hands each call to it and
//    waits for the answer;
//  - the worker thread runs the job. A job takes its inputs by value and returns its result to
//    the window thread, which gives it to the document; it never touches the live document or
//    a widget. No job waits in an event loop of its own. Every window disables its commands
//    while busy() holds (busyChanged);
//  - the cancel flag is atomic: Cancel raises it on the window thread, the worker reads it.
#pragma once

#include "core/base/UserInteraction.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zarn {

// Runs `call` on the thread of `context` and waits for it; at once when called on that thread.
// An operation on the worker reaches the widgets through it.
void callOnThreadOf(QObject& context, const std::function<void()>& call);

// A UserInteraction for a worker thread: each call runs on the thread of `context` (the window
// thread) and the worker waits for its answer. Called on that thread itself, it calls at once,
// so that it never waits for itself. The cancel flag is read where it is called. Once `stopped`
// is raised, nothing reaches the target any more: questions are answered Cancel (or No, or no
// file), progress shows nothing.
class WindowThreadInteraction : public UserInteraction {
public:
    WindowThreadInteraction(UserInteraction& target, QObject& context,
                            const std::atomic<bool>* closing = nullptr,
                            const std::atomic<bool>* stopped = nullptr)
        : target_(target), context_(context), closing_(closing), stopped_(stopped) {}

    ModalResult messageDlg(std::string_view message, DialogType type, ButtonSet buttons,
                           int helpContext = 0) override;
    void showMessage(std::string_view message) override;
    bool askRetryTransfer(std::string_view question) override;
    void showFatalError(std::string_view message) override;
    void progressShow(std::string_view caption) override;
    void progressLabels(std::string_view label1, std::string_view label2) override;
    void progressPosition(int percent) override;
    void progressCancelVisible(bool visible) override;
    void progressHide() override;
    void progressCount(int done, int total) override;
    // Also raised by a close while the operation runs (JobRunner::requestCancel).
    bool cancelRequested() const override {
        return (closing_ && closing_->load()) || target_.cancelRequested();
    }
    void clearCancel() override { target_.clearCancel(); }
    bool closing() const override { return closing_ && closing_->load(); }
    std::optional<std::string> chooseSaveFile(const FileDialogRequest& request) override;
    std::optional<std::string> chooseOpenFile(const FileDialogRequest& request) override;

    // Runs `call` on the window thread and waits for it; nothing once stopped.
    void onWindowThread(const std::function<void()>& call) const;

private:
    UserInteraction& target_;
    QObject& context_;
    const std::atomic<bool>* closing_;
    const std::atomic<bool>* stopped_;
};

// Runs one job at a time on a worker thread. The job gets the window thread's interaction
// forwarded (questions, progress, Cancel); its result or its error comes back on the window
// thread. busy is the one state every window binds its commands to.
class JobRunner : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    // `ui` is the window thread's interaction (its cancel flag must be safe to read from
    // another thread, as QtInteraction's is).
    explicit JobRunner(UserInteraction& ui, QObject* parent = nullptr);
    ~JobRunner() override;

    // Starts `job` on a worker thread and returns at once, without an event loop of its own.
    // When the job has ended, busy goes, then `finished` runs on the window thread with the
    // job's error (null when none), then ended() is emitted. Called on the window thread; while
    // busy() it starts nothing and returns false, in every build.
    bool start(std::function<void(UserInteraction&)> job,
               std::function<void(std::exception_ptr)> finished);
    // A job that returns a value: `finished` gets it, unless the job failed (the error then
    // goes to `failed`, or is rethrown to the event loop when none is given).
    template <class Result>
    bool start(std::function<Result(UserInteraction&)> job, std::function<void(Result)> finished,
               std::function<void(std::exception_ptr)> failed = nullptr) {
        auto result = std::make_shared<std::optional<Result>>();
        return start([job = std::move(job), result](UserInteraction& ui) { *result = job(ui); },
                     [result, finished = std::move(finished),
                      failed = std::move(failed)](std::exception_ptr failure) {
                         if (!failure)
                             finished(std::move(**result));
                         else if (failed)
                             failed(failure);
                         else
                             std::rethrow_exception(failure);
                     });
    }

    bool busy() const { return busy_; }
    // Disables `target` (a widget or an action) while busy.
    void disableWhileBusy(QObject* target);
    // A window closing while a job runs: the job sees Cancel, and `then` runs on the window
    // thread once the job has ended (at once when idle). Nothing is freed under it.
    void closeWhenIdle(QObject* receiver, const std::function<void()>& then);
    // The window thread's interaction, for what a command asks before or after its job.
    UserInteraction& interaction() const { return ui_; }
    // Runs `call` on the window thread for the running job, which waits for it (at once when
    // called on the window thread). After stop() it runs nothing.
    void callOnWindowThread(const std::function<void()>& call);
    // The owner of what jobs use is going: the job sees Cancel and the window thread waits for
    // its end. Meanwhile the job's questions are answered Cancel and nothing else it hands over
    // runs; its `finished` never runs, and the runner starts nothing more. The runner's own end
    // does it too, but by then its owner's members are gone: an owner calls it before them.
    void stop();

signals:
    void busyChanged(bool busy);
    // A job started by start() has ended and its `finished` has run.
    void ended();

private:
    UserInteraction& ui_;
    bool busy_ = false;
    QThread* worker_ = nullptr;
    std::atomic<bool> closing_{false};
    std::atomic<bool> stopped_{false};
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> closeWhenIdle_;
};

} // namespace zarn
