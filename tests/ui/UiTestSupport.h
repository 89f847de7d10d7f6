// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the window tests.
#pragma once

#include "ui/JobRunner.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <exception>
#include <functional>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The platform's own entry for a window's close button (Qt's QPA interface, whose header Debian
// installs only with Qt's private headers). A close sent this way meets what a click on the
// title bar meets: Qt drops it while a modal window blocks the window.
class QWindowSystemInterface {
public:
    struct SynchronousDelivery {};
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
};

namespace zarn::test {

// Waits until `runner` runs no job: the jobs that a job's end starts too (a composition, then
// the printing it was for); the test fails when one never ends.
inline void waitForTheJobs(zarn::JobRunner& runner) {
    QSignalSpy ended(&runner, &zarn::JobRunner::ended);
    while (runner.busy())
        QVERIFY(ended.wait(120000));
}

// Takes `step` (a command chosen, a button clicked) and, when it started a job on `runner`,
// waits until the job has ended and its result is shown, and the jobs its end started.
inline void waitForTheJob(zarn::JobRunner& runner, const std::function<void()>& step) {
    step();
    waitForTheJobs(runner);
}

// Starts `job` on `runner` and waits for its end; its error is thrown here. False when the
// runner refused it (busy).
inline bool runJob(zarn::JobRunner& runner, std::function<void(zarn::UserInteraction&)> job) {
    std::exception_ptr failure;
    bool ended = false;
    if (!runner.start(std::move(job), [&](std::exception_ptr e) {
            failure = e;
            ended = true;
        }))
        return false;
    QSignalSpy done(&runner, &zarn::JobRunner::ended);
    if (!ended && !done.wait(120000))
        throw std::runtime_error("the job never ended");
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

// Clicks `button` and waits for the job it started.
inline void clickAndWaitForTheJob(zarn::JobRunner& runner, QWidget* button) {
    waitForTheJob(runner, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// Clicks the window manager's close button of `window`.
inline void clickCloseButton(QWidget& window) {
    window.winId(); // the platform window the close comes to
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window.windowHandle());
}

// The next modal window, answered by `action` once it shows. It is looked for every 10 ms, so
// that a window that opens inside a nested event loop (exec(), a question asked during a
// command) is found too. Keep the step while the code that opens the window runs:
//
//     const auto language = test::onNextModal([](QWidget* dlg) { ... });
//     w.SelectLanguage1Click();
//
// When the step goes, the test fails if no modal window came. A failed check inside `action`
// closes the window, so that the code that opened it goes on and the test ends with that
// failure instead of waiting for the window forever.
class ModalStep {
public:
    // `over`: a modal window that is active now and stays so until the awaited one opens (a
    // job started from it runs first); it is not the window the step waits for.
    ModalStep(std::function<void(QWidget*)> action, std::source_location where,
              const QWidget* over = nullptr)
        : state_(std::make_unique<State>()) {
        state_->where = where;
        State* state = state_.get();
        QObject::connect(
            &state_->timer, &QTimer::timeout, [state, over, action = std::move(action)] {
                QWidget* found = QApplication::activeModalWidget();
                if (!found || !found->isVisible() || found == over)
                    return;
                state->timer.stop();
                state->ran = true;
                const bool failedBefore = QTest::currentTestFailed();
                const QPointer<QWidget> modal(found);
                action(found);
                if (failedBefore || !QTest::currentTestFailed() || !modal || !modal->isVisible())
                    return;
                if (auto* dialog = qobject_cast<QDialog*>(modal.data()))
                    dialog->reject();
                else
                    modal->close();
            });
        state_->timer.start(10);
    }
    ModalStep(ModalStep&&) = default;
    ModalStep& operator=(ModalStep&&) = delete;
    ~ModalStep() {
        if (!state_)
            return;
        state_->timer.stop();
        if (!state_->ran && !QTest::currentTestFailed())
            QTest::qFail("no modal window opened", state_->where.file_name(),
                         static_cast<int>(state_->where.line()));
    }

private:
    struct State {
        QTimer timer;
        bool ran = false;
        std::source_location where;
    };
    std::unique_ptr<State> state_;
};

[[nodiscard]] inline ModalStep
onNextModal(std::function<void(QWidget*)> action,
            std::source_location where = std::source_location::current()) {
    return ModalStep(std::move(action), where);
}

// The next modal window opened from the modal window `over`, which stays open meanwhile.
[[nodiscard]] inline ModalStep
onNextModalOver(const QWidget* over, std::function<void(QWidget*)> action,
                std::source_location where = std::source_location::current()) {
    return ModalStep(std::move(action), where, over);
}

// A control of a window, found by its object name; a missing one ends the test run at once.
template <class T>
T* named(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no %s named %s", qPrintable(window.objectName()),
               T::staticMetaObject.className(), name);
    return found;
}

// The caption as the window system gets it, with Qt's modified mark "[*]" resolved.
inline QString shownTitle(QWidget& window) {
    window.winId(); // the native window holds the resolved title
    return window.windowHandle()->title();
}

// Every entry of the window's menus, separators included, menu by menu.
inline std::vector<QAction*> menuEntries(const QMainWindow& window) {
    std::vector<QAction*> entries;
    for (QAction* top : window.menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions())
                entries.push_back(a);
    return entries;
}

// A program directory of its own: the shipped language files, help and picture, copied from
// the source tree's data/, and an empty ZARN.INI that the test may fill. Only these named files
// are copied: a missing one ends the test run at once, and nothing else (the build's
// executables beside them) is copied for every test.
class ProgramDir {
public:
    ProgramDir() {
        static const char* const files[] = {
            "LNG_MAIN.INI",     "ENGLISH.LNG",      "DEUTSCH.LNG",      "SLOVENSKI.LNG",
            "help/ZARN_EN.HTM", "help/ZARN_DE.HTM", "help/ZARN_SL.HTM", "images/PRODUCT.JPG"};
        const QDir data(QStringLiteral(ZARN_DATA_DIR));
        for (const char* name : files) {
            const QString file = QString::fromLatin1(name);
            QDir().mkpath(QFileInfo(dir_.filePath(file)).path());
            if (!QFile::copy(data.filePath(file), dir_.filePath(file)))
                qFatal("cannot copy %s into the program directory %s", name,
                       qPrintable(dir_.path()));
        }
    }
    std::string path() const { return dir_.path().toStdString() + "/"; }
    QString file(const QString& name) const { return dir_.filePath(name); }
    void writeSettings(const QByteArray& text) const {
        QFile f(dir_.filePath(QStringLiteral("ZARN.INI")));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }

private:
    QTemporaryDir dir_;
};

// Runs zarnctl with the program directory `dir`; its exit status (-1 when it crashed) and
// standard error.
inline std::pair<int, QByteArray> zarnctlIn(const ProgramDir& dir, const QStringList& args) {
    QProcess run;
    run.start(QStringLiteral(ZARN_BIN_DIR "/zarnctl"),
              QStringList{QStringLiteral("--program-dir"), QString::fromStdString(dir.path())} +
                  args);
    run.waitForFinished(60000);
    const QByteArray err = run.readAllStandardError();
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        qWarning("zarnctl %s: %s", qPrintable(args.join(QLatin1Char(' '))), err.constData());
    return {run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1, err};
}

} // namespace zarn::test
