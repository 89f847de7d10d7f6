// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's answer to zarn::UserInteraction: the program's message dialog, the shared
// progress dialog TGaugeDlg and the Qt file dialogs.
#pragma once

#include "core/base/UserInteraction.h"
#include "ui/GaugeDlg.h"

#include <QPointer>
#include <QWidget>
#include <atomic>

namespace zarn {

class QtInteraction : public UserInteraction {
public:
    // The gauge may be created later (setGauge); until then progress calls do nothing.
    explicit QtInteraction(QWidget* owner = nullptr);

    void setGauge(TGaugeDlg* gauge) { gauge_ = gauge; }
    TGaugeDlg* gauge() const { return gauge_; }
    // The cancel flag the gauge's Cancel raises; an operation on a worker thread reads it.
    std::atomic<bool>& cancelFlag() { return cancel_; }

    ModalResult messageDlg(std::string_view message, DialogType type, ButtonSet buttons,
                           int helpContext = 0) override;
    void showMessage(std::string_view message) override;
    void showFatalError(std::string_view message) override;

    void progressShow(std::string_view caption) override;
    void progressLabels(std::string_view label1, std::string_view label2) override;
    void progressPosition(int percent) override;
    void progressCancelVisible(bool visible) override;
    void progressHide() override;
    void progressCount(int done, int total) override;

    bool cancelRequested() const override { return cancel_; }
    void clearCancel() override { cancel_ = false; }

    std::optional<std::string> chooseSaveFile(const FileDialogRequest& request) override;
    std::optional<std::string> chooseOpenFile(const FileDialogRequest& request) override;

    // The window that dialogs opened now belong to.
    QWidget* dialogParent() const;

private:
    friend class WorkWindow;
    // Messages belong to the progress window while it shows, so that they come in front of it.
    QWidget* messageOwner() const;

    QPointer<QWidget> owner_;
    QPointer<QWidget> workWindow_;
    QPointer<TGaugeDlg> gauge_;
    std::atomic<bool> cancel_{false};
};

// While it lives, what the desktop's interaction opens (progress, messages, file dialogs)
// belongs to `window`, also before the window manager has activated it. Another interaction
// is left as it is.
class WorkWindow {
public:
    WorkWindow(UserInteraction& ui, QWidget* window);
    ~WorkWindow();
    WorkWindow(const WorkWindow&) = delete;
    WorkWindow& operator=(const WorkWindow&) = delete;

private:
    QtInteraction* ui_;
    QPointer<QWidget> previous_;
};

// The platform's plain error box, used for the fatal errors of start-up.
void showPlainError(std::string_view message);

} // namespace zarn
