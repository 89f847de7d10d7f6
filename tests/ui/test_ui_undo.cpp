// SPDX-License-Identifier: GPL-3.0-or-later
// The document's one undo history, driven as a user drives it: a place renamed in the tree, the
// heading and the comments changed in their dialogs, and Edit › Undo and Redo with their keys.
// Each step takes back every part it changed, the saved mark follows the history (a save, an
// undo past it, a redo back to it), and a document opened starts a history of its own.
#include "MainWindowSteps.h"
#include "UiTestSupport.h"
#include "core/document/DocumentProtocol.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/CommentBox.h"
#include "ui/DocumentUndo.h"
#include "ui/Form1.h"
#include "ui/JobRunner.h"
#include "ui/PersonalData.h"
#include "ui/TreeModel.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>

using namespace zarn;

namespace {

struct Fixture {
    test::ProgramDir dir;
    QTemporaryDir work;
    ScriptedInteraction ui;
    std::unique_ptr<TForm1> form;

    Fixture() {
        form = std::make_unique<TForm1>(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
    }
    TForm1& w() { return *form; }
    Document& doc() { return form->document(); }
    std::string path() const { return work.filePath(QStringLiteral("plan.zrn")).toStdString(); }
    // What Save would write now: the tree, the results, the heading, the comments, the pages.
    std::string bytes() { return doc().fileBytes().bytes; }
    // The keys of the main window, pressed where the focus is.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QApplication::setActiveWindow(form.get());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(target, k, mods);
    }
    void undoKey() { key(Qt::Key_Z); }
    void redoKey() { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    // File › Save with its key, to path().
    void save() {
        ui.saveFileAnswers = {path()};
        key(Qt::Key_S);
        QTRY_VERIFY(doc().saved());
    }
    // The saved mark as the caption shows it, and the document's flag, agree.
    bool shownSaved() { return doc().saved() && !form->isWindowModified(); }
    bool shownChanged() { return !doc().saved() && form->isWindowModified(); }
};

// How many cells of the protocol's measurement tables hold `text`.
int protocolCellsWith(const TProtocol& p, const std::string& text) {
    int found = 0;
    for (int n = 1; n <= p.pageCount(); ++n)
        if (const TMeasurementPage* m = p.measurementPage(p.entry(n)))
            for (int t = 0; t < 2; ++t) {
                const TStringGridAll2& table = m->table(t);
                for (int r = 0; r < table.rowCount(); ++r)
                    for (int c = 0; c < table.colCount(); ++c)
                        found += table.cell(c, r).find(text) != std::string::npos ? 1 : 0;
            }
    return found;
}

} // namespace

class UndoTest : public QObject {
    Q_OBJECT
private slots:
    // A rename is one step: undone, the tree, the result rows and the protocol's rows have the
    // old name again, byte for byte what Save wrote; redone, the new one. The tree stays open
    // with the place chosen, and the saved mark follows the history both ways.
    void renameIsUndoneInEveryPart() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        fillProtocol(f.doc(), {});
        auto* tree = test::named<QTreeView>(f.w(), "Tree");
        tree->expandAll();
        const NodeHandle root = f.doc().tree().child(NoNode, 0);
        const NodeHandle leaf = f.doc().tree().child(root, 1);
        const std::string oldName = f.doc().tree().text(leaf);
        QVERIFY(protocolCellsWith(f.doc().protocol(), oldName) > 0);
        f.save();
        const std::string saved = f.bytes();

        test::renameInTree(f.w(), leaf, QStringLiteral("Garage"));
        QTRY_COMPARE(QString::fromStdString(f.doc().tree().text(leaf)), QStringLiteral("Garage"));
        const std::string renamed = f.bytes();
        QVERIFY(renamed != saved);
        QCOMPARE(protocolCellsWith(f.doc().protocol(), oldName), 0);
        QVERIFY(protocolCellsWith(f.doc().protocol(), "Garage") > 0);
        QVERIFY(f.shownChanged());
        QVERIFY(test::named<QAction>(f.w(), "Undo1")->isEnabled());

        f.undoKey();
        QCOMPARE(f.bytes(), saved);
        QVERIFY(protocolCellsWith(f.doc().protocol(), oldName) > 0);
        QCOMPARE(f.w().treeModel()->indexOf(leaf).data().toString(),
                 QString::fromStdString(oldName));
        QVERIFY(f.shownSaved());
        QVERIFY(tree->isExpanded(f.w().treeModel()->indexOf(root)));
        QCOMPARE(tree->currentIndex(), f.w().treeModel()->indexOf(leaf));
        QVERIFY(!test::named<QAction>(f.w(), "Undo1")->isEnabled());
        QVERIFY(test::named<QAction>(f.w(), "Redo1")->isEnabled());

        f.redoKey();
        QCOMPARE(f.bytes(), renamed);
        QVERIFY(f.shownChanged());

        // Saved renamed: undoing past the save marks the document changed, redoing it saved.
        f.save();
        f.undoKey();
        QCOMPARE(f.bytes(), saved);
        QVERIFY(f.shownChanged());
        f.redoKey();
        QCOMPARE(f.bytes(), renamed);
        QVERIFY(f.shownSaved());
    }

    // The heading and the comments changed in their dialogs are a step each, taken back and
    // made again with Edit › Undo and Redo; the saved mark follows.
    void headingAndCommentsAreSteps_data() {
        QTest::addColumn<bool>("heading");
        QTest::newRow("heading") << true;
        QTest::newRow("comments") << false;
    }
    void headingAndCommentsAreSteps() {
        QFETCH(bool, heading);
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        f.save();
        const std::string saved = f.bytes();
        const auto step = test::onNextModal([heading](QWidget* dlg) {
            if (heading) {
                auto* d = qobject_cast<TPersonalData*>(dlg);
                QTest::mouseClick(d->Site1, Qt::LeftButton);
                QTest::keyClicks(d->Site1, QStringLiteral(" Hall B"));
                QTest::mouseClick(d->OKBtn, Qt::LeftButton);
            } else {
                auto* d = qobject_cast<TCommentBox*>(dlg);
                QTest::mouseClick(d->Comments->viewport(), Qt::LeftButton);
                QTest::keyClicks(d->Comments, QStringLiteral("Fuse 3 loose"));
                QTest::mouseClick(d->OkBtn, Qt::LeftButton);
            }
        });
        test::chooseFromMenu(f.w(), "PrintoutHeading1",
                             heading ? "OperatorTestSite1" : "Comments1");
        QTRY_VERIFY(!QApplication::activeModalWidget());
        const std::string edited = f.bytes();
        QVERIFY(edited != saved);
        QVERIFY(edited.find(heading ? "Hall B" : "Fuse 3 loose") != std::string::npos);
        QVERIFY(f.shownChanged());

        test::chooseFromMenu(f.w(), "Edit1", "Undo1");
        QCOMPARE(f.bytes(), saved);
        QVERIFY(f.shownSaved());
        test::chooseFromMenu(f.w(), "Edit1", "Redo1");
        QCOMPARE(f.bytes(), edited);
        QVERIFY(f.shownChanged());
    }

    // A document opened is a history of its own: the steps made before it are gone.
    void openStartsAnEmptyHistory() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        f.save();
        const NodeHandle root = f.doc().tree().child(NoNode, 0);
        test::renameInTree(f.w(), root, QStringLiteral("Annex"));
        QTRY_COMPARE(f.w().undo().count(), 1);
        f.ui.answers = {modal::No}; // the rename is not kept
        f.ui.openFileAnswers = {f.path()};
        f.key(Qt::Key_O);
        QTRY_VERIFY(f.doc().saved());
        QCOMPARE(f.w().undo().count(), 0);
        QVERIFY(!test::named<QAction>(f.w(), "Undo1")->isEnabled());
        QVERIFY(f.shownSaved());
    }

    // While a job runs nothing is undone or redone, whatever the keys say.
    void undoWaitsForTheJob() {
        Fixture f;
        QVERIFY(test::startWithSample(f.w()));
        const NodeHandle root = f.doc().tree().child(NoNode, 0);
        test::renameInTree(f.w(), root, QStringLiteral("Annex"));
        QTRY_COMPARE(f.w().undo().count(), 1);
        QSemaphore go;
        QSignalSpy ended(&f.w().operations(), &JobRunner::ended);
        QVERIFY(f.w().operations().start([&](UserInteraction&) { go.acquire(); },
                                         [](std::exception_ptr) {}));
        QVERIFY(!test::named<QAction>(f.w(), "Undo1")->isEnabled());
        f.w().undo().undo();
        QCOMPARE(f.doc().tree().text(root), std::string("Annex"));
        go.release();
        QVERIFY(ended.wait(60000));
        QVERIFY(test::named<QAction>(f.w(), "Undo1")->isEnabled());
        f.undoKey();
        QVERIFY(f.doc().tree().text(root) != "Annex");
    }
};

QTEST_MAIN(UndoTest)
#include "test_ui_undo.moc"
