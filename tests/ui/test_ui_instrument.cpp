// SPDX-License-Identifier: GPL-3.0-or-later
// Receive Results and Instrument's Data in the desktop, against the simulated instrument on a
// pseudo-terminal.
#include "MainWindowSteps.h"
#include "ProtocolWindowSteps.h"
#include "UiTestSupport.h"
#include "core/base/CalendarDate.h"
#include "core/document/DocumentProtocol.h"
#include "core/inspection/ProtocolCheck.h"
#include "core/inspection/ProtocolMapping.h"
#include "sim/InstrumentSimulator.h"
#include "sim/SimulatorLink.h"
#include "support/ScriptedInteraction.h"
#include "ui/DocumentUndo.h"
#include "ui/Form1.h"
#include "ui/InstrumentData.h"
#include "ui/StringGridAll.h"
#include "ui/TreeModel.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTreeView>
#include <QtTest>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

using namespace zarn;

namespace {

// Scripted answers, and a look at the window in the middle of a transfer.
class MidTransferInteraction : public ScriptedInteraction {
public:
    int atCall = 0;
    std::function<void()> look;
    // The progress reaches the window thread as the records arrive.
    void progressPosition(int percent) override {
        ScriptedInteraction::progressPosition(percent);
        if (look && ++calls_ == atCall)
            std::exchange(look, nullptr)();
    }

private:
    int calls_ = 0;
};

struct Fixture {
    test::ProgramDir dir;
    MidTransferInteraction ui;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<SimulatorLink> instrument;

    explicit Fixture(std::vector<std::string> records, uint16_t typeCode = 16,
                     const QByteArray& settings = "[SETUP]\r\nCOM=5\r\n") {
        dir.writeSettings(settings);
        form = std::make_unique<TForm1>(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        instrument = std::make_unique<SimulatorLink>(InstrumentSimulator(
            {identificationPayload(typeCode, {"name", "code", "line 3", "SN 12", "firm", "user"}),
             std::move(records)}));
    }
    // A file of the test's own in the program directory.
    std::string file(const char* name, const QByteArray& bytes = {}) const {
        const QString path = dir.file(QString::fromLatin1(name));
        if (!bytes.isEmpty()) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(bytes);
        }
        return path.toStdString();
    }
    // File > Save As to the given name.
    void saveAs(const std::string& path) {
        ui.saveFileAnswers.push_back(path);
        test::waitForTheJob((*form).operations(),
                            [&] { test::named<QAction>(*form, "SaveAs1")->trigger(); });
    }
    static QByteArray familyLine(const std::string& path) {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        f.readLine();
        return f.readLine();
    }
    // As zarn --simulator does it.
    void pointComOneAtTheInstrument() {
        form->session().useDeviceForRun(0, instrument->slavePath());
    }
    // Started with COM 1 at the instrument, and shown on screen.
    bool startShown() {
        if (!form->startUp())
            return false;
        pointComOneAtTheInstrument();
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
};

std::vector<std::string> records(int blocks, int elements) {
    std::vector<std::string> r;
    for (int b = 1; b <= blocks; ++b)
        for (int e = 1; e <= elements; ++e)
            r.push_back(recordPayload(uint16_t(b), uint16_t(e), 3, {{'R', 4, 3, "> 999"}}));
    return r;
}

// Starts the program with the COM dialog's trace on into `trace`, then runs Receive Results
// (both results come) and Receive Data.
void receiveBothTraced(Fixture& f, const std::string& trace) {
    f.dir.writeSettings(
        "[SETUP]\r\nCOM=5\r\n[TRACE]\r\nOn=1\r\nFile=" + QByteArray::fromStdString(trace) + "\r\n");
    QVERIFY(f.form->startUp());
    f.pointComOneAtTheInstrument();
    test::choose(*f.form, "ReceiveResults1");
    QCOMPARE(f.form->document().results().resultCount(), 2);
    test::waitForTheJob(f.form->operations(), [&] {
        test::named<TInstrumentData>(*f.form, "TInstrumentData")->ReceiveBtnClick();
    });
}

// What a flow that changes nothing must leave as it was: the tree's expansion and chosen
// place, the protocol window's page, the history's steps and the saved mark.
struct WindowState {
    std::vector<bool> expanded;
    NodeHandle current = NoNode;
    int protocolPage = 0;
    int steps = 0;
    int done = 0;
    bool saved = false;
    uint64_t treeRevision = 0;
    uint64_t resultsRevision = 0;
    bool operator==(const WindowState&) const = default;

    static WindowState of(TForm1& w) {
        WindowState s;
        auto* tree = test::named<QTreeView>(w, "Tree");
        for (const NodeHandle node : w.document().tree().allNodes())
            s.expanded.push_back(tree->isExpanded(w.treeModel()->indexOf(node)));
        s.current = w.treeModel()->nodeOf(tree->currentIndex());
        s.protocolPage = w.protocolWindow() ? w.protocolWindow()->currentPage() : -1;
        s.steps = w.undo().count();
        s.done = w.undo().index();
        s.saved = w.document().saved();
        s.treeRevision = w.document().tree().revision();
        s.resultsRevision = w.document().results().revision();
        return s;
    }
};

} // namespace

class InstrumentTest : public QObject {
    Q_OBJECT
private slots:
    // A flow the user cancels (at "Save results?" or in the file dialog) changes nothing in
    // any window: the tree keeps its expansion and its chosen place, the protocol window its
    // page, and the history its steps.
    void cancelledFlowsLeaveEveryWindowAsItWas_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer"); // to "Save results?"
        QTest::newRow("open, question cancelled") << "Open1" << int(modal::Cancel);
        QTest::newRow("open, no file chosen") << "Open1" << int(modal::No);
        QTest::newRow("receive, question cancelled") << "ReceiveResults1" << int(modal::Cancel);
        QTest::newRow("receive into, question cancelled") << "ReceiveInto1" << int(modal::Cancel);
    }
    void cancelledFlowsLeaveEveryWindowAsItWas() {
        QFETCH(QString, command);
        QFETCH(int, answer);
        Fixture f(records(2, 3));
        QVERIFY(f.form->startUp());
        f.pointComOneAtTheInstrument();
        TForm1& w = *f.form;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        test::choose(w, "ReceiveResults1");
        Document& doc = w.document();
        QCOMPARE(doc.results().resultCount(), 6);
        doc.protocol().addObjectPage();
        doc.protocol().addBlockPage();
        ProtocolWindow* p = test::openProtocolWindow(w);
        QVERIFY(p);
        QListWidget* pages = p->Directory;
        QTest::mouseClick(pages->viewport(), Qt::LeftButton, {},
                          pages->visualItemRect(pages->item(1)).center());
        QCOMPARE(p->currentPage(), 2);
        const NodeHandle first = doc.tree().child(NoNode, 0);
        const NodeHandle second = doc.tree().child(NoNode, 1);
        test::renameInTree(w, doc.tree().child(second, 1), QStringLiteral("Sauna"));
        QTRY_COMPARE(w.undo().count(), 1);
        auto* tree = test::named<QTreeView>(w, "Tree");
        tree->collapse(w.treeModel()->indexOf(first));
        tree->expand(w.treeModel()->indexOf(second));
        tree->setCurrentIndex(w.treeModel()->indexOf(doc.tree().child(second, 2)));
        const WindowState before = WindowState::of(w);
        QVERIFY(!before.saved);

        f.ui.answers = {ModalResult(answer)};
        f.ui.openFileAnswers = {std::nullopt};
        const size_t asked = f.ui.messages.size();
        test::choose(w, command.toLatin1().constData());
        QCOMPARE(f.ui.messages.size(), asked + 1); // "Save results?" only
        QVERIFY(WindowState::of(w) == before);
        QCOMPARE(p->currentPage(), 2);
        QCOMPARE(doc.tree().text(doc.tree().child(second, 1)), std::string("Sauna"));
    }

    // A reception is one step of the history: Edit › Undo gives back the file's tree and
    // results, the name and the saved mark; Redo the received ones, changed again.
    void receptionIsOneStepOfTheHistory() {
        Fixture f(records(2, 2));
        QVERIFY(f.form->startUp());
        f.pointComOneAtTheInstrument();
        TForm1& w = *f.form;
        Document& doc = w.document();
        test::openFile(w, ZARN_SOURCE_DIR "/tests/data/structfile/small.zrn");
        const std::vector<std::string> tree = test::describeTree(doc.tree());
        const std::string bytes = doc.fileBytes().bytes;
        const QString title = w.windowTitle();
        QVERIFY(doc.saved());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        test::choose(w, "ReceiveResults1");
        QCOMPARE(doc.results().resultCount(), 4);
        const std::string received = doc.fileBytes().bytes;
        QVERIFY(!doc.saved());
        QCOMPARE(w.undo().count(), 1);

        test::chooseFromMenu(w, "Edit1", "Undo1");
        QCOMPARE(test::describeTree(doc.tree()), tree);
        QCOMPARE(doc.fileBytes().bytes, bytes);
        QVERIFY(doc.saved());
        QVERIFY(!w.isWindowModified());
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(test::named<QTreeView>(w, "Tree")->model()->rowCount(),
                 int(doc.tree().childCount(NoNode)));

        test::chooseFromMenu(w, "Edit1", "Redo1");
        QCOMPARE(doc.fileBytes().bytes, received);
        QVERIFY(!doc.saved());
        QVERIFY(w.isWindowModified());
    }

    void receiveResultsFillsTreeViewAndCaption() {
        Fixture f(records(3, 4));
        QVERIFY(f.form->startUp());
        f.pointComOneAtTheInstrument();
        TForm1& w = *f.form;
        w.document().setCurrentFileName("/tmp/earlier.zrn");
        test::waitForTheJob((w).operations(),
                            [&] { test::named<QAction>(w, "ReceiveResults1")->trigger(); });

        QVERIFY2(f.ui.messages.empty(), f.ui.messages.empty() ? "" : f.ui.messages[0].text.c_str());
        QCOMPARE(w.document().tree().childCount(NoNode), 3);
        QCOMPARE(w.document().results().resultCount(), 12);
        QVERIFY(!test::named<QWidget>(w, "PanelStruct")->isHidden());
        QCOMPARE(w.document().tree().selected(), w.document().tree().firstNode());
        QCOMPARE(test::named<QTreeView>(w, "Tree")->currentIndex(),
                 w.treeModel()->indexOf(w.document().tree().firstNode()));
        // The first root is opened with all below it; the others stay closed.
        QVERIFY(test::named<QTreeView>(w, "Tree")->isExpanded(
            w.treeModel()->indexOf(w.document().tree().firstNode())));
        QVERIFY(!test::named<QTreeView>(w, "Tree")->isExpanded(
            w.treeModel()->indexOf(w.document().tree().child(NoNode, 1))));
        QCOMPARE(test::named<TStringGridAll>(w, "TabelaV")->rowCount(),
                 1 + 4); // heading and the first block's rows
        QVERIFY(w.windowTitle().endsWith(QString::fromStdString(w.document().defaultFileName()) +
                                         QStringLiteral("[*]")));
        QVERIFY(!w.document().saved());
        QVERIFY(!w.comm().isOpen());
        QVERIFY(!f.ui.progressVisible);
    }

    // One reception gives one file from both faces: the desktop's Receive Results and Save As,
    // and zarnctl receive, with one ZARN.INI (default names, heading, comments, switches).
    void receptionGivesTheSameFileFromBothFaces() {
        Fixture f(records(2, 3), 16,
                  "[SETUP]\r\nCOM=5\r\n[DEFNAMES]\r\nOBJECT=Site\r\n"
                  "[OPERATOR]\r\nOP1=Op one\r\nOP2=Street 5\r\nFOOTER=Foot\r\n"
                  "[SITE]\r\nsite1=Hall 3\r\n"
                  "[COMMENTS]\r\ncomm1=First comment\r\ncomm3=Third\r\nscomm1=Auto\r\n"
                  "checks=100\r\n");
        QVERIFY(f.form->startUp());
        f.pointComOneAtTheInstrument();
        test::waitForTheJob((*f.form).operations(),
                            [&] { test::named<QAction>(*f.form, "ReceiveResults1")->trigger(); });
        QVERIFY2(f.ui.messages.empty(), f.ui.messages.empty() ? "" : f.ui.messages[0].text.c_str());
        const std::string desktop = f.file("desktop.zrn");
        f.saveAs(desktop);

        const std::string cli = f.file("cli.zrn");
        QProcess zarnctl;
        zarnctl.start(QStringLiteral(ZARN_BIN_DIR "/zarnctl"),
                      {QStringLiteral("--program-dir"), QString::fromStdString(f.dir.path()),
                       QStringLiteral("receive"), QStringLiteral("--port"),
                       QString::fromStdString(f.instrument->slavePath()), QStringLiteral("-o"),
                       QString::fromStdString(cli)});
        QVERIFY(zarnctl.waitForFinished(60000));
        QCOMPARE(zarnctl.exitCode(), 0);

        QFile a(QString::fromStdString(desktop));
        QFile b(QString::fromStdString(cli));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QVERIFY(b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        QCOMPARE(b.readAll(), bytes);
        for (const char* part :
             {"Op one", "Street 5", "Foot", "Hall 3", "First comment", "Auto", "\r\n100\r\n"})
            QVERIFY2(bytes.contains(part), part);
    }

    // While records arrive on the worker thread, no command can reach into the document or the
    // port, the tree view still shows the document as it was, and closing the window cancels
    // the transfer and waits until it has ended.
    void commandsWaitForTheTransfer() {
        Fixture f(records(2, 20));
        QVERIFY(f.startShown());
        TForm1& w = *f.form;
        bool running = false;
        QStringList enabled;
        bool renaming = true;
        bool closed = true;
        bool portOpen = false;
        int treeRows = -1;
        f.ui.atCall = 10;
        f.ui.look = [&] {
            running = w.busy();
            for (QAction* a : test::menuEntries(w))
                if (!a->isSeparator() && a->isEnabled())
                    enabled << a->objectName();
            for (QAction* a : w.visibleToolButtons())
                if (a->isEnabled())
                    enabled << a->objectName();
            renaming = test::named<QTreeView>(w, "Tree")->isEnabled();
            test::clickCloseButton(w); // the title bar's close
            closed = !w.isVisible();
            portOpen = w.comm().isOpen();
            // The worker fills a tree of its own: the view shows the document's as it was.
            treeRows = w.treeModel()->rowCount();
        };
        test::waitForTheJob((w).operations(),
                            [&] { test::named<QAction>(w, "ReceiveResults1")->trigger(); });

        QVERIFY(f.ui.look == nullptr); // the look was taken mid-transfer
        QVERIFY(running);
        QCOMPARE(enabled, QStringList());
        QVERIFY(!renaming);
        QVERIFY(!closed);
        QVERIFY(portOpen);
        QCOMPARE(treeRows, 0);
        // The close cancelled the transfer: it stopped before the last record.
        QVERIFY2(f.ui.messages.empty(), f.ui.messages.empty() ? "" : f.ui.messages[0].text.c_str());
        QVERIFY(w.document().results().resultCount() < 40);
        QVERIFY(!w.busy());
        QVERIFY(test::named<QAction>(w, "ReceiveResults1")->isEnabled());
        QVERIFY(test::named<QTreeView>(w, "Tree")->isEnabled());
        QVERIFY(!test::named<QAction>(w, "New1")->isVisible());

        // The close asked for during the transfer happens now, with the usual question.
        f.ui.answers = {modal::No};
        QCoreApplication::sendPostedEvents();
        QVERIFY(!w.isVisible());
        QCOMPARE(f.ui.messages.size(), size_t(1));
    }

    // Closing the main window during a reception keeps what arrived with its whole tree, as
    // Cancel at the same record does: Yes to the question on closing saves the file that Save
    // As saves after the Cancel.
    void closingDuringAReceptionKeepsItsWholeTree() {
        const auto receive = [](bool byClosing, QByteArray& saved) {
            Fixture f(records(3, 10));
            QVERIFY(f.startShown());
            TForm1& w = *f.form;
            const std::string path = f.file("received.zrn");
            f.ui.atCall = 15;
            f.ui.look = [&] {
                if (byClosing)
                    test::clickCloseButton(w);
                else
                    f.ui.requestCancel();
            };
            if (byClosing) {
                f.ui.answers = {modal::Yes}; // "Save results?"
                f.ui.saveFileAnswers = {path};
            }
            test::choose(w, "ReceiveResults1");
            QVERIFY(f.ui.look == nullptr);
            if (byClosing) {
                QCoreApplication::sendPostedEvents();
                QVERIFY(!w.isVisible());
                QCOMPARE(f.ui.messages.size(), size_t(1));
            } else {
                const int received = w.document().results().resultCount();
                QVERIFY2(received > 3 && received < 30, qPrintable(QString::number(received)));
                // A root for each block that came, a place for each result.
                QCOMPARE(int(w.document().tree().allNodes().size()),
                         received + (received + 9) / 10);
                f.saveAs(path);
            }
            QFile file(QString::fromStdString(path));
            QVERIFY(file.open(QIODevice::ReadOnly));
            saved = file.readAll();
        };
        QByteArray cancelled;
        QByteArray closed;
        receive(false, cancelled);
        receive(true, closed);
        QVERIFY(!cancelled.isEmpty());
        QCOMPARE(closed, cancelled);
    }

    // While a reception runs, the protocol window keeps its page, read-only and without
    // commands, with what was typed in it; once the reception is given to the document, the
    // page is shown anew, with nothing lost.
    void protocolPageStaysShownWhileAReceptionRuns() {
        Fixture f(records(2, 20));
        QVERIFY(f.startShown());
        TForm1& w = *f.form;
        w.document().protocol().addObjectPage();
        w.document().protocol().addBlockPage();
        ProtocolWindow* p = test::openProtocolWindow(w);
        QVERIFY(p);
        QCOMPARE(p->currentPage(), 1);
        test::protocol::typeInto(test::protocol::edit(*p, 1), QStringLiteral("Hall 3"));
        const QString typed = test::protocol::edit(*p, 1)->text();
        QVERIFY(typed.endsWith(QStringLiteral("Hall 3")));
        const QPointer<QWidget> shown = test::protocol::pageForm(*p);
        const int steps = w.undo().count();
        struct {
            bool busy = false;
            bool samePage = false;
            bool readOnly = false;
            bool commands = true;
            int page = 0;
            QString text;
        } during;
        f.ui.atCall = 10;
        f.ui.look = [&] {
            during.busy = w.busy();
            during.samePage = shown && test::protocol::pageForm(*p) == shown.data();
            during.page = p->currentPage();
            if (auto* edit = test::protocol::pageForm(*p)->findChild<QLineEdit*>("Edit1")) {
                during.text = edit->text();
                during.readOnly = !edit->isEnabled();
            }
            during.commands = p->AddPage[0]->isEnabled() || p->FillFromResults1->isEnabled() ||
                              p->Findings1->isEnabled() || p->PrintProtocol1->isEnabled();
        };
        f.ui.answers = {modal::No}; // "Save results?"
        test::choose(w, "ReceiveResults1");
        QVERIFY(f.ui.look == nullptr); // looked at mid-transfer
        QVERIFY(during.busy);
        QVERIFY(during.samePage);
        QCOMPARE(during.page, 1);
        QCOMPARE(during.text, typed);
        QVERIFY(during.readOnly);
        QVERIFY(!during.commands);

        QCOMPARE(w.document().results().resultCount(), 40);
        QCOMPARE(w.undo().count(), steps + 1);
        QVERIFY(shown.isNull()); // shown anew
        QCOMPARE(p->currentPage(), 1);
        QCOMPARE(test::protocol::edit(*p, 1)->text(), typed);
        QVERIFY(test::protocol::edit(*p, 1)->isEnabled());
        QVERIFY(p->FillFromResults1->isEnabled());
    }

    // Closing the protocol window in the middle of a job waits for a job of its own and for no
    // other: during its fill it stays until the fill's pages are a step, then closes; during
    // the main window's reception it closes at once, and every record still comes.
    void closingTheProtocolWindowWaitsForItsOwnJob_data() {
        QTest::addColumn<bool>("itsFill");
        QTest::newRow("its fill") << true;
        QTest::newRow("a reception") << false;
    }
    void closingTheProtocolWindowWaitsForItsOwnJob() {
        QFETCH(bool, itsFill);
        Fixture f(records(2, 20));
        QVERIFY(f.startShown());
        TForm1& w = *f.form;
        test::fillSample(w.document());
        w.document().setSaved(true);
        ProtocolWindow* p = test::openProtocolWindow(w);
        QVERIFY(p);
        const int steps = w.undo().count();
        bool busy = false;
        bool closedAtOnce = false;
        const auto close = [&] {
            busy = w.busy();
            test::clickCloseButton(*p);
            closedAtOnce = !p->isVisible();
        };
        if (itsFill) {
            test::protocol::choose(*p, p->ProtocolMenu, p->FillFromResults1);
            close();
            test::waitForTheJobs(w.operations());
            QCoreApplication::sendPostedEvents();
        } else {
            f.ui.atCall = 10;
            f.ui.look = close;
            test::choose(w, "ReceiveResults1");
            QVERIFY(f.ui.look == nullptr);
        }
        QVERIFY(busy);
        QCOMPARE(closedAtOnce, !itsFill);
        QVERIFY(!p->isVisible());
        QVERIFY(w.isVisible());
        QVERIFY2(f.ui.messages.empty(), f.ui.messages.empty() ? "" : f.ui.messages[0].text.c_str());
        QCOMPARE(w.undo().count(), steps + 1); // the fill's pages, or the reception
        if (itsFill)
            QVERIFY(w.document().protocol().pageCount() > 0);
        else
            QCOMPARE(w.document().results().resultCount(), 40);
    }

    // The main window deleted outright (no close, no question) while records arrive, as the
    // end of main() would: the reception is cancelled and waited for before the session, the
    // port and the program go, and nothing it hands over afterwards reaches the user.
    void deletingTheWindowDuringAReceptionStopsItFirst() {
        Fixture f(records(2, 20));
        QVERIFY(f.startShown());
        QSignalSpy destroyed(f.form.get(), &QObject::destroyed);
        bool runningAtDelete = false;
        size_t shownAtDelete = 0;
        f.ui.atCall = 5;
        f.ui.look = [&] {
            // From the event loop, while the job goes on and hands over its next step.
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    runningAtDelete = f.form->busy();
                    shownAtDelete = f.ui.positions.size();
                    f.form.reset();
                },
                Qt::QueuedConnection);
        };
        test::named<QAction>(*f.form, "ReceiveResults1")->trigger();
        QVERIFY(destroyed.wait(60000));
        QVERIFY(runningAtDelete);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.ui.positions.size(), shownAtDelete);
        QVERIFY2(f.ui.messages.empty(), f.ui.messages.empty() ? "" : f.ui.messages[0].text.c_str());
    }

    // A file of another family hides the structure; received results of this product show
    // it again and are saved with this product's family, so that they read back whole.
    void receivedAfterAForeignFileAreSavedWhole() {
        Fixture f(records(2, 3));
        QVERIFY(f.form->startUp());
        f.pointComOneAtTheInstrument();
        TForm1& w = *f.form;
        test::waitForTheJob(w.operations(), [&] {
            w.openStartupFile(f.file("foreign.zrn", "*** INSTAL STRUCTURE v11\r\n4\r\n"));
        });
        QVERIFY(test::named<QWidget>(w, "PanelStruct")->isHidden());

        test::waitForTheJob((w).operations(),
                            [&] { test::named<QAction>(w, "ReceiveResults1")->trigger(); });
        QVERIFY(!test::named<QWidget>(w, "PanelStruct")->isHidden());
        QCOMPARE(w.document().results().resultCount(), 6);
        const std::string saved = f.file("received.zrn");
        f.saveAs(saved);
        QCOMPARE(Fixture::familyLine(saved), QByteArray("16\r\n"));

        test::waitForTheJob(w.operations(),
                            [&] { w.openStartupFile(f.file("hello.zrn", "hello\r\n")); });
        QVERIFY2(!test::named<QWidget>(w, "PanelStruct")->isHidden(),
                 "no structure file: the family stays");
        test::waitForTheJob(w.operations(), [&] { w.openStartupFile(saved); });
        QVERIFY(!test::named<QWidget>(w, "PanelStruct")->isHidden());
        QCOMPARE(w.document().results().resultCount(), 6);
        QCOMPARE(w.document().tree().childCount(NoNode), 2);
        QCOMPARE(w.document().tree().childCount(w.document().tree().firstNode()), 3);
    }

    // Instrument › Receive into This Inspection…, chosen with the mouse, after last year's file
    // was opened: its protocol page and the names of its places stay by their numbers (two
    // boards of one name; by position, the sauna would be named as the gone circuit before
    // it), a new place is named as on any reception, and the document is unsaved and asks
    // where to be saved, proposing last year's name, which stays as it was.
    void receiveIntoThisInspectionKeepsTheInspection() {
        Fixture f(records(2, 2));
        QVERIFY(f.form->startUp());
        f.pointComOneAtTheInstrument();
        TForm1& w = *f.form;
        Document& doc = w.document();
        test::waitForTheJob((w).operations(),
                            [&] { test::named<QAction>(w, "ReceiveResults1")->trigger(); });
        const NodeHandle board1 = doc.tree().child(NoNode, 0);
        const NodeHandle board2 = doc.tree().child(NoNode, 1);
        doc.renameNode(board1, "Board");
        doc.renameNode(board2, "Board");
        doc.renameNode(doc.tree().child(board2, 1), "Sauna");
        doc.protocol().addObjectPage();
        doc.protocol().objectPage(1)->setEdit(2, "Main street 5");
        doc.protocol().objectPage(1)->setEdit(TObjPage::TestDateEdit, "01.03.2025");
        doc.protocol().objectPage(1)->setEdit(TObjPage::NextTestEdit, "01.03.2026");
        const std::string last = f.file("last.zrn");
        f.saveAs(last);
        test::waitForTheJob(w.operations(), [&] { w.openStartupFile(last); });
        const auto bytesOf = [](const std::string& path) {
            QFile file(QString::fromStdString(path));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray lastBytes = bytesOf(last);

        f.instrument = std::make_unique<SimulatorLink>(InstrumentSimulator(
            {identificationPayload(16, {"name", "code", "line 3", "SN 12", "firm", "user"}),
             {recordPayload(1, 1, 3, {{'R', 4, 3, "> 999"}}),
              recordPayload(2, 2, 3, {{'R', 4, 3, "0.2"}}),
              recordPayload(3, 1, 3, {{'R', 4, 3, "> 999"}})}}));
        f.pointComOneAtTheInstrument();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        test::waitForTheJob(w.operations(),
                            [&] { test::chooseFromMenu(w, "Instrument1", "ReceiveInto1"); });
        QTRY_COMPARE(doc.results().resultCount(), 3);
        QVERIFY2(f.ui.messages.empty(), f.ui.messages.empty() ? "" : f.ui.messages[0].text.c_str());
        QCOMPARE(test::describeTree(doc.tree()),
                 (std::vector<std::string>{"Board|1|1|", "  001|13|1|", "Board|1|2|",
                                           "  Sauna|13|2|", "003|1|3|", "  001|13|1|"}));
        QCOMPARE(doc.protocol().pageCount(), 1);
        QCOMPARE(doc.protocol().objectPage(1)->edit(2), std::string("Main street 5"));
        // Dated by this reception, with last year's interval; Undo takes the dates back with
        // the results, as one step.
        const CalendarDate today = readCalendarDate(todayDate()).value();
        QCOMPARE(doc.protocol().objectPage(1)->edit(TObjPage::TestDateEdit),
                 dateWrittenAs("01.03.2025", today));
        QCOMPARE(doc.protocol().objectPage(1)->edit(TObjPage::NextTestEdit),
                 dateWrittenAs("01.03.2026", addMonths(today, 12)));
        QCOMPARE(w.undo().count(), 1);
        test::chooseFromMenu(w, "Edit1", "Undo1");
        QCOMPARE(doc.protocol().objectPage(1)->edit(TObjPage::TestDateEdit),
                 std::string("01.03.2025"));
        QCOMPARE(doc.protocol().objectPage(1)->edit(TObjPage::NextTestEdit),
                 std::string("01.03.2026"));
        test::chooseFromMenu(w, "Edit1", "Redo1");
        QCOMPARE(doc.protocol().objectPage(1)->edit(TObjPage::TestDateEdit),
                 dateWrittenAs("01.03.2025", today));
        QVERIFY(!doc.saved());
        QVERIFY(w.isWindowModified());
        QVERIFY(w.windowTitle().contains(QStringLiteral("last.zrn")));
        QCOMPARE(test::named<QTreeView>(w, "Tree")->model()->rowCount(), 3);
        QCOMPARE(bytesOf(last), lastBytes);

        f.ui.saveFileAnswers.push_back(std::nullopt);
        test::waitForTheJob((w).operations(), [&] { test::named<QAction>(w, "Save1")->trigger(); });
        QCOMPARE(f.ui.saveFileRequests.size(), size_t(2));
        QCOMPARE(f.ui.saveFileRequests.back().proposedName, last);
        QCOMPARE(bytesOf(last), lastBytes);
    }

    // The re-inspection story through the desktop's menus, and the same steps through
    // zarnctl: last year's file (received, filled, fuse data and an R LOW typed in the window);
    // Instrument › Receive into This Inspection… empties every measured value of last year,
    // filled and typed alike, and keeps the typed fuse data; Protocol › Fill from Results
    // fills this year's values, and a circuit without an insulation test stays empty; an R LOW
    // typed this year is drawn as typed and stays through two more fills. The saved file is
    // the bytes zarnctl makes of the same steps.
    void reinspectionStartsEmptyFromBothFaces() {
        const auto insulation = [](uint16_t b, uint16_t e, const char* megaohm) {
            return recordPayload(b, e, 3, {{'R', 4, 3, megaohm}});
        };
        const auto loop = [](uint16_t b, uint16_t e, const char* ohm) {
            return recordPayload(b, e, 5, {{'R', 6, 1, ohm}});
        };
        Fixture f({insulation(1, 1, "> 999"), loop(1, 1, "0.45"), insulation(1, 2, "250"),
                   loop(1, 2, "0.60")});
        QVERIFY(f.startShown());
        TForm1& w = *f.form;
        Document& doc = w.document();
        test::choose(w, "ReceiveResults1");
        QCOMPARE(doc.results().resultCount(), 4);
        ProtocolWindow* p = test::openProtocolWindow(w);
        QVERIFY(p);
        const auto fill = [p] {
            QSignalSpy filled(p, &ProtocolWindow::filled);
            test::protocol::choose(*p, p->ProtocolMenu, p->FillFromResults1);
            QVERIFY(filled.count() == 1 || filled.wait(10000));
        };
        fill();
        const TProtocol& protocol = doc.protocol();
        int page = 0;
        for (int n = 1; n <= protocol.pageCount() && !page; ++n)
            if (protocol.entry(n).kind == PageKind::BlockMeasurement)
                page = n;
        QVERIFY(page);
        const auto schedule = [&]() -> const TStringGridAll2& {
            return protocol.measurementPage(protocol.entry(page))->table(0);
        };
        const auto typeCells = [&](const std::vector<std::tuple<int, int, const char*>>& cells) {
            p->showPage(page);
            QApplication::setActiveWindow(p);
            QTRY_COMPARE(QApplication::activeWindow(), p);
            for (const auto& [row, column, text] : cells)
                test::protocol::typeIntoCell(test::protocol::table(*p, 1), row, column,
                                             QString::fromLatin1(text));
        };
        typeCells({{0, schedule::FuseType, "C"},
                   {0, schedule::RatedCurrent, "16"},
                   {1, schedule::RLow, "0.31"}});
        QCOMPARE(schedule().cell(schedule::Riso, 3), std::string("250"));
        const std::string last = f.file("last.zrn");
        f.saveAs(last);

        // This year the second circuit had no insulation test.
        const std::vector<std::string> thisYear = {insulation(1, 1, "> 999"), loop(1, 1, "0.47"),
                                                   loop(1, 2, "0.62")};
        const auto instrument = [&] {
            return std::make_unique<SimulatorLink>(InstrumentSimulator(
                {identificationPayload(16, {"name", "code", "line 3", "SN 12", "firm", "user"}),
                 thisYear}));
        };
        f.instrument = instrument();
        f.pointComOneAtTheInstrument();
        test::waitForTheJob(w.operations(),
                            [&] { test::chooseFromMenu(w, "Instrument1", "ReceiveInto1"); });
        QTRY_COMPARE(doc.results().resultCount(), 3);
        for (int column : {schedule::Riso, schedule::RLow, schedule::Zloop, schedule::Ipsc})
            for (int row : {2, 3})
                QVERIFY2(
                    schedule().cell(column, row).empty(),
                    qPrintable(QStringLiteral("%1, %2: %3")
                                   .arg(column)
                                   .arg(row)
                                   .arg(QString::fromStdString(schedule().cell(column, row)))));
        QCOMPARE(schedule().cell(schedule::FuseType, 2), std::string("C"));
        QCOMPARE(schedule().cell(schedule::RatedCurrent, 2), std::string("16"));
        // Undo takes the reception back with last year's values, Redo empties them again.
        test::chooseFromMenu(w, "Edit1", "Undo1");
        QCOMPARE(schedule().cell(schedule::Riso, 3), std::string("250"));
        QCOMPARE(schedule().cell(schedule::RLow, 3), std::string("0.31"));
        test::chooseFromMenu(w, "Edit1", "Redo1");
        QCOMPARE(schedule().cell(schedule::Riso, 3), std::string());
        QCOMPARE(schedule().cell(schedule::RLow, 3), std::string());

        fill();
        QCOMPARE(schedule().cell(schedule::Riso, 2), std::string("> 999"));
        QCOMPARE(schedule().cell(schedule::Zloop, 3), std::string("0.62"));
        QCOMPARE(schedule().cell(schedule::Riso, 3), std::string());
        typeCells({{1, schedule::RLow, "0.29"}});
        const QAbstractItemModel* model = test::protocol::table(*p, 1)->model();
        const QModelIndex typed = model->index(1, schedule::RLow);
        QVERIFY2(typed.data(Qt::ToolTipRole).toString().contains(QStringLiteral("Entered by hand")),
                 qPrintable(typed.data(Qt::ToolTipRole).toString()));
        QVERIFY(typed.data(Qt::ForegroundRole).isValid());
        QVERIFY(!model->index(1, schedule::Zloop).data(Qt::ForegroundRole).isValid());
        QVERIFY(!model->index(0, schedule::FuseType).data(Qt::ForegroundRole).isValid());
        fill();
        fill();
        QCOMPARE(schedule().cell(schedule::RLow, 3), std::string("0.29"));
        const std::string desktop = f.file("desktop.zrn");
        f.saveAs(desktop);

        f.instrument = instrument();
        const auto zarnctl = [&](const QStringList& args) {
            return test::zarnctlIn(f.dir, args).first == 0;
        };
        const auto path = [&](const char* name) { return QString::fromStdString(f.file(name)); };
        QVERIFY(
            zarnctl({QStringLiteral("receive"), QStringLiteral("--port"),
                     QString::fromStdString(f.instrument->slavePath()), QStringLiteral("--into"),
                     QString::fromStdString(last), QStringLiteral("-o"), path("cli.zrn")}));
        QVERIFY(zarnctl({QStringLiteral("protocol"), QStringLiteral("fill"), path("cli.zrn"),
                         QStringLiteral("-o"), path("cli-filled.zrn")}));
        QVERIFY(
            zarnctl({QStringLiteral("protocol"), QStringLiteral("set"), path("cli-filled.zrn"),
                     QStringLiteral("-o"), path("cli-typed.zrn"), QStringLiteral("--page"),
                     QString::number(page), QStringLiteral("--field"), QStringLiteral("cell:1,3,6"),
                     QStringLiteral("--value"), QStringLiteral("0.29")}));
        QVERIFY(zarnctl({QStringLiteral("protocol"), QStringLiteral("fill"), path("cli-typed.zrn"),
                         QStringLiteral("-o"), path("cli-final.zrn")}));
        const auto bytesOf = [](const QString& name) {
            QFile file(name);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray saved = bytesOf(QString::fromStdString(desktop));
        QVERIFY(saved.contains("\r\n0.29\r\n"));
        // Line by line, so that a difference names its line.
        QCOMPARE(bytesOf(path("cli-final.zrn")).split('\n'), saved.split('\n'));
    }

    // Pages and rows keep their owners through the desktop's menus, and zarnctl makes the same
    // bytes of the same steps: two boards of one name, their block pages typed (report number,
    // remarks, a ticked box) and a circuit of another tester typed in as row "9"; board 3's block
    // page moved up in the directory before board 2's and board 3 renamed with F2; this year's
    // reception into the file brings an element 9, and the fill gives it a row of its own.
    void pagesAndRowsKeepTheirOwnersFromBothFaces() {
        const auto insulation = [](uint16_t b, uint16_t e, const char* megaohm) {
            return recordPayload(b, e, 3, {{'R', 4, 3, megaohm}});
        };
        const auto loop = [](uint16_t b, uint16_t e, const char* ohm) {
            return recordPayload(b, e, 5, {{'R', 6, 1, ohm}});
        };
        Fixture f({insulation(2, 1, "> 999"), loop(2, 1, "0.45"), insulation(3, 1, "> 999"),
                   loop(3, 1, "0.50")});
        QVERIFY(f.startShown());
        TForm1& w = *f.form;
        Document& doc = w.document();
        test::choose(w, "ReceiveResults1");
        QCOMPARE(doc.results().resultCount(), 4);
        doc.renameNode(doc.tree().child(NoNode, 0), "DB");
        doc.renameNode(doc.tree().child(NoNode, 1), "DB");
        ProtocolWindow* p = test::openProtocolWindow(w);
        QVERIFY(p);
        const auto fill = [p] {
            QSignalSpy filled(p, &ProtocolWindow::filled);
            test::protocol::choose(*p, p->ProtocolMenu, p->FillFromResults1);
            QVERIFY(filled.count() == 1 || filled.wait(10000));
        };
        fill();
        const TProtocol& protocol = doc.protocol();
        // Pages: 1 object, 2 and 3 board 2's block and schedule, 4 and 5 board 3's.
        QCOMPARE(protocol.pageCount(), 5);
        const auto show = [p](int page) {
            p->showPage(page);
            QApplication::setActiveWindow(p);
            QTRY_COMPARE(QApplication::activeWindow(), p);
        };
        for (const auto& [page, number, remarks] :
             {std::tuple{2, "R-2", "remarks 2"}, std::tuple{4, "R-3", "remarks 3"}}) {
            show(page);
            test::protocol::typeInto(test::protocol::edit(*p, 2), QString::fromLatin1(number));
            test::protocol::typeInto(test::protocol::edit(*p, 6), QString::fromLatin1(remarks));
            if (page == 2)
                test::protocol::clickBox(test::protocol::box(*p, 7));
        }
        show(3);
        QTableView* schedule = test::protocol::table(*p, 1);
        test::protocol::typeIntoCell(schedule, 1, schedule::No, QStringLiteral("9"));
        test::protocol::typeIntoCell(schedule, 1, schedule::Circuit, QStringLiteral("Pump"));
        QCOMPARE(protocol.blockPage(1)->edit(6), std::string("remarks 2"));
        QVERIFY(protocol.blockPage(1)->check(7));
        const std::string typed = f.file("typed.zrn");
        f.saveAs(typed);

        show(4);
        test::protocol::choose(*p, p->ProtocolMenu, p->MoveUp1);
        test::protocol::choose(*p, p->ProtocolMenu, p->MoveUp1);
        QCOMPARE(p->currentPage(), 2);
        test::renameInTree(w, doc.tree().child(NoNode, 1), QStringLiteral("Sauna board"));
        QTRY_COMPARE(doc.tree().text(doc.tree().child(NoNode, 1)), std::string("Sauna board"));
        const std::string moved = f.file("moved.zrn");
        f.saveAs(moved);

        const std::vector<std::string> thisYear = {insulation(2, 1, "> 999"), loop(2, 1, "0.47"),
                                                   insulation(2, 9, "120"),
                                                   insulation(3, 1, "> 999"), loop(3, 1, "0.52")};
        const auto instrument = [&] {
            return std::make_unique<SimulatorLink>(InstrumentSimulator(
                {identificationPayload(16, {"name", "code", "line 3", "SN 12", "firm", "user"}),
                 thisYear}));
        };
        f.instrument = instrument();
        f.pointComOneAtTheInstrument();
        test::waitForTheJob(w.operations(),
                            [&] { test::chooseFromMenu(w, "Instrument1", "ReceiveInto1"); });
        QTRY_COMPARE(doc.results().resultCount(), 5);
        fill();
        const auto form = [&](int entry) { return protocol.formPage(protocol.entry(entry)); };
        QCOMPARE(form(2)->blockName, std::string("Sauna board"));
        QCOMPARE(form(2)->edit(2), std::string("R-3"));
        QCOMPARE(form(2)->edit(6), std::string("remarks 3"));
        QVERIFY(!form(2)->check(7));
        QCOMPARE(form(3)->blockName, std::string("DB"));
        QCOMPARE(form(3)->edit(2), std::string("R-2"));
        QCOMPARE(form(3)->edit(6), std::string("remarks 2"));
        QVERIFY(form(3)->check(7));
        const TStringGridAll2& board2 = protocol.measurementPage(protocol.entry(4))->table(0);
        QCOMPARE(board2.cell(schedule::Circuit, 3), std::string("Pump"));
        QCOMPARE(board2.cell(schedule::No, 4), std::string("9"));
        QCOMPARE(board2.cell(schedule::Circuit, 4), std::string("009"));
        QCOMPARE(board2.cell(schedule::Riso, 4), std::string("120"));
        const std::string desktop = f.file("desktop.zrn");
        f.saveAs(desktop);

        // zarnctl, from the typed file: the page moved and renumbered as a move does, the board
        // renamed, the reception and the fill.
        const auto bytesOf = [](const std::string& name) {
            QFile file(QString::fromStdString(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QByteArray bytes = bytesOf(typed);
        const QByteArray marker = "*** PROTOCOL DATA\r\n";
        QList<QByteArray> parts;
        for (qsizetype at = 0, next; at < bytes.size(); at = next) {
            next = bytes.indexOf(marker, at + 1);
            if (next < 0)
                next = bytes.size();
            parts << bytes.mid(at, next - at);
        }
        QCOMPARE(parts.size(), 6);
        QVERIFY(parts[2].startsWith(marker + "2\r\n1\r\n"));
        QVERIFY(parts[4].startsWith(marker + "2\r\n2\r\n"));
        QByteArray board3 = parts[4], board2Page = parts[2];
        board3.replace(marker.size(), 6, "2\r\n1\r\n");
        board2Page.replace(marker.size(), 6, "2\r\n2\r\n");
        bytes = parts[0] + parts[1] + board3 + board2Page + parts[3] + parts[5];
        QCOMPARE(bytes.count("\r\nDB\t1\t3\t\r\n"), 1);
        bytes.replace("\r\nDB\t1\t3\t\r\n", "\r\nSauna board\t1\t3\t\r\n");
        const std::string cliMoved = f.file("cli-moved.zrn", bytes);
        f.instrument = instrument();
        const auto zarnctl = [&](const QStringList& args) {
            return test::zarnctlIn(f.dir, args).first == 0;
        };
        const auto path = [&](const char* name) { return QString::fromStdString(f.file(name)); };
        QVERIFY(
            zarnctl({QStringLiteral("receive"), QStringLiteral("--port"),
                     QString::fromStdString(f.instrument->slavePath()), QStringLiteral("--into"),
                     QString::fromStdString(cliMoved), QStringLiteral("-o"), path("cli-now.zrn")}));
        QVERIFY(zarnctl({QStringLiteral("protocol"), QStringLiteral("fill"), path("cli-now.zrn"),
                         QStringLiteral("-o"), path("cli-final.zrn")}));
        QCOMPARE(bytesOf(f.file("cli-final.zrn")).split('\n'), bytesOf(desktop).split('\n'));
    }

    // What is still being typed when a command starts a job (a cell's editor open, a field of
    // the form, a name in the tree) is a step of its own before the command asks or copies
    // anything: the question before data is lost comes (the edit changed a saved document), the
    // job's copy holds it, and it stays after the reception's step, or when the question cancels
    // the command before its job or the job at its start.
    void anEditBeingTypedIsAStepBeforeTheCommand_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer"); // to "Save results?"
        QTest::newRow("cell, receive into") << "cell"
                                            << "ReceiveInto1" << int(modal::No);
        QTest::newRow("field, receive into") << "field"
                                             << "ReceiveInto1" << int(modal::No);
        QTest::newRow("cell, open cancelled") << "cell"
                                              << "Open1" << int(modal::Cancel);
        QTest::newRow("cell, reception cancelled") << "cell"
                                                   << "ReceiveResults1" << int(modal::Cancel);
        QTest::newRow("field, reception cancelled") << "field"
                                                    << "ReceiveResults1" << int(modal::Cancel);
        QTest::newRow("tree, open cancelled") << "tree"
                                              << "Open1" << int(modal::Cancel);
    }
    void anEditBeingTypedIsAStepBeforeTheCommand() {
        QFETCH(QString, where);
        QFETCH(QString, command);
        const bool inCell = where == QLatin1String("cell");
        const bool inTree = where == QLatin1String("tree");
        QFETCH(int, answer);
        Fixture f(records(1, 2));
        QVERIFY(f.startShown());
        TForm1& w = *f.form;
        Document& doc = w.document();
        test::choose(w, "ReceiveResults1");
        QCOMPARE(doc.results().resultCount(), 2);
        doc.protocol().addObjectPage();
        doc.protocol().objectPage(1)->setEdit(2, "Main street");
        doc.protocol().objectPage(1)->setEdit(TObjPage::TestDateEdit, "01.03.2025");
        doc.protocol().addBlockMeasurementPage();
        f.saveAs(f.file("last.zrn"));
        QVERIFY(doc.saved());
        const int steps = w.undo().count(); // the first reception's

        ProtocolWindow* p = test::openProtocolWindow(w);
        QVERIFY(p);
        const TProtocol& protocol = doc.protocol();
        const NodeHandle circuit = doc.tree().child(doc.tree().child(NoNode, 0), 0);
        const auto typedValue = [&]() -> std::string {
            if (inTree)
                return doc.tree().text(circuit);
            return inCell ? std::as_const(*protocol.blockMeasurementPage(1)).table(0).cell(2, 2)
                          : protocol.objectPage(1)->edit(2);
        };
        const std::string before = typedValue();
        QWidget* editor = nullptr;
        if (inCell) {
            p->showPage(2);
            QTableView* view = test::protocol::table(*p, 1);
            const QModelIndex cell = view->model()->index(0, 2);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(cell).center());
            QTest::keyClick(view, 'C'); // the first key opens the editor
            editor = QApplication::focusWidget();
            QVERIFY(editor && editor != view);
            QTest::keyClicks(editor, QStringLiteral("16"));
            QCOMPARE(typedValue(), before); // still in the editor
        } else if (inTree) {
            QApplication::setActiveWindow(&w);
            QTRY_COMPARE(QApplication::activeWindow(), &w);
            auto* tree = test::named<QTreeView>(w, "Tree");
            tree->setFocus();
            tree->setCurrentIndex(w.treeModel()->indexOf(circuit));
            QTest::keyClick(tree, Qt::Key_F2);
            editor = QApplication::focusWidget();
            QVERIFY(editor && editor != tree);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QStringLiteral("Sauna"));
            QCOMPARE(typedValue(), before);
        } else {
            p->showPage(1);
            editor = test::protocol::edit(*p, 2);
            QTest::mouseClick(editor, Qt::LeftButton);
            QTest::keyClick(editor, Qt::Key_End);
            QTest::keyClicks(editor, QStringLiteral(" 5"));
        }
        QCOMPARE(QApplication::focusWidget(), editor);
        const std::string typed = inCell   ? std::string("C16")
                                  : inTree ? std::string("Sauna")
                                           : std::string("Main street 5");

        f.instrument = std::make_unique<SimulatorLink>(InstrumentSimulator(
            {identificationPayload(16, {"name", "code", "line 3", "SN 12", "firm", "user"}),
             {recordPayload(1, 1, 3, {{'R', 4, 3, "> 999"}})}}));
        f.pointComOneAtTheInstrument();
        f.ui.answers.push_back(static_cast<ModalResult>(answer));
        f.ui.openFileAnswers.push_back(std::nullopt);
        test::choose(w, qPrintable(command));

        QCOMPARE(f.ui.messages.size(), size_t(1)); // the question: the edit changed the document
        QCOMPARE(typedValue(), typed);
        const bool received = static_cast<ModalResult>(answer) != modal::Cancel;
        QCOMPARE(doc.results().resultCount(), received ? 1 : 2);
        QCOMPARE(w.undo().count(), steps + (received ? 2 : 1));
        // The page shows it, editable again.
        QVERIFY(p->centralWidget()->isEnabled());
        if (inCell)
            QCOMPARE(test::protocol::table(*p, 1)->model()->index(0, 2).data().toString(),
                     QStringLiteral("C16"));
        else if (!inTree)
            QCOMPARE(test::protocol::edit(*p, 2)->text(), QString::fromStdString(typed));
        if (received) {
            // Undone, the reception leaves the edit; then the edit goes, as one step.
            w.undo().undo();
            QCOMPARE(doc.results().resultCount(), 2);
            QCOMPARE(protocol.objectPage(1)->edit(TObjPage::TestDateEdit),
                     std::string("01.03.2025"));
            QCOMPARE(typedValue(), typed);
        }
        w.undo().undo();
        QCOMPARE(typedValue(), before);
        QCOMPARE(w.undo().index(), steps);
    }

    // A reception into this inspection names in the main window's status line what it made
    // of each object page's dates, what stayed too, in the language in use; its undo takes the
    // line away, its redo brings it back, and another document ends it.
    void receptionIntoNamesTheDatesItFollowed() {
        Fixture f(records(1, 1));
        QVERIFY(f.startShown());
        TForm1& w = *f.form;
        Document& doc = w.document();
        test::choose(w, "ReceiveResults1");
        auto* status = test::named<QLabel>(w, "ReceptionDates");
        QVERIFY(!w.statusBar()->isVisible()); // a plain reception moves no date
        doc.protocol().addObjectPage();
        doc.protocol().objectPage(1)->setEdit(TObjPage::TestDateEdit, "01.03.2025");
        doc.protocol().objectPage(1)->setEdit(TObjPage::NextTestEdit, "01.03.2026");
        doc.protocol().addBlockPage();
        doc.protocol().addObjectPage();
        doc.protocol().objectPage(2)->setEdit(TObjPage::TestDateEdit, "last spring");
        doc.protocol().objectPage(2)->setEdit(TObjPage::NextTestEdit, "01.03.2026");
        f.ui.answers.push_back(modal::No); // unsaved: go on without saving
        test::waitForTheJob(w.operations(),
                            [&] { test::chooseFromMenu(w, "Instrument1", "ReceiveInto1"); });
        QCOMPARE(doc.results().resultCount(), 1);

        const CalendarDate today = readCalendarDate(todayDate()).value();
        const QString tested = QString::fromStdString(dateWrittenAs("01.03.2025", today));
        const QString due =
            QString::fromStdString(dateWrittenAs("01.03.2026", addMonths(today, 12)));
        const QString english =
            QStringLiteral("page 1: test date 01.03.2025 -> %1, next test 01.03.2026 -> %2; "
                           "page 3: test date \"last spring\" is no date, left as it was, next "
                           "test 01.03.2026 left as it was (no test date gives the interval)")
                .arg(tested, due);
        QVERIFY(w.statusBar()->isVisible());
        QCOMPARE(status->text(), english);

        test::chooseFromMenu(w, "Edit1", "Undo1");
        QVERIFY(!w.statusBar()->isVisible());
        QVERIFY(status->text().isEmpty());
        test::chooseFromMenu(w, "Edit1", "Redo1");
        QVERIFY(w.statusBar()->isVisible());
        QCOMPARE(status->text(), english);

        test::selectLanguage(w, 2);
        QCOMPARE(status->text(),
                 QStringLiteral("Seite 1: Prüfdatum 01.03.2025 -> %1, nächste Prüfung 01.03.2026 "
                                "-> %2; Seite 3: Prüfdatum „last spring“ ist kein Datum, "
                                "unverändert, nächste Prüfung 01.03.2026 unverändert (kein "
                                "Prüfdatum gibt den Abstand)")
                     .arg(tested, due));
        test::selectLanguage(w, 1);
        QVERIFY2(status->text().startsWith(
                     QStringLiteral("stran 1: datum preizkusa 01.03.2025 -> %1, ponovni preizkus")
                         .arg(tested)),
                 qPrintable(status->text()));
        QVERIFY2(
            status->text().contains(QStringLiteral("»last spring« ni datum, ostal nespremenjen")),
            qPrintable(status->text()));
        test::selectLanguage(w, 0);
        QCOMPARE(status->text(), english);

        f.ui.answers.push_back(modal::No);
        test::openFile(w, ZARN_SOURCE_DIR "/tests/data/structfile/small.zrn");
        QVERIFY(!w.statusBar()->isVisible());
    }

    // The re-inspection story in the desktop: last year's file with its protocol filled; this
    // year's reception into it brings a new failure (the sauna's insulation resistance fell
    // from > 999 to 0.2 MΩ). The reception empties last year's value, Fill from Results writes
    // this year's with nothing of last year's to replace, and the checks find it on the sauna's
    // own row, not on the row of the other board of the same name.
    void reinspectionShowsTheNewFailure() {
        Fixture f(records(2, 2));
        QVERIFY(f.form->startUp());
        f.pointComOneAtTheInstrument();
        TForm1& w = *f.form;
        Document& doc = w.document();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        test::waitForTheJob((w).operations(),
                            [&] { test::named<QAction>(w, "ReceiveResults1")->trigger(); });
        QCOMPARE(doc.results().resultCount(), 4);
        const NodeHandle board2 = doc.tree().child(NoNode, 1);
        doc.renameNode(doc.tree().child(NoNode, 0), "Board");
        doc.renameNode(board2, "Board");
        doc.renameNode(doc.tree().child(board2, 1), "Sauna");
        ProtocolWindow* p = test::openProtocolWindow(w);
        QVERIFY(p);
        const auto fill = [&] {
            QSignalSpy filled(p, &ProtocolWindow::filled);
            test::protocol::choose(*p, p->ProtocolMenu, p->FillFromResults1);
            QVERIFY(filled.count() == 1 || filled.wait(10000));
        };
        fill();
        // Where the sauna's insulation resistance stands in the schedules.
        const auto saunaRiso = [&doc] {
            std::vector<std::string> found;
            const TProtocol& protocol = doc.protocol();
            for (int n = 1; n <= protocol.pageCount(); ++n) {
                if (protocol.entry(n).kind != PageKind::BlockMeasurement)
                    continue;
                const TStringGridAll2& t = protocol.measurementPage(protocol.entry(n))->table(0);
                for (int row = 2; row < t.rowCount(); ++row)
                    if (t.cell(schedule::Circuit, row) == "Sauna")
                        found.push_back(t.cell(schedule::Riso, row));
            }
            return found;
        };
        QCOMPARE(saunaRiso(), (std::vector<std::string>{"> 999"}));
        const std::string last = f.file("last.zrn");
        f.saveAs(last);
        QVERIFY(doc.saved());

        f.instrument = std::make_unique<SimulatorLink>(InstrumentSimulator(
            {identificationPayload(16, {"name", "code", "line 3", "SN 12", "firm", "user"}),
             {recordPayload(1, 1, 3, {{'R', 4, 3, "> 999"}}),
              recordPayload(1, 2, 3, {{'R', 4, 3, "> 999"}}),
              recordPayload(2, 1, 3, {{'R', 4, 3, "> 999"}}),
              recordPayload(2, 2, 3, {{'R', 4, 3, "0.2"}})}}));
        f.pointComOneAtTheInstrument();
        test::waitForTheJob(w.operations(),
                            [&] { test::chooseFromMenu(w, "Instrument1", "ReceiveInto1"); });
        QTRY_COMPARE(doc.results().resultCount(), 4);
        QVERIFY2(f.ui.messages.empty(), f.ui.messages.empty() ? "" : f.ui.messages[0].text.c_str());
        QCOMPARE(saunaRiso(), (std::vector<std::string>{""})); // last year's value is gone

        fill();
        QCOMPARE(saunaRiso(), (std::vector<std::string>{"0.2"}));
        QVERIFY2(f.ui.messages.empty(), f.ui.messages.empty() ? "" : f.ui.messages[0].text.c_str());
        bool flagged = false;
        for (const Finding& finding : p->findings()) {
            const TPages& e = doc.protocol().entry(finding.page);
            if (e.kind == PageKind::BlockMeasurement && finding.table == 0 &&
                finding.column == schedule::Riso &&
                doc.protocol().measurementPage(e)->table(0).cell(schedule::Circuit, finding.row) ==
                    "Sauna")
                flagged = finding.marker == "!";
        }
        QVERIFY(flagged);
    }

    void typeCodeOneHundredAndFourIsSavedAsFamilyFour() {
        Fixture f(records(1, 2), 104);
        QVERIFY(f.form->startUp());
        f.pointComOneAtTheInstrument();
        TForm1& w = *f.form;
        test::openFile(w, ZARN_SOURCE_DIR "/tests/data/structfile/small.zrn"); // a structure
        test::waitForTheJob((w).operations(),
                            [&] { test::named<QAction>(w, "ReceiveResults1")->trigger(); });
        QVERIFY2(f.ui.messages.empty(), f.ui.messages.empty() ? "" : f.ui.messages[0].text.c_str());
        QCOMPARE(w.document().results().resultCount(), 0);
        const std::string saved = f.file("family4.zrn");
        f.saveAs(saved);
        QCOMPARE(Fixture::familyLine(saved), QByteArray("4\r\n"));
        test::waitForTheJob(w.operations(), [&] { w.openStartupFile(saved); });
        QVERIFY(test::named<QWidget>(w, "PanelStruct")->isHidden());
    }

    void portThatDoesNotOpenSaysCommError() {
        Fixture f(records(1, 1));
        QVERIFY(f.form->startUp());
        f.form->session().setPortChoice({15, 3}); // COM16: no device on a test machine
        test::waitForTheJob((*f.form).operations(),
                            [&] { test::named<QAction>(*f.form, "ReceiveResults1")->trigger(); });
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QVERIFY(f.ui.messages[0].text.rfind("11: COMM ERROR", 0) == 0);
        QCOMPARE(f.form->document().results().resultCount(), 0);
    }

    // The box under the label holds the firm's name, in every language.
    void firmDataLabel_data() {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("english") << QByteArray("1") << QStringLiteral("Firm Data:");
        QTest::newRow("slovene") << QByteArray("2") << QStringLiteral("Podatki podjetja:");
        QTest::newRow("german") << QByteArray("3") << QStringLiteral("Firmendaten:");
    }
    void firmDataLabel() {
        QFETCH(QByteArray, language);
        QFETCH(QString, label);
        Fixture f({});
        f.dir.writeSettings("[SETUP]\r\nLanguage=" + language + "\r\n");
        QVERIFY(f.form->startUp());
        TInstrumentData& d = *test::named<TInstrumentData>(*f.form, "TInstrumentData");
        QCOMPARE(d.LabFirm->text(), label);
    }

    void instrumentDataShowsRowZeroThenWhatTheInstrumentSays() {
        Fixture f({});
        QVERIFY(f.form->startUp());
        f.pointComOneAtTheInstrument();
        TForm1& w = *f.form;
        w.document().results().setCell(1, 0, "A\rB\rC\rSN 1\rE\rF\rG\rH");
        w.document().results().setCell(3, 0, "u1\ru2");
        TInstrumentData& d = *test::named<TInstrumentData>(w, "TInstrumentData");
        d.show();
        QCOMPARE(d.InstrBox->toPlainText(), QStringLiteral("A\nB\nC\nE"));
        QCOMPARE(d.NumBox->text(), QStringLiteral("SN 1"));
        QCOMPARE(d.UserBox->toPlainText(), QStringLiteral("u1\nu2"));

        bool buttonsEnabled = true;
        f.ui.atCall = 1; // the search has begun
        f.ui.look = [&] { buttonsEnabled = d.ReceiveBtn->isEnabled() || d.OKbtn->isEnabled(); };
        test::waitForTheJob(w.operations(), [&] { d.ReceiveBtnClick(); });
        QVERIFY(f.ui.look == nullptr);
        QVERIFY(!buttonsEnabled);
        QVERIFY(d.isVisible());
        QVERIFY(d.ReceiveBtn->isEnabled());
        QCOMPARE(d.InstrBox->toPlainText(), QStringLiteral("KAVOX 5\nK204B\nline 3\n\n\n\n"));
        QCOMPARE(d.NumBox->text(), QStringLiteral("SN 12"));
        QCOMPARE(d.FirmBox->toPlainText(), QStringLiteral("Fanrik Osterlamp"));
        QCOMPARE(d.UserBox->toPlainText(), QStringLiteral("user"));
        QCOMPARE(w.document().results().cell(1, 0), std::string("A\rB\rC\rSN 1\rE\rF\rG\rH"));

        // Closed while the instrument is asked: the dialogue is cancelled, and the window
        // closes once it has ended.
        bool closedAtOnce = true;
        f.ui.atCall = 2; // the next look, at the first progress
        f.ui.look = [&] {
            test::clickCloseButton(d);
            closedAtOnce = !d.isVisible();
        };
        test::waitForTheJob(w.operations(), [&] { d.ReceiveBtnClick(); });
        QVERIFY(f.ui.look == nullptr);
        QVERIFY(!closedAtOnce);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!d.isVisible());
    }

    // The COM dialog's trace setting: Receive Results and Receive Data add their dialogues to
    // the trace; one that cannot be written is said, and the command runs without it.
    void traceSettingTracesBothCommands() {
        Fixture f(records(1, 2));
        const std::string trace = f.file("line.trace");
        receiveBothTraced(f, trace);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(f.ui.messages.empty(), f.ui.messages.empty() ? "" : f.ui.messages[0].text.c_str());
        QFile file(QString::fromStdString(trace));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("# zarn port trace\n# "));
        const qsizetype results = text.indexOf("  Receive Results\n");
        const qsizetype data = text.indexOf("  Receive Data\n");
        QVERIFY(results > 0 && data > results);
        QVERIFY(text.indexOf("next record  received", results) < data);
        QVERIFY(text.indexOf("identify  received", data) > data);
        QVERIFY(text.endsWith("close\n"));
    }

    // A trace naming the port, here through a link, would send the trace into the line: it is
    // refused before the instrument is asked, and both commands run without it.
    void traceNamingThePortIsRefused() {
        Fixture f(records(1, 2));
        const std::string trace = f.file("line.trace");
        QVERIFY(QFile::link(QString::fromStdString(f.instrument->slavePath()),
                            QString::fromStdString(trace)));
        receiveBothTraced(f, trace);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.ui.messages.size(), size_t(2));
        for (const auto& message : f.ui.messages)
            QCOMPARE(QByteArray::fromStdString(message.text),
                     "The trace of the line cannot be written:\r" +
                         QByteArray::fromStdString(trace) +
                         ": it is the serial port, and the trace would be sent to the "
                         "instrument: " +
                         QByteArray::fromStdString(f.instrument->slavePath()));
        for (const std::string& command : f.instrument->commandLog())
            QVERIFY2(command.find("zarn port trace") == std::string::npos, command.c_str());
    }

    void traceThatCannotBeWrittenIsSaid() {
        Fixture f(records(1, 2));
        const QByteArray folder = QByteArray::fromStdString(f.file("folder"));
        QVERIFY(QDir().mkpath(QString::fromUtf8(folder)));
        f.dir.writeSettings("[SETUP]\r\nCOM=5\r\n[TRACE]\r\nOn=1\r\nFile=" + folder + "\r\n");
        QVERIFY(f.form->startUp());
        f.pointComOneAtTheInstrument();
        test::waitForTheJob((*f.form).operations(),
                            [&] { test::named<QAction>(*f.form, "ReceiveResults1")->trigger(); });
        QCOMPARE(f.form->document().results().resultCount(), 2);
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(QByteArray::fromStdString(f.ui.messages[0].text),
                 "The trace of the line cannot be written:\r" + folder + ": it is a folder");
    }
};

QTEST_MAIN(InstrumentTest)
#include "test_ui_instrument.moc"
