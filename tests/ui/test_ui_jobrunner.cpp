// SPDX-License-Identifier: GPL-3.0-or-later
// Long work on a worker thread: the window thread answers the operation's questions, shows
// its progress and takes Cancel while the operation runs.
#include "UiTestSupport.h"
#include "support/ScriptedInteraction.h"
#include "ui/GaugeDlg.h"
#include "ui/JobRunner.h"
#include "ui/MessageDlg.h"
#include "ui/QtInteraction.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace zarn;

class JobRunnerTest : public QObject {
    Q_OBJECT
private slots:
    // A question of the operation opens on the window thread, and the operation goes on with
    // the answer the user clicked.
    void questionsAreAnsweredOnTheWindowThread() {
        QtInteraction ui;
        JobRunner runner(ui);
        QSignalSpy busy(&runner, &JobRunner::busyChanged);
        QThread* askedOn = nullptr;
        QThread* shownOn = nullptr;
        ModalResult answer = modal::None;
        const auto question = test::onNextModal([&](QWidget* w) {
            shownOn = QThread::currentThread();
            QVERIFY(runner.busy());
            QTest::mouseClick(qobject_cast<TMessageForm*>(w)->button(DialogButton::No),
                              Qt::LeftButton);
        });
        test::runJob(runner, [&](UserInteraction& forwarded) {
            askedOn = QThread::currentThread();
            answer = forwarded.messageDlg("Go on?", DialogType::Confirmation,
                                          {DialogButton::Yes, DialogButton::No});
        });
        QVERIFY(askedOn && askedOn != QThread::currentThread());
        QCOMPARE(shownOn, QThread::currentThread());
        QCOMPARE(answer, modal::No);
        QVERIFY(!runner.busy());
        QCOMPARE(busy.size(), 2);
        QCOMPARE(busy[0][0].toBool(), true);
        QCOMPARE(busy[1][0].toBool(), false);
    }

    // While the operation works, the progress window shows and its Cancel reaches the
    // operation at once: the window thread is free to take the click.
    void cancelReachesTheRunningOperation() {
        QtInteraction ui;
        TGaugeDlg gauge(ui.cancelFlag());
        ui.setGauge(&gauge);
        JobRunner runner(ui);
        QTimer press;
        connect(&press, &QTimer::timeout, [&] {
            if (gauge.isVisible()) {
                press.stop();
                QTest::mouseClick(gauge.CancelBtn, Qt::LeftButton);
            }
        });
        press.start(10);
        bool sawCancel = false;
        test::runJob(runner, [&](UserInteraction& forwarded) {
            forwarded.progressShow("Working");
            forwarded.progressPosition(40);
            // Works until cancelled; a minute at most, so that a lost Cancel fails the test.
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!forwarded.cancelRequested() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawCancel = forwarded.cancelRequested();
            forwarded.progressHide();
        });
        QVERIFY(sawCancel);
        QCOMPARE(gauge.ProgressBar->value(), 40);
        QVERIFY(!gauge.isVisible());
    }

    // Asked on the window thread itself, the forwarding calls at once rather than waiting
    // for itself.
    void onTheWindowThreadItCallsAtOnce() {
        ScriptedInteraction scripted;
        scripted.answers = {modal::Yes};
        QObject context;
        WindowThreadInteraction forwarded(scripted, context);
        QCOMPARE(forwarded.messageDlg("Sure?", DialogType::Confirmation,
                                      {DialogButton::Yes, DialogButton::No}),
                 modal::Yes);
        forwarded.progressShow("Saving");
        QCOMPARE(scripted.caption, std::string("Saving"));
    }

    // An error of the operation reaches the caller on the window thread, and the runner is
    // free for the next operation.
    void anErrorReachesTheCaller() {
        ScriptedInteraction scripted;
        JobRunner runner(scripted);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::runJob(runner, [](UserInteraction&) {
                                     throw std::runtime_error("the disk is full");
                                 }));
        QVERIFY(!runner.busy());
        bool ran = false;
        test::runJob(runner, [&](UserInteraction&) { ran = true; });
        QVERIFY(ran);
    }

    // start returns at once, with no loop of its own; the job's value comes back on the window
    // thread once busy has gone, then ended() follows. While it runs, neither start nor run
    // takes a second job.
    void startHandsTheResultBackAndRefusesASecondJob() {
        ScriptedInteraction scripted;
        JobRunner runner(scripted);
        QSemaphore go;
        QThread* ranOn = nullptr;
        QThread* finishedOn = nullptr;
        bool busyAtFinish = true;
        int got = 0;
        QVERIFY(runner.start<int>(
            [&](UserInteraction&) {
                go.acquire();
                ranOn = QThread::currentThread();
                return 42;
            },
            [&](int value) {
                got = value;
                finishedOn = QThread::currentThread();
                busyAtFinish = runner.busy();
            }));
        QVERIFY(runner.busy());
        bool second = false;
        QVERIFY(!runner.start<int>(
            [&](UserInteraction&) {
                second = true;
                return 0;
            },
            [](int) {}));
        QVERIFY(!test::runJob(runner, [&](UserInteraction&) { second = true; }));
        QSignalSpy ended(&runner, &JobRunner::ended);
        go.release();
        QVERIFY(ended.wait(60000));
        QCOMPARE(got, 42);
        QVERIFY(ranOn && ranOn != QThread::currentThread());
        QCOMPARE(finishedOn, QThread::currentThread());
        QVERIFY(!busyAtFinish);
        QVERIFY(!second);
        QVERIFY(!runner.busy());
    }

    // A job's error goes to its error handler on the window thread, and not to `finished`.
    void startHandsAnErrorToItsHandler() {
        ScriptedInteraction scripted;
        JobRunner runner(scripted);
        bool finished = false;
        QString error;
        QSignalSpy ended(&runner, &JobRunner::ended);
        QVERIFY(runner.start<int>([](UserInteraction&) -> int { throw std::runtime_error("gone"); },
                                  [&](int) { finished = true; },
                                  [&](std::exception_ptr e) {
                                      try {
                                          std::rethrow_exception(e);
                                      } catch (const std::runtime_error& r) {
                                          error = QString::fromLatin1(r.what());
                                      }
                                  }));
        QVERIFY(ended.wait(60000));
        QVERIFY(!finished);
        QCOMPARE(error, QStringLiteral("gone"));
    }

    // The owner going while the job hands a question over: stop() neither shows it nor waits
    // for the job waiting for it (the job gets Cancel, and sees the cancel flag raised), it
    // waits for the job's end, `finished` never runs, and nothing starts after.
    void stopAnswersCancelAndWaitsForTheJob() {
        ScriptedInteraction scripted;
        scripted.answers = {modal::Yes};
        JobRunner runner(scripted);
        QSemaphore asking;
        ModalResult answer = modal::None;
        bool sawCancel = false;
        bool finished = false;
        QVERIFY(runner.start(
            [&](UserInteraction& ui) {
                asking.release();
                answer = ui.messageDlg("Go on?", DialogType::Confirmation,
                                       {DialogButton::Yes, DialogButton::No});
                sawCancel = ui.cancelRequested();
            },
            [&](std::exception_ptr) { finished = true; }));
        asking.acquire(); // the question is on its way, or about to be
        runner.stop();
        QCOMPARE(answer, modal::Cancel);
        QVERIFY(sawCancel);
        QVERIFY(scripted.messages.empty());
        QVERIFY(!runner.busy());
        QCoreApplication::sendPostedEvents();
        QVERIFY(!finished);
        QVERIFY(!test::runJob(runner, [](UserInteraction&) {}));
    }
};

QTEST_MAIN(JobRunnerTest)
#include "test_ui_jobrunner.moc"
