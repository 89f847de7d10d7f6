// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a long operation (reception, open, save, export, report, archive add and sync) on a
// worker thread, so that the window keeps painting and Cancel answers at once.
//
// Which thread owns what while an operation runs:
//  - the window thread owns every widget, the progress window (TGaugeDlg) and the
//    QtInteraction. It shows the progress, raises the cancel flag, and answers the operation's
//    questions (messages, file choosers): the operation's UserInteraction hands each call to
//    it and waits for the answer;
//  - the worker thread runs the operation, and it alone touches the document: the caller
//    disables every command that would touch it while busy() holds (busyChanged);
//  - the cancel flag is atomic: Cancel raises it on the window thread, the worker reads it.
#pragma once

#include "core/base/UserInteraction.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace zarn {

// Runs `call` on the thread of `context` and waits for it; at once when called on that thread.
// An operation on the worker reaches the widgets through it.
void callOnThreadOf(QObject& context, const std::function<void()>& call);

// A UserInteraction for a worker thread: each call runs on the thread of `context` (the window
// thread) and the worker waits for its answer. Called on that thread itself, it calls at once,
// so that it never waits for itself. The cancel flag is read where it is called.
class WindowThreadInteraction : public UserInteraction {
public:
    WindowThreadInteraction(UserInteraction& target, QObject& context,
                            const std::atomic<bool>* closing = nullptr)
        : target_(target), context_(context), closing_(closing) {}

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
    // Also raised by a close while the operation runs (OperationRunner::requestCancel).
    bool cancelRequested() const override {
        return (closing_ && closing_->load()) || target_.cancelRequested();
    }
    void clearCancel() override { target_.clearCancel(); }
    std::optional<std::string> chooseSaveFile(const FileDialogRequest& request) override;
    std::optional<std::string> chooseOpenFile(const FileDialogRequest& request) override;

private:
    void onWindowThread(const std::function<void()>& call) const { callOnThreadOf(context_, call); }

    UserInteraction& target_;
    QObject& context_;
    const std::atomic<bool>* closing_;
};

class OperationRunner : public QObject {
    Q_OBJECT
public:
    // `ui` is the window thread's interaction (its cancel flag must be safe to read from
    // another thread, as QtInteraction's is).
    explicit OperationRunner(UserInteraction& ui, QObject* parent = nullptr);

    // Runs `operation` on a worker thread and returns once it has ended; meanwhile the window
    // thread runs its events. Called on the window thread. One operation at a time: while
    // busy() it runs nothing and returns false.
    bool run(const std::function<void(UserInteraction&)>& operation);
    bool busy() const { return busy_; }
    // A window closing while the operation runs: the operation sees Cancel, and `then` runs on
    // the window thread once it has ended (at once when idle). Nothing is freed under it.
    void closeWhenIdle(QObject* receiver, const std::function<void()>& then);
    // The window thread's interaction, for what a command asks before or after its operation.
    UserInteraction& interaction() const { return ui_; }

signals:
    void busyChanged(bool busy);

private:
    UserInteraction& ui_;
    bool busy_ = false;
    std::atomic<bool> closing_{false};
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> closeWhenIdle_;
};

} // namespace zarn
