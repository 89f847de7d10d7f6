// SPDX-License-Identifier: GPL-3.0-or-later
// The printout heading dialogs: Comments (line limits, trimming, OK) and Operator/Test site
// (modes, logo fitting, OK).
#include "UiTestSupport.h"
#include "core/app/ProgramContext.h"
#include "core/base/IniFile.h"
#include "core/document/Document.h"
#include "core/lang/LStr.h"
#include "core/structfile/StructFile.h"
#include "print/DisplayText.h"
#include "support/ScriptedInteraction.h"
#include "ui/CommentBox.h"
#include "ui/DocumentUndo.h"
#include "ui/JobRunner.h"
#include "ui/PersonalData.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>

using namespace zarn;

namespace {

QString numberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Comments at the line limit: "c1" ... "c200".
PrintoutComments fullComments() {
    PrintoutComments comments;
    // Lines are numbered from 1, as setLine takes them, and the loop stops at the class's own
    // LineCount, so the memo opens filled exactly to its limit.
    for (int n = 1; n <= PrintoutComments::LineCount; ++n)
        comments.setLine(n, "c" + std::to_string(n));
    return comments;
}

} // namespace

// Each test builds its own Doc over dir_. Because init deletes ZARN.INI first, any settings a test
// reads back were written by that test's OK alone.
class PrintoutHeadingTest : public QObject {
    Q_OBJECT
private:
    // One directory serves the whole class. It holds ZARN.INI and the logo files the tests make,
    // and QTemporaryDir deletes it when the test object goes.
    QTemporaryDir dir_;
    // This must name the same file that Doc's ProgramContext is given and that init removes.
    // Otherwise the tests read a file the dialogs never wrote.
    std::string settingsPath() const {
        return dir_.filePath(QStringLiteral("ZARN.INI")).toStdString();
    }
    // A document of a program whose settings are settingsPath(), as the dialogs edit it, with
    // its undo history.
    struct Doc {
        ProgramContext program;
        Document document;
        ScriptedInteraction jobUi;
        // Members are built in declaration order. runner needs jobUi, and undo needs both document
        // and runner, so these lines cannot be moved above the members they take.
        JobRunner runner{jobUi};
        DocumentUndo undo{document, runner};
        // The program directory gets a trailing '/'. The settings path is dir_'s ZARN.INI, the
        // same one settingsPath() returns.
        explicit Doc(const QTemporaryDir& dir)
            : program(dir.path().toStdString() + "/",
                      dir.filePath(QStringLiteral("ZARN.INI")).toStdString()),
              document(program) {}
    };

private slots:
    // QtTest calls init before every test function. Starting without a settings file lets
    // cancelChangesNothing check that the file does not exist at all.
    void init() { QFile::remove(dir_.filePath(QStringLiteral("ZARN.INI"))); }

    // Each row gives the lines already present, the lines pasted, the memo used and the lines
    // expected. 100 + 100 reaches the 200 limit exactly and is kept. 100 + 150 would be 250, so
    // the memo stays at 100. The autotest memo keeps 5 lines but refuses 6.
    void pasteBeyondTheLimitIsUndone_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("pasted");
        QTest::addColumn<bool>("autotest");
        QTest::addColumn<int>("expectedLines");
        QTest::newRow("250 into empty comments") << 0 << 250 << false << 0;
        QTest::newRow("150 after 100") << 100 << 150 << false << 100;
        QTest::newRow("100 after 100") << 100 << 100 << false << 200;
        QTest::newRow("6 into autotest") << 0 << 6 << true << 0;
        QTest::newRow("5 into autotest") << 0 << 5 << true << 5;
    }
    void pasteBeyondTheLimitIsUndone() {
        QFETCH(int, before);
        QFETCH(int, pasted);
        QFETCH(bool, autotest);
        QFETCH(int, expectedLines);
        Doc doc(dir_);
        PrintoutComments& comments = doc.document.comments();
        for (int n = 1; n <= before; ++n)
            comments.setLine(n, "line " + std::to_string(n));
        TCommentBox box(doc.undo);
        box.show();
        // The autotest memo is the one held to 5 lines, as the bound at 110 checks.
        QPlainTextEdit* memo = autotest ? box.SComm : box.Comments;
        const QString original = memo->toPlainText();
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        // With text present, Return puts the pasted lines on a line of their own rather than
        // joining them to the last one. An empty memo gets no break, so 250 pasted lines count as
        // 250.
        if (before > 0)
            QTest::keyClick(memo, Qt::Key_Return);
        // This is taken after the Return, so a refused paste must give back the text with its line
        // break, not the text the dialog opened with.
        const QString beforePaste = memo->toPlainText();
        QGuiApplication::clipboard()->setText(numberedLines(pasted));
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memoLineCount(memo->toPlainText()), expectedLines);
        // When the paste was refused, the text must match exactly, not merely have the same number
        // of lines. In the "250 into empty comments" row this means an empty memo.
        if (expectedLines == before)
            QCOMPARE(memo->toPlainText(), beforePaste);
        QVERIFY(memoLineCount(memo->toPlainText()) <= (autotest ? 5 : 200));
        (void)original;
    }

    // A paste that would pass the limit goes back to the text just before it, with what was
    // typed last: by Ctrl+V and by the context menu's Paste, which no key press announces.
    void pasteAfterTypingKeepsWhatWasTyped_data() {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("context menu") << true;
        QTest::newRow("ctrl+v") << false;
    }
    void pasteAfterTypingKeepsWhatWasTyped() {
        QFETCH(bool, byMouse);
        Doc doc(dir_);
        PrintoutComments& comments = doc.document.comments();
        // At 200 lines, any paste that brings a line break is over the limit.
        comments = fullComments();
        TCommentBox box(doc.undo);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QPlainTextEdit* memo = box.Comments;
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, QStringLiteral("xy"));
        const QString typed = memo->toPlainText();
        QVERIFY(typed.endsWith(QStringLiteral("c200xy")));
        const int caret = memo->textCursor().position();

        QGuiApplication::clipboard()->setText(QStringLiteral("p1\np2\np3"));
        if (byMouse) {
            // What the window system delivers for a right-click on the memo; its menu opens.
            const QPoint at = memo->cursorRect().center();
            QTest::mousePress(memo->viewport(), Qt::RightButton, {}, at);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    memo->viewport()->mapToGlobal(at));
            QApplication::sendEvent(memo->viewport(), &event);
            QTest::mouseRelease(memo->viewport(), Qt::RightButton, {}, at);
            // The menu opens through the event loop, so the test polls until it is the active
            // popup.
            QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QAction* paste = nullptr;
            // Context menu labels can carry '&' mnemonics, so these are stripped before matching.
            // If several actions match, the last one wins.
            for (QAction* a : menu->actions())
                if (a->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Paste")))
                    paste = a;
            // Paste is enabled only because the clipboard holds the text set at 137.
            QVERIFY(paste && paste->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
            // The check waits until the menu has closed, so the paste has been handled before the
            // memo is compared.
            QTRY_VERIFY(!QApplication::activePopupWidget());
        } else {
            QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        }
        // The refused paste returns both the text and the caret to just after the typed "xy", not
        // to the text as it was before typing.
        QCOMPARE(memo->toPlainText(), typed);
        QCOMPARE(memo->textCursor().position(), caret);
    }

    void typingAtTheLimitAddsNoLine() {
        Doc doc(dir_);
        PrintoutComments& comments = doc.document.comments();
        comments = fullComments();
        TCommentBox box(doc.undo);
        box.show();
        box.Comments->setFocus();
        box.Comments->moveCursor(QTextCursor::End);
        QTest::keyClick(box.Comments, Qt::Key_Return);
        // A final line break opens no line yet; typing on it would make line 201.
        QCOMPARE(memoLineCount(box.Comments->toPlainText()), 200);
        QTest::keyClicks(box.Comments, QStringLiteral("x"));
        QCOMPARE(memoLineCount(box.Comments->toPlainText()), 200);
        QVERIFY(box.Comments->toPlainText().endsWith(QStringLiteral("c200\n")));
    }

    void trailingBlanksAreTrimmedWhileTypingElsewhere() {
        Doc doc(dir_);
        TCommentBox box(doc.undo);
        box.show();
        // The text has three blanks after "abc", one empty line and a last line of two blanks.
        box.Comments->setPlainText(QStringLiteral("abc   \n\n  "));
        box.Comments->setFocus();
        box.Comments->moveCursor(QTextCursor::Start);
        // Typing at the start trims the text behind the caret. The blanks after "abc", the empty
        // line and the blank-only last line all go, leaving "xabc".
        QTest::keyClick(box.Comments, Qt::Key_X);
        QCOMPARE(box.Comments->toPlainText(), QStringLiteral("xabc"));
        // At the end of the text the blanks stay: they are being typed.
        box.Comments->moveCursor(QTextCursor::End);
        QTest::keyClicks(box.Comments, QStringLiteral("  "));
        QCOMPARE(box.Comments->toPlainText(), QStringLiteral("xabc  "));
    }

    void okWritesAllKeysAndSwitches() {
        Doc doc(dir_);
        PrintoutComments& comments = doc.document.comments();
        // The switches "1" are shorter than three characters, which the check at 202 relies on.
        comments.setLine(7, "old");
        comments.setSwitches("1");
        TCommentBox box(doc.undo);
        // Building the dialog alone does not mark the document changed.
        QVERIFY(doc.document.saved());
        box.show();
        // A switches text shorter than three characters shows every box unticked.
        QVERIFY(!box.checkComments->isChecked());
        QVERIFY(!box.checkPageNum->isChecked());
        box.Comments->clear();
        box.checkPageNum->setChecked(true);
        QTest::mouseClick(box.OkBtn, Qt::LeftButton);
        QVERIFY(!doc.document.saved());
        const auto ini = IniDocument::load(settingsPath());
        QVERIFY(ini.has_value());
        // All 200 keys are written even when empty, so a cleared comment replaces a line ZARN.INI
        // held before.
        for (int n = 1; n <= 200; ++n) {
            const auto value = ini->find("COMMENTS", "comm" + std::to_string(n));
            QVERIFY2(value.has_value(), ("comm" + std::to_string(n)).c_str());
            QCOMPARE(QString::fromStdString(*value), QString());
        }
        // Only the page-number box is ticked, and it is the third character. The unticked boxes
        // are written as '0', so the switches come out three characters long.
        QCOMPARE(QString::fromStdString(ini->read("COMMENTS", "checks")), QStringLiteral("001"));
        QCOMPARE(QString::fromStdString(comments.line(7)), QString());
    }

    // OK stores each line as a structure file can hold it, so that a save and reopen gives
    // back exactly what memory holds.
    void markerLinesAreStoredAsTheFileKeepsThem_data() {
        // In the expected columns, "*** STRUCTURE DATA" in the comments memo, and both marker
        // lines in the autotest memo, are stored with one trailing blank. "*** COMMENTS2" and "***
        // KONEC" in the comments memo are kept as typed.
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("autotest");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("autotestLines");
        QTest::newRow("structure data")
            << QStringLiteral("a\n*** STRUCTURE DATA\nb") << QString()
            << QStringList{"a", "*** STRUCTURE DATA ", "b"} << QStringList{};
        QTest::newRow("comments2 and end marker")
            << QStringLiteral("*** COMMENTS2\nx\n*** KONEC") << QString()
            << QStringList{"*** COMMENTS2", "x", "*** KONEC"} << QStringList{};
        QTest::newRow("autotest markers")
            << QString() << QStringLiteral("*** COMMENTS2\n*** STRUCTURE DATA") << QStringList{}
            << QStringList{"*** COMMENTS2 ", "*** STRUCTURE DATA "};
    }
    void markerLinesAreStoredAsTheFileKeepsThem() {
        QFETCH(QString, memo);
        QFETCH(QString, autotest);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, autotestLines);
        // A tree with one Object root, plus empty table, heading and protocol, make up a whole
        // document for writeStructure to write around the comments.
        TLStr texts;
        InstallationTree tree;
        ResultsTable table;
        PrintoutHeading heading;
        Doc doc(dir_);
        PrintoutComments& comments = doc.document.comments();
        TProtocol protocol(texts);
        const NodeHandle root = tree.createNode(NoNode);
        tree.initialiseNode(root, kind::Object);
        tree.setText(root, "root");
        TCommentBox box(doc.undo);
        box.show();
        box.Comments->setPlainText(memo);
        box.SComm->setPlainText(autotest);
        QTest::mouseClick(box.OkBtn, Qt::LeftButton);
        // lines.value returns an empty string past the end of the list, so every line after the
        // typed ones must be empty.
        for (int n = 1; n <= PrintoutComments::LineCount; ++n)
            QCOMPARE(QString::fromStdString(comments.line(n)), lines.value(n - 1));
        for (int n = 1; n <= PrintoutComments::AutotestLineCount; ++n)
            QCOMPARE(QString::fromStdString(comments.autotestLine(n)), autotestLines.value(n - 1));

        const std::string bytes =
            writeStructure({tree, table, heading, comments, protocol}, 16, {});
        InstallationTree tree2;
        ResultsTable table2;
        PrintoutHeading heading2;
        PrintoutComments comments2;
        TProtocol protocol2(texts);
        // The file is read back into fresh objects. Every byte must be taken, the comments must be
        // equal and the tree must still have one node, so no comment line was read as anything but
        // a comment.
        const auto read = readStructure(bytes, {tree2, table2, heading2, comments2, protocol2}, {});
        QVERIFY(read.tookWholeFile());
        QVERIFY(comments2 == comments);
        QCOMPARE(tree2.nodeCount(), size_t{1});
    }

    void cancelChangesNothing() {
        Doc doc(dir_);
        PrintoutComments& comments = doc.document.comments();
        comments.setLine(1, "keep");
        TCommentBox box(doc.undo);
        box.show();
        box.Comments->setPlainText(QStringLiteral("changed"));
        QTest::mouseClick(box.CancelBtn, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(comments.line(1)), QStringLiteral("keep"));
        QVERIFY(doc.document.saved());
        // init removed the file, and Cancel writes none.
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("ZARN.INI"))));
    }

    // OK marks the document changed only when the user changed something: a mode toggled
    // there and back, or a text typed and taken back, is no change.
    void okMarksChangedOnlyOnAChange_data() {
        // The step names are matched by their start and end at 310 to 335: "heading" or
        // "comments", then what is done before OK.
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("changes");
        QTest::newRow("heading untouched") << QStringLiteral("heading") << false;
        QTest::newRow("heading toggled there and back")
            << QStringLiteral("heading toggle2") << false;
        QTest::newRow("heading typed and taken back") << QStringLiteral("heading retype") << false;
        QTest::newRow("heading site typed") << QStringLiteral("heading site") << true;
        QTest::newRow("heading toggled") << QStringLiteral("heading toggle") << true;
        QTest::newRow("comments untouched") << QStringLiteral("comments") << false;
        QTest::newRow("comments line typed") << QStringLiteral("comments line") << true;
        QTest::newRow("comments switch") << QStringLiteral("comments switch") << true;
    }
    void okMarksChangedOnlyOnAChange() {
        QFETCH(QString, step);
        QFETCH(bool, changes);
        Doc doc(dir_);
        // These preset values give "retype" a text to return to and give the switches a value a
        // click can change.
        doc.document.heading().setText(PrintoutHeading::Site1, "Hall");
        doc.document.comments().setLine(2, "checked");
        doc.document.comments().setSwitches("101");
        QVERIFY(doc.document.saved());
        if (step.startsWith(QStringLiteral("heading"))) {
            ScriptedInteraction ui;
            TPersonalData dlg(doc.undo, ui);
            dlg.show();
            // "toggle2" does not end with "toggle", so both names are tested. "toggle" clicks
            // once, and "toggle2" clicks again at 316, which brings the mode back.
            if (step.endsWith(QStringLiteral("toggle2")) || step.endsWith(QStringLiteral("toggle")))
                QTest::mouseClick(dlg.ToBtn, Qt::LeftButton);
            if (step.endsWith(QStringLiteral("toggle2")))
                QTest::mouseClick(dlg.ToBtn, Qt::LeftButton);
            // " 2" is typed after "Hall". The retype row then deletes both characters, so the
            // field is back to its starting text.
            if (step.endsWith(QStringLiteral("site")) || step.endsWith(QStringLiteral("retype"))) {
                dlg.Site1->setFocus();
                QTest::keyClicks(dlg.Site1, QStringLiteral(" 2"));
            }
            if (step.endsWith(QStringLiteral("retype"))) {
                QTest::keyClick(dlg.Site1, Qt::Key_Backspace);
                QTest::keyClick(dlg.Site1, Qt::Key_Backspace);
                QCOMPARE(dlg.Site1->text(), QStringLiteral("Hall"));
            }
            QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        } else {
            TCommentBox box(doc.undo);
            box.show();
            if (step.endsWith(QStringLiteral("line"))) {
                box.Comments->moveCursor(QTextCursor::End);
                QTest::keyClicks(box.Comments, QStringLiteral("!"));
            }
            if (step.endsWith(QStringLiteral("switch")))
                QTest::mouseClick(
                    box.checkPageNum, Qt::LeftButton, {},
                    QPoint(box.checkPageNum->height() / 2, box.checkPageNum->height() / 2));
            QTest::mouseClick(box.OkBtn, Qt::LeftButton);
        }
        // The document counts as changed exactly on the rows marked true.
        QCOMPARE(!doc.document.saved(), changes);
        // OK still keeps the values in ZARN.INI.
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("ZARN.INI"))));
    }

    // fitLogo fits into a height of 80 and a width of 200. 100x160 halves to 50x80. 40x20 grows to
    // the height: 160x80. 1000x80 would be 1000 wide, so it is cut to width 200 and height
    // 80*200/1000 = 16. 120x80 already fits.
    void logoFitting_data() {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("twice as high") << QSize(100, 160) << QSize(50, 80);
        QTest::newRow("small grows") << QSize(40, 20) << QSize(160, 80);
        QTest::newRow("wide is cut to width") << QSize(1000, 80) << QSize(200, 16);
        QTest::newRow("exact") << QSize(120, 80) << QSize(120, 80);
    }
    void logoFitting() {
        QFETCH(QSize, natural);
        QFETCH(QSize, shown);
        QCOMPARE(fitLogo(natural, 80, 200), shown);
    }

    void personalDataModesAndOk() {
        const QString logo = dir_.filePath(QStringLiteral("logo.png"));
        // The 400x320 image is higher than the picture panel leaves room for, so it must shrink.
        QImage image(400, 320, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(logo));
        Doc doc(dir_);
        PrintoutHeading& heading = doc.document.heading();
        heading.setText(PrintoutHeading::Op1, "Ann");
        heading.setText(PrintoutHeading::Site3, "Hall 3");
        heading.setText(PrintoutHeading::Logo, logo.toStdString());
        // Mode 1 shows the picture panel. The test checks this at 375, and ToBtn leaves that mode
        // at 384.
        heading.setLogoMode(1);
        ScriptedInteraction ui;
        TPersonalData dlg(doc.undo, ui);
        QVERIFY(doc.document.saved());
        dlg.show();
        QVERIFY(dlg.PicturePanel->isVisible());
        QVERIFY(!dlg.TextPanel->isVisible());
        QCOMPARE(dlg.Operator1->text(), QStringLiteral("Ann"));
        QCOMPARE(dlg.Site3->text(), QStringLiteral("Hall 3"));
        // The logo fits the panel's height; it is twice as high as the room, so half size.
        const int room = dlg.PicturePanel->height() - 2 * dlg.OpImage->y();
        QCOMPARE(dlg.OpImage->height(), room);
        QCOMPARE(dlg.OpImage->width(), qRound(400.0 * room / 320));

        QTest::mouseClick(dlg.ToBtn, Qt::LeftButton);
        QCOMPARE(dlg.workingMode(), 0);
        QVERIFY(dlg.TextPanel->isVisible());
        dlg.Footer2->setText(QStringLiteral("Footer two"));
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        // OK with a changed mode and footer marks the document changed.
        QVERIFY(!doc.document.saved());
        QVERIFY(dlg.acceptedFlag());
        const auto ini = IniDocument::load(settingsPath());
        QVERIFY(ini.has_value());
        QCOMPARE(QString::fromStdString(ini->read("OPERATOR", "FOOTER2")),
                 QStringLiteral("Footer two"));
        // LogoText holds the logo mode, now 0.
        QCOMPARE(QString::fromStdString(ini->read("OPERATOR", "LogoText")), QStringLiteral("0"));
        QCOMPARE(QString::fromStdString(ini->read("SITE", "site3")), QStringLiteral("Hall 3"));
        // The logo path is still written while mode 0 hides the picture.
        QCOMPARE(QString::fromStdString(ini->read("OPERATOR", "Logo")), logo);
        QCOMPARE(heading.logoMode(), 0);
    }

    void personalDataLoadsJpegAndKeepsMissingLogoEmpty() {
        const QString jpeg = dir_.filePath(QStringLiteral("logo.jpg"));
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(jpeg, "JPEG"));
        Doc doc(dir_);
        PrintoutHeading& heading = doc.document.heading();
        heading.setText(PrintoutHeading::Logo, "/nonexistent/logo.bmp");
        heading.setLogoMode(1);
        ScriptedInteraction ui;
        // This is the answer the open-file question gives when Load is clicked at 416.
        ui.openFileAnswers.push_back(jpeg.toStdString());
        TPersonalData dlg(doc.undo, ui);
        dlg.show();
        QVERIFY(dlg.OpImage->pixmap().isNull()); // missing file: empty, no message
        QVERIFY(ui.messages.empty());
        QTest::mouseClick(dlg.LoadBtn, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(dlg.workingLogo()), jpeg);
        QVERIFY(!dlg.OpImage->pixmap().isNull());
        // Cancel discards the loaded JPEG. The heading keeps the missing path it had.
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(heading.text(PrintoutHeading::Logo)),
                 QStringLiteral("/nonexistent/logo.bmp"));
    }

    // A logo that is gone or is no picture shows no picture, whatever was shown before: when
    // the dialog opens again, and after Load.
    void logoThatCannotBeShownLeavesTheImageEmpty_data() {
        QTest::addColumn<QByteArray>("bytes"); // empty: the file is missing
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("BM this is no bitmap");
    }
    void logoThatCannotBeShownLeavesTheImageEmpty() {
        QFETCH(QByteArray, bytes);
        const QString good = dir_.filePath(QStringLiteral("good.png"));
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(good));
        const QString bad = dir_.filePath(QStringLiteral("bad.bmp"));
        // dir_ is shared by every row, so a bad.bmp left by the "not a picture" row must not be
        // there in the "missing" row.
        QFile::remove(bad);
        if (!bytes.isEmpty()) {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        Doc doc(dir_);
        PrintoutHeading& heading = doc.document.heading();
        heading.setText(PrintoutHeading::Logo, good.toStdString());
        heading.setLogoMode(1);
        ScriptedInteraction ui;
        TPersonalData dlg(doc.undo, ui);
        dlg.show();
        QVERIFY(!dlg.OpImage->pixmap().isNull());
        QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);

        // The heading changes while the dialog is hidden. Showing it again reloads the logo from
        // the heading and clears the picture shown before.
        heading.setText(PrintoutHeading::Logo, bad.toStdString());
        dlg.show();
        QVERIFY(dlg.OpImage->pixmap().isNull());

        // Loading the good file and then the bad one shows that a later failed Load clears a
        // picture an earlier Load set.
        ui.openFileAnswers.push_back(good.toStdString());
        QTest::mouseClick(dlg.LoadBtn, Qt::LeftButton);
        QVERIFY(!dlg.OpImage->pixmap().isNull());
        ui.openFileAnswers.push_back(bad.toStdString());
        QTest::mouseClick(dlg.LoadBtn, Qt::LeftButton);
        QVERIFY(dlg.OpImage->pixmap().isNull());
        // Neither the failed show nor the failed Load raised a message.
        QVERIFY(ui.messages.empty());
    }

    // What the user types in the heading and comments dialogs is kept in the code page of the
    // language when it fits there, and as UTF-8 when it does not.
    void typedTextEncoding_data() {
        // In the third row the C with caron has no 1252 byte, so the whole text is stored as
        // UTF-8. Its plain letters keep their single bytes there.
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("slovene letters in 1250") << 1250 << QString::fromUtf8("Kuča Šola")
                                                 << QByteArray("Ku\xE8"
                                                               "a \x8A"
                                                               "ola");
        QTest::newRow("western letters in 1252")
            << 1252 << QString::fromUtf8("Café") << QByteArray("Caf\xE9");
        QTest::newRow("C with caron does not fit 1252") << 1252 << QString::fromUtf8("Kuča")
                                                        << QByteArray("Ku\xC4\x8D"
                                                                      "a");
        QTest::newRow("ohm sign fits no code page")
            << 1250 << QString::fromUtf8("Riso 10 M\u2126") << QByteArray("Riso 10 M\xE2\x84\xA6");
    }
    void typedTextEncoding() {
        QFETCH(int, codePage);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        // The code page is global and is set before the dialogs convert what is typed.
        setDisplayCodePage(codePage);
        Doc doc(dir_);
        PrintoutHeading& heading = doc.document.heading();
        PrintoutComments& comments = doc.document.comments();
        ScriptedInteraction ui;
        TPersonalData dlg(doc.undo, ui);
        dlg.show();
        dlg.Site2->setText(typed);
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        TCommentBox box(doc.undo);
        box.show();
        box.Comments->setPlainText(QStringLiteral("first\n") + typed);
        QTest::mouseClick(box.OkBtn, Qt::LeftButton);
        // 1252 is restored before any check can end the test early, so the tests after this one
        // run with it.
        setDisplayCodePage(1252);

        QCOMPARE(QByteArray::fromStdString(heading.text(PrintoutHeading::Site2)), stored);
        QCOMPARE(QByteArray::fromStdString(comments.line(2)), stored);
        const auto ini = IniDocument::load(settingsPath());
        QVERIFY(ini.has_value());
        QCOMPARE(QByteArray::fromStdString(ini->read("SITE", "site2")), stored);
        QCOMPARE(QByteArray::fromStdString(ini->read("COMMENTS", "comm2")), stored);
    }

    // OK in a dialog the user did not change writes the bytes that were there, also bytes the
    // code page does not define; a comment line keeps its bytes when lines above it go.
    void untouchedTextKeepsItsBytes() {
        // Under 1250, the bytes at 516 and 518 cover text the code page holds, UTF-8 it could
        // hold, and a byte it leaves undefined.
        setDisplayCodePage(1250);
        const std::string codePage = "\xC8rka"; // Črka in 1250
        const std::string utf8 = "\xC5\xA0ola"; // Šola in UTF-8, which 1250 could hold
        const std::string undefined = "a\x98"
                                      "b"; // 0x98 means nothing in 1250
        Doc doc(dir_);
        PrintoutHeading& heading = doc.document.heading();
        heading.setText(PrintoutHeading::Op1, codePage);
        heading.setText(PrintoutHeading::Op2, utf8);
        heading.setText(PrintoutHeading::Site1, undefined);
        PrintoutComments& comments = doc.document.comments();
        comments.setLine(1, codePage);
        comments.setLine(2, utf8);
        comments.setLine(3, undefined);
        ScriptedInteraction ui;
        TPersonalData dlg(doc.undo, ui);
        dlg.show();
        // Neither dialog is edited before OK. Both must write back the bytes they were given, not
        // a conversion of the text they showed.
        QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        TCommentBox box(doc.undo);
        box.show();
        QTest::mouseClick(box.OkBtn, Qt::LeftButton);
        QCOMPARE(heading.text(PrintoutHeading::Op1), codePage);
        QCOMPARE(heading.text(PrintoutHeading::Op2), utf8);
        QCOMPARE(heading.text(PrintoutHeading::Site1), undefined);
        QCOMPARE(comments.line(1), codePage);
        QCOMPARE(comments.line(2), utf8);
        QCOMPARE(comments.line(3), undefined);

        // Showing the box again reloads the memo from the comments just stored.
        box.show();
        // A cursor made on the document starts at position 0, so the selection is the first line.
        QTextCursor c(box.Comments->document());
        c.select(QTextCursor::LineUnderCursor);
        c.removeSelectedText();
        c.deleteChar(); // the line break: the other lines move up
        QTest::mouseClick(box.OkBtn, Qt::LeftButton);
        setDisplayCodePage(1252);
        // The remaining lines move up one place and keep their bytes. The old third line's place
        // is now empty.
        QCOMPARE(comments.line(1), utf8);
        QCOMPARE(comments.line(2), undefined);
        QCOMPARE(comments.line(3), std::string());
    }
};

// QTEST_MAIN builds the application object and runs every private slot in turn. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(PrintoutHeadingTest)
#include "test_ui_printoutheading.moc"
