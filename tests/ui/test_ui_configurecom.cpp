// SPDX-License-Identifier: GPL-3.0-or-later
// The COM Port dialog against real pseudo-terminals: OK and Cancel, the device paths beside
// the COM items, and Auto Find with its search panel.
#include "UiTestSupport.h"
#include "core/comm/SerialAdapter.h"
#include "support/FakeSysfs.h"
#include "support/PickyInstrument.h"
#include "support/ScriptedInteraction.h"
#include "ui/ConfigureCOM.h"
#include "ui/JobRunner.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace zarn;

namespace {

TransferModeProbe testProbe() {
    TransferModeProbe probe;
    probe.enter = [](SerialPort& port, UserInteraction& ui, int timeoutMs) {
        return commandAck(port, "MRD", timeoutMs, &ui);
    };
    probe.leave = [](SerialPort& port, UserInteraction& ui) { commandAck(port, "MEX", 1000, &ui); };
    return probe;
}

// A file that cannot be opened reads as an empty array, so a missing settings file compares the
// same as an empty one, and a comparison against expected text fails instead of aborting the test.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dialog over an instrument on COM2 that answers at 38400 only, storing its settings in a
// folder of the test's.
struct DialogOnComTwo {
    // Members are built in declaration order, so `dir` must come before `ini`, which calls
    // `dir.filePath`; `ui` must come before `operations`; and `comm` and `operations` must come
    // before `dlg`, which takes both by reference.
    PickyInstrument instrument{38400};
    QTemporaryDir dir;
    QString ini = dir.filePath("ZARN.INI");
    TVaComm comm;
    ScriptedInteraction ui;
    JobRunner operations{ui};
    TConfigureCOM dlg{comm, operations};

    // COM2 is mapped to the instrument in both the port object and the dialog. The settings file
    // named here does not exist yet, which lets tests check that only OK creates it.
    DialogOnComTwo() {
        ComPortMap map;
        map.set(2, instrument.path());
        comm.setPortMap(map);
        dlg.setSettings(PrivateProfile(ini.toStdString()));
        dlg.setPortMap(map);
        dlg.setProbe(testProbe());
        dlg.setNotFoundText("not found");
    }
    // Returns whether the window was exposed, so callers can wrap the call in QVERIFY before
    // sending clicks to it.
    bool shown() {
        dlg.show();
        return QTest::qWaitForWindowExposed(&dlg);
    }
};

} // namespace

class ConfigureComTest : public QObject {
    Q_OBJECT
private slots:
    // Sixteen COM items and their path labels: a mapped number shows its device, an unmapped one
    // shows "-". The default selection {0, 3} is COM1 and the fourth speed in the list, 9600.
    void itemsShowTheirDevices() {
        TVaComm comm;
        ScriptedInteraction ui;
        JobRunner operations(ui);
        TConfigureCOM dlg(comm, operations);
        ComPortMap map;
        map.set(1, "/dev/serial/by-id/usb-FTDI-if00-port0");
        map.set(16, "/dev/ttyS0");
        dlg.setPortMap(map);
        const auto radios = dlg.COMPortGrp->findChildren<QRadioButton*>();
        QCOMPARE(radios.size(), 16);
        QCOMPARE(dlg.findChild<QRadioButton*>("COM1")->text(), QStringLiteral("COM1"));
        QCOMPARE(dlg.findChild<QRadioButton*>("COM16")->text(), QStringLiteral("COM16"));
        QCOMPARE(dlg.findChild<QLabel*>("Path1")->text(),
                 QStringLiteral("/dev/serial/by-id/usb-FTDI-if00-port0"));
        QCOMPARE(dlg.findChild<QLabel*>("Path2")->text(), QStringLiteral("-"));
        QCOMPARE(dlg.findChild<QLabel*>("Path16")->text(), QStringLiteral("/dev/ttyS0"));
        QStringList bauds;
        for (auto* r : dlg.BaudRateGrp->findChildren<QRadioButton*>())
            bauds << r->text();
        QCOMPARE(bauds, (QStringList{"115200", "38400", "19200", "9600", "4800", "2400"}));
        QCOMPARE(dlg.selection(), (ComSelection{0, 3}));
        QVERIFY(dlg.PanelFind->isHidden());
    }

    // The adapter behind the chosen item, from a sysfs tree of the test's: named when the item
    // is clicked; after Auto Find has opened it and could not lower its timer (a
    // pseudo-terminal refuses), the udev rule is added.
    void adapterOfTheChosenItemIsNamed() {
        // `sys` becomes the sysfs root the dialog reads, and `devices` holds an empty regular file
        // named ttyUSB0 that COM3 points at.
        QTemporaryDir sys;
        QTemporaryDir devices;
        const QString usb = devices.filePath("ttyUSB0");
        QVERIFY(QFile(usb).open(QIODevice::WriteOnly));
        test::addUsbSerial(sys.path().toStdString(), "ttyUSB0");
        DialogOnComTwo f;
        // The bindings follow the declaration order of DialogOnComTwo's members, so reordering
        // those members breaks this line and the others like it.
        auto& [instrument, dir, ini, comm, ui, operations, dlg] = f;
        // The instrument path may be a symlink, so it is resolved and its last component taken,
        // giving the name under which the sysfs entry for the pseudo-terminal is added.
        const std::string pty = std::filesystem::canonical(instrument.path()).filename().string();
        test::addUsbSerial(sys.path().toStdString(), pty);
        // The dialog's adapter lookup reads this variable. It is unset at the end so later tests
        // do not see this tree.
        qputenv("ZARN_SYSFS_ROOT", sys.path().toLocal8Bit());
        ComPortMap map;
        map.set(2, instrument.path());
        map.set(3, usb.toStdString());
        dlg.setPortMap(map);
        QVERIFY(f.shown());
        QVERIFY(dlg.AdapterLab->isHidden()); // COM1: no device

        QTest::mouseClick(dlg.findChild<QRadioButton*>("COM3"), Qt::LeftButton);
        QVERIFY(dlg.AdapterLab->isVisible());
        QCOMPARE(dlg.AdapterLab->text(),
                 QStringLiteral("ttyUSB0: FTDI FT232R USB UART (USB 0403:6001), driver "
                                "ftdi_sio, latency timer 16 ms"));
        QTest::mouseClick(dlg.findChild<QRadioButton*>("COM1"), Qt::LeftButton);
        QVERIFY(dlg.AdapterLab->isHidden());

        // Auto Find chooses {1, 1}, which is COM2 at 38400, the only speed the instrument answers.
        test::waitForTheJob(operations, [&] { dlg.FindBtn->click(); });
        QCOMPARE(dlg.selection(), (ComSelection{1, 1}));
        const QStringList lines = dlg.AdapterLab->text().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString::fromStdString(pty + ": FTDI FT232R USB UART (USB 0403:6001), "
                                                        "driver ftdi_sio, latency timer 16 ms"));
        QVERIFY2(lines[1].endsWith(
                     QString::fromUtf8(LatencyUdevRule.data(), int(LatencyUdevRule.size()))),
                 qPrintable(lines[1]));
        qunsetenv("ZARN_SYSFS_ROOT");
    }

    // Each row gives how the dialog is closed, the settings file expected afterwards, and the port
    // and speed the port object should end with. Only OK writes COM=5 and BAUD=1, which are the
    // 1-based forms of selection {4, 0}. Cancel and the close box leave the file as written and
    // return to COM3 at 19200.
    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("portNum");
        QTest::addColumn<int>("speed");
        QTest::newRow("ok") << "ok" << QByteArray("[SETUP]\r\nLNG=1\r\nCOM=5\r\nBAUD=1\r\n") << 5
                            << 115200;
        QTest::newRow("cancel") << "cancel" << QByteArray("[SETUP]\r\nLNG=1\r\n") << 3 << 19200;
        QTest::newRow("close box") << "close" << QByteArray("[SETUP]\r\nLNG=1\r\n") << 3 << 19200;
    }
    void closing() {
        QFETCH(QString, how);
        QFETCH(QByteArray, settings);
        QFETCH(int, portNum);
        QFETCH(int, speed);
        QTemporaryDir dir;
        const QString ini = dir.filePath("ZARN.INI");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The CRLF line endings and the LNG key are written here so the "ok" row can check that
        // both survive the store.
        f.write("[SETUP]\r\nLNG=1\r\n");
        f.close();

        TVaComm comm;
        ScriptedInteraction ui;
        JobRunner operations(ui);
        TConfigureCOM dlg(comm, operations);
        dlg.setSettings(PrivateProfile(ini.toStdString()));
        // Set before showing, this selection ({2, 2}, COM3 at 19200) is what Cancel and the close
        // box must restore.
        dlg.setSelection({2, 2});
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.findChild<QRadioButton*>("COM5")->click();
        dlg.findChild<QRadioButton*>("Baud0")->click();
        // Confirms the clicks changed the selection to COM5 at 115200 before the dialog is closed
        // in one of the three ways.
        QCOMPARE(dlg.selection(), (ComSelection{4, 0}));
        if (how == "ok")
            dlg.OKBtn->click();
        else if (how == "cancel")
            dlg.CancelBtn->click();
        else
            dlg.close();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(readFile(ini), settings);
        // Speed index 0 is 115200 and index 2 is 19200, matching the order checked in
        // itemsShowTheirDevices.
        QCOMPARE(dlg.selection(), (ComSelection{portNum - 1, speed == 115200 ? 0 : 2}));
        QCOMPARE(comm.portNum(), portNum);
        QCOMPARE(speedOf(comm.baudrate()), speed);
        // In every row the port object is also set to two stop bits.
        QCOMPARE(comm.stopbits(), TVaStopbits::sb2);
    }

    void autoFindSelectsTheAnsweringPortAndSpeed() {
        DialogOnComTwo f;
        auto& [instrument, dir, ini, comm, ui, operations, dlg] = f;
        QVERIFY(f.shown());

        // The search panel and the locked groups exist only while the job runs, so a 1 ms timer
        // samples them during it. The flags are OR-ed, so a single sample showing either state is
        // enough.
        bool panelShown = false;
        bool groupsLocked = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            panelShown |= dlg.PanelFind->isVisible();
            groupsLocked |= !dlg.COMPortGrp->isEnabled() && !dlg.BaudRateGrp->isEnabled() &&
                            !dlg.OKBtn->isEnabled();
        });
        watch.start(1);
        test::waitForTheJob(operations, [&] { dlg.FindBtn->click(); });
        watch.stop();

        QVERIFY(panelShown);
        QVERIFY(groupsLocked);
        QVERIFY(ui.messages.empty());
        QCOMPARE(dlg.selection(), (ComSelection{1, 1}));
        // `left` counts how often the instrument was taken out of transfer mode, that is, how
        // often the probe's leave step reached it.
        QCOMPARE(instrument.left.load(), 1); // taken out of transfer mode again
        QVERIFY(dlg.PanelFind->isHidden());
        QVERIFY(dlg.COMPortGrp->isEnabled() && dlg.BaudRateGrp->isEnabled());
        QVERIFY(dlg.OKBtn->isEnabled() && dlg.FindBtn->isEnabled());
        QVERIFY(!comm.isOpen());
        QVERIFY(!QFile::exists(ini)); // only OK stores it

        dlg.OKBtn->click();
        // A file created by OK uses plain newlines and stores the 1-based values: index 1 becomes
        // COM=2, and 38400 at index 1 becomes BAUD=2.
        QCOMPARE(readFile(ini), QByteArray("[SETUP]\nCOM=2\nBAUD=2\n"));
        QCOMPARE(comm.portNum(), 2);
        QCOMPARE(comm.baudrate(), TVaBaudrate::br38400);
    }

    // A click on OK that arrives as Auto Find starts, before its search has begun, finds OK
    // locked: the dialog stays open and stores nothing, and the search ends as it would.
    void okAsAutoFindStartsWaits() {
        DialogOnComTwo f;
        auto& [instrument, dir, ini, comm, ui, operations, dlg] = f;
        QVERIFY(f.shown());
        const QPointF at = QRectF(dlg.OKBtn->rect()).center();
        const QPointF global = dlg.OKBtn->mapToGlobal(at);
        // The press and release are posted, not sent, so they wait in the event queue. They are
        // delivered only when the event loop runs inside waitForTheJob, after the Find click has
        // already run synchronously.
        QCoreApplication::postEvent(dlg.OKBtn, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                               Qt::LeftButton, Qt::LeftButton, {}));
        // The release carries Qt::NoButton as the button state, since no button is held once it is
        // released.
        QCoreApplication::postEvent(dlg.OKBtn,
                                    new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                    Qt::LeftButton, Qt::NoButton, {}));
        test::waitForTheJob(operations, [&] { dlg.FindBtn->click(); });
        QVERIFY(dlg.isVisible());
        QVERIFY(!QFile::exists(ini));
        QCOMPARE(dlg.selection(), (ComSelection{1, 1}));
        QVERIFY(!comm.isOpen());
    }

    void autoFindCancelEndsTheSearchAtOnce() {
        // With 0 as its speed the instrument never answers, so only a cancel ends the 60 s wait in
        // the probe below.
        PickyInstrument silent(0); // a device that never answers
        ComPortMap map;
        map.set(1, silent.path());
        TVaComm comm;
        comm.setPortMap(map);
        ScriptedInteraction ui;
        JobRunner operations(ui);
        TConfigureCOM dlg(comm, operations);
        // The probe waits a minute for an answer: only Cancel, pressed once the probe is under
        // way, ends it before that, and the search then makes no further probe.
        int probes = 0;
        bool probeSawCancel = false;
        std::function<void()> whileProbing;
        TransferModeProbe probe = testProbe();
        // `whileProbing` is copied into the single-shot timer when the probe starts, so each later
        // reassignment of it is picked up by the next search. Tying the timer to `dlg` runs the
        // action in the dialog's thread once events are processed during the probe.
        probe.enter = [&](SerialPort& port, UserInteraction& ui, int) {
            ++probes;
            QTimer::singleShot(0, &dlg, whileProbing);
            const int result = commandAck(port, "MRD", 60000, &ui);
            // Read right after commandAck returns, so this shows whether the cancel had reached
            // the interaction while the probe was under way.
            probeSawCancel = ui.cancelRequested();
            return result;
        };
        dlg.setProbe(probe);
        dlg.setNotFoundText("not found");
        // {6, 4} is COM7 at 4800. A search that finds nothing must leave this selection untouched.
        dlg.setSelection({6, 4});
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        whileProbing = [&] { QTest::mouseClick(dlg.Cancel2Btn, Qt::LeftButton); };
        test::waitForTheJob(operations, [&] { dlg.FindBtn->click(); });
        QCOMPARE(probes, 1);
        QVERIFY2(probeSawCancel, "the probe under way did not see Cancel");
        QCOMPARE(dlg.selection(), (ComSelection{6, 4}));
        // The single message is the text given to setNotFoundText.
        QCOMPARE(ui.messages.size(), size_t(1));
        QCOMPARE(ui.messages[0].text, std::string("not found"));
        QVERIFY(dlg.PanelFind->isHidden());
        QVERIFY(dlg.isVisible());
        QVERIFY(!comm.isOpen());

        // Escape during a search ends the search, not the dialog.
        probes = 0;
        probeSawCancel = false;
        whileProbing = [&] { QTest::keyClick(&dlg, Qt::Key_Escape); };
        test::waitForTheJob(operations, [&] { dlg.FindBtn->click(); });
        QCOMPARE(probes, 1);
        QVERIFY(probeSawCancel);
        QVERIFY(dlg.isVisible());

        // The close box during a search ends the search, then closes the dialog.
        probes = 0;
        probeSawCancel = false;
        whileProbing = [&] { test::clickCloseButton(dlg); };
        test::waitForTheJob(operations, [&] { dlg.FindBtn->click(); });
        QCOMPARE(probes, 1);
        QVERIFY(probeSawCancel);
        QVERIFY(dlg.isVisible());
        // The close arrives as a posted event after the search has ended, so the dialog is still
        // visible when the job finishes and hides only once posted events are delivered.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.selection(), (ComSelection{6, 4}));
    }

    // The trace check box and its file: ticking it without a file asks for one; Auto Find is
    // traced as the box shows it; OK stores the setting, Cancel keeps the stored one.
    void traceSettingIsChosenStoredAndUsed() {
        DialogOnComTwo f;
        auto& [instrument, dir, ini, comm, ui, operations, dlg] = f;
        const std::string trace = dir.filePath("line.trace").toStdString();
        QVERIFY(f.shown());
        QVERIFY(!dlg.TraceChk->isChecked());

        // A std::nullopt answer is a file request with no file chosen, so the box must stay
        // unticked.
        ui.saveFileAnswers = {std::nullopt};
        // The click lands 4 px from the left edge, at half the box's height.
        QTest::mouseClick(dlg.TraceChk, Qt::LeftButton, {}, QPoint(4, dlg.TraceChk->height() / 2));
        QCOMPARE(ui.saveFileRequests.size(), size_t(1));
        QVERIFY(!dlg.TraceChk->isChecked()); // no file, no trace
        // The button asks for a file; the answer fills the edit and ticks the box.
        ui.saveFileAnswers = {trace};
        QTest::mouseClick(dlg.TraceBtn, Qt::LeftButton);
        QVERIFY(dlg.TraceChk->isChecked());
        QCOMPARE(dlg.TraceEdit->text().toStdString(), trace);

        test::waitForTheJob(operations, [&] { dlg.FindBtn->click(); });
        QCOMPARE(dlg.selection(), (ComSelection{1, 1}));
        const QByteArray text = readFile(QString::fromStdString(trace));
        // The trace begins with its header, marks the Auto Find section, and records the port
        // being opened and the command to enter transfer mode.
        QVERIFY(text.startsWith("# zarn port trace\n# "));
        QVERIFY(text.contains("  Auto Find\n"));
        QVERIFY(text.contains(
            QByteArray::fromStdString("open " + instrument.path() + ": 38400 baud, 8 data bits")));
        QVERIFY(text.contains("enter transfer mode  sent"));
        QVERIFY(!QFile::exists(ini)); // only OK stores it

        dlg.OKBtn->click();
        // OK adds a TRACE section after SETUP, with On=1 and the chosen file.
        QCOMPARE(readFile(ini), "[SETUP]\nCOM=2\nBAUD=2\n[TRACE]\nOn=1\nFile=" +
                                    QByteArray::fromStdString(trace) + "\n");
        const QByteArray stored = readFile(ini);
        // Reloading the stored settings shows the box ticked. Unticking it and then pressing
        // Cancel must leave the file byte for byte as stored and put the tick back.
        dlg.setSettings(PrivateProfile(ini.toStdString()));
        dlg.show();
        QVERIFY(dlg.TraceChk->isChecked());
        QTest::mouseClick(dlg.TraceChk, Qt::LeftButton, {}, QPoint(4, dlg.TraceChk->height() / 2));
        QVERIFY(!dlg.TraceChk->isChecked());
        dlg.CancelBtn->click();
        QCOMPARE(readFile(ini), stored);
        QVERIFY(dlg.TraceChk->isChecked());
    }
};

// Creates the application object that the widgets need and runs each private slot as a test, with
// each `_data` slot feeding rows to the slot of the same name.
QTEST_MAIN(ConfigureComTest)
#include "test_ui_configurecom.moc"
