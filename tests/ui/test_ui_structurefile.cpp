// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's structure-file flows: the start-up file, Open, Save and the close flow.
#include "UiTestSupport.h"
#include "core/base/AtomicFile.h"
#include "support/ScriptedInteraction.h"
#include "ui/Form1.h"
#include "ui/ResultsPane.h"

#include <QAction>
#include <QTreeView>
#include <QtTest>

using namespace zarn;

namespace {

const QString kRich = QStringLiteral(ZARN_SOURCE_DIR "/tests/data/structfile/rich.zrn");

std::string bytesOf(const std::string& path) {
    std::string bytes;
    readWholeFile(path, bytes);
    return bytes;
}

// The main window on screen and active, so that its keys work, with a file of its own.
struct ShownForm {
    test::ProgramDir dir;
    ScriptedInteraction ui;
    TForm1 form{ProgramPaths::resolve("/nonexistent", dir.path()), &ui};

    bool show() {
        if (!form.startUp())
            return false;
        form.show();
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }
    // A file of these bytes in the program directory.
    std::string file(const char* name, const std::string& bytes) const {
        const QString path = dir.file(QString::fromLatin1(name));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path.toStdString();
    }
    // The rich structure, opened from a copy in the program directory.
    std::string openRich() {
        const std::string plan = file("plan.zrn", bytesOf(kRich.toStdString()));
        test::waitForTheJob(form.operations(), [&] { form.openStartupFile(plan); });
        return plan;
    }
};

} // namespace

class StructureFileTest : public QObject {
    Q_OBJECT
private slots:
    void startupFileOpensAndSaveWritesItBack() {
        test::ProgramDir dir;
        ScriptedInteraction ui;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(form.startUp());
        const std::string copy = dir.file(QStringLiteral("plan.zrn")).toStdString();
        QVERIFY(QFile::copy(kRich, QString::fromStdString(copy)));
        test::waitForTheJob(form.operations(), [&] { form.openStartupFile(copy); });
        QCOMPARE(form.document().tree().nodeCount(), size_t(6));
        QVERIFY(form.document().saved());
        QCOMPARE(form.document().currentFileName(), copy);
        QVERIFY(!test::named<QWidget>(form, "PanelStruct")->isHidden());
        QCOMPARE(form.document().tree().selected(), form.document().tree().firstNode());
        QCOMPARE(form.document().protocol().pageCount(), 7);
        QVERIFY(form.windowTitle().endsWith(QStringLiteral("plan.zrn[*]")));

        // Save after a change that leaves the content as it was: the same bytes again.
        form.document().setSaved(false);
        QVERIFY(!form.document().saved());
        test::waitForTheJob(form.operations(), [&] { form.Save1Click(); });
        QVERIFY(form.document().saved());
        QCOMPARE(bytesOf(copy), bytesOf(kRich.toStdString()));
    }

    void failedSaveKeepsOldFileAndFlagClear() {
        test::ProgramDir dir;
        ScriptedInteraction ui;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(form.startUp());
        test::waitForTheJob(form.operations(), [&] { form.openStartupFile(kRich.toStdString()); });
        form.resultsPane().renameNode(form.document().tree().firstNode(), "Renamed");
        QVERIFY(!form.document().saved());
        // Save As into a folder that does not exist: nothing is written.
        ui.saveFileAnswers.push_back(dir.file(QStringLiteral("missing/x.zrn")).toStdString());
        test::waitForTheJob(form.operations(), [&] { form.SaveAs1Click(); });
        QVERIFY(!form.document().saved());
        QVERIFY(!ui.messages.empty());
        QCOMPARE(ui.messages.back().type, DialogType::Error);
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("missing/x.zrn"))));
    }

    // Ctrl+O on a file that is no structure file (junk, a later version): a message, and the
    // document, its name and the caption stay; Ctrl+S then writes the file in use.
    void openingWhatIsNoStructureFileChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("junk") << QByteArray("MZ\x90\x00junk\r\n");
        QTest::newRow("later version") << QByteArray("*** INSTAL STRUCTURE v12\r\n16\r\n");
    }
    void openingWhatIsNoStructureFileChangesNothing() {
        QFETCH(QByteArray, bytes);
        ShownForm s;
        QVERIFY(s.show());
        const std::string plan = s.openRich();
        const QString caption = s.form.windowTitle();
        const std::string other = s.file("other.zrn", bytes.toStdString());

        s.ui.openFileAnswers.push_back(other);
        test::waitForTheJob(s.form.operations(),
                            [&] { QTest::keyClick(&s.form, Qt::Key_O, Qt::ControlModifier); });
        QVERIFY(s.ui.openFileAnswers.empty());
        QCOMPARE(s.ui.messages.size(), size_t(1));
        QCOMPARE(s.ui.messages[0].type, DialogType::Error);
        QCOMPARE(s.form.windowTitle(), caption);
        QCOMPARE(s.form.document().currentFileName(), plan);
        QCOMPARE(s.form.document().tree().nodeCount(), size_t(6));
        QVERIFY(!test::named<QWidget>(s.form, "PanelStruct")->isHidden());

        s.form.document().setSaved(false);
        test::waitForTheJob(s.form.operations(),
                            [&] { QTest::keyClick(&s.form, Qt::Key_S, Qt::ControlModifier); });
        QVERIFY(s.form.document().saved());
        QCOMPARE(QByteArray::fromStdString(bytesOf(other)), bytes);
        QCOMPARE(bytesOf(plan), bytesOf(kRich.toStdString()));
    }

    // A file cut short opens with what it holds and says what is missing; the first Save over
    // it asks, and No leaves it as it was.
    void truncatedFileIsReportedAndSaveAsks() {
        ShownForm s;
        QVERIFY(s.show());
        std::string bytes = bytesOf(kRich.toStdString());
        bytes.resize(bytes.find("*** KONEC") - 40);
        const std::string cut = s.file("cut.zrn", bytes);

        s.ui.openFileAnswers.push_back(cut);
        test::waitForTheJob(s.form.operations(),
                            [&] { QTest::keyClick(&s.form, Qt::Key_O, Qt::ControlModifier); });
        QCOMPARE(s.form.document().currentFileName(), cut);
        QCOMPARE(s.form.document().tree().nodeCount(), size_t(6));
        QCOMPARE(s.ui.messages.size(), size_t(1));
        QCOMPARE(s.ui.messages[0].type, DialogType::Warning);
        QVERIFY2(s.ui.messages[0].text.find("ends before its end marker") != std::string::npos,
                 s.ui.messages[0].text.c_str());

        s.form.document().setSaved(false);
        s.ui.answers.push_back(modal::No);
        test::waitForTheJob(s.form.operations(),
                            [&] { QTest::keyClick(&s.form, Qt::Key_S, Qt::ControlModifier); });
        QCOMPARE(s.ui.messages.size(), size_t(2));
        QCOMPARE(s.ui.messages[1].type, DialogType::Warning);
        QVERIFY(!s.form.document().saved());
        QCOMPARE(bytesOf(cut), bytes);

        s.ui.answers.push_back(modal::Yes);
        test::waitForTheJob(s.form.operations(),
                            [&] { QTest::keyClick(&s.form, Qt::Key_S, Qt::ControlModifier); });
        QVERIFY(s.form.document().saved());
        QVERIFY(bytesOf(cut) != bytes);
    }

    // A Save As that cannot write keeps the name in use: caption and the target of Ctrl+S.
    void failedSaveAsKeepsTheName() {
        ShownForm s;
        QVERIFY(s.show());
        const std::string plan = s.openRich();
        const QString caption = s.form.windowTitle();
        s.form.resultsPane().renameNode(s.form.document().tree().firstNode(), "Renamed");
        s.ui.saveFileAnswers.push_back(s.dir.file(QStringLiteral("missing/x.zrn")).toStdString());
        test::waitForTheJob((s.form).operations(),
                            [&] { test::named<QAction>(s.form, "SaveAs1")->trigger(); });
        QCOMPARE(s.ui.messages.back().type, DialogType::Error);
        QCOMPARE(s.form.windowTitle(), caption);
        QCOMPARE(s.form.document().currentFileName(), plan);

        test::waitForTheJob(s.form.operations(),
                            [&] { QTest::keyClick(&s.form, Qt::Key_S, Qt::ControlModifier); });
        QVERIFY(s.form.document().saved());
        QVERIFY(bytesOf(plan).find("Renamed") != std::string::npos);
    }

    void openAsksFirstAndMissingFileShowsMessage() {
        test::ProgramDir dir;
        ScriptedInteraction ui;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(form.startUp());
        test::waitForTheJob(form.operations(), [&] { form.openStartupFile(kRich.toStdString()); });
        form.resultsPane().renameNode(form.document().tree().firstNode(), "Changed");
        ui.answers.push_back(modal::No); // discard the change
        ui.openFileAnswers.push_back(dir.file(QStringLiteral("none.zrn")).toStdString());
        test::waitForTheJob(form.operations(), [&] { form.Open1Click(); });
        QCOMPARE(ui.messages.size(), size_t(2));
        QCOMPARE(ui.messages[1].text, form.session().program().texts().text("FileNotExist_40"));
        // The tree and the file name stay as they were.
        QCOMPARE(form.document().tree().nodeCount(), size_t(6));
        QCOMPARE(form.document().currentFileName(), kRich.toStdString());
    }
};

QTEST_MAIN(StructureFileTest)
#include "test_ui_structurefile.moc"
