// SPDX-License-Identifier: GPL-3.0-or-later
// File › Export: the export format dialog and the export it starts from the main window.
#include "UiTestSupport.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/ExportDlg.h"
#include "ui/Form1.h"
#include "ui/SelectLanguage.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <memory>

using namespace zarn;

namespace {

QRadioButton* radio(QGroupBox* group, int index) {
    // Gives null when `index` is past the last radio button, because QList::value returns a
    // default pointer when out of range.
    return group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).value(index);
}

// Index of the checked radio button of a group, -1 for none.
int checked(QGroupBox* group) {
    // Only direct children are counted, in the same order radio() uses, so an index returned here
    // can be passed to radio().
    const auto radios = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < radios.size(); ++i)
        if (radios[i]->isChecked())
            return i;
    return -1;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so the later startsWith checks fail
    // instead of the test stopping with an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds a program directory, a temporary output directory and the main window built on them; the
// window is made in the constructor body, after every other member exists.
struct Fixture {
    test::ProgramDir dir;
    QTemporaryDir out;
    // Answers the window's file questions from saveFileAnswers and records each request in
    // saveFileRequests.
    ScriptedInteraction ui;
    std::unique_ptr<TForm1> form;

    Fixture() {
        form = std::make_unique<TForm1>(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
    }
    // Full path of `name` inside the temporary output directory, as the std::string the document
    // API takes.
    std::string outFile(const char* name) const { return (out.path() + "/" + name).toStdString(); }
};

} // namespace

class ExportTest : public QObject {
    Q_OBJECT
private slots:
    // The dialog starts at TAB and CR LF; OK takes what the groups show, Cancel and closing
    // the window put them back.
    void dialogKeepsWhatOkTook() {
        TExportDlg dlg;
        // A fresh dialog reports the default format and shows the first radio button of each group
        // checked.
        QCOMPARE(dlg.format(), ExportFormat{});
        QCOMPARE(checked(dlg.ColDelimiter), 0);
        QCOMPARE(checked(dlg.RowDelimiter), 0);
        // The step must be set up before exec(), which blocks; its handler runs once the dialog
        // shows as a modal window.
        const auto okStep = test::onNextModal([&](QWidget*) {
            radio(dlg.ColDelimiter, 1)->click();
            radio(dlg.RowDelimiter, 1)->click();
            dlg.OKbtn->click();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        // Index 1 of the column group is the semicolon and index 1 of the row group is CR.
        const ExportFormat semicolonCr{ColumnDelimiter::Semicolon, RowDelimiter::Cr};
        QCOMPARE(dlg.format(), semicolonCr);

        const auto cancelStep = test::onNextModal([&](QWidget*) {
            radio(dlg.ColDelimiter, 0)->click();
            radio(dlg.RowDelimiter, 2)->click();
            dlg.Cancelbtn->click();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        // Cancel restores what OK last took (1 and 1), not the clicked 0 and 2.
        QCOMPARE(dlg.format(), semicolonCr);
        QCOMPARE(checked(dlg.ColDelimiter), 1);
        QCOMPARE(checked(dlg.RowDelimiter), 1);

        const auto closeStep = test::onNextModal([&](QWidget* w) {
            radio(dlg.RowDelimiter, 0)->click();
            w->close();
        });
        // Only the revert is checked here: the row group goes back from 0 to 1.
        dlg.exec();
        QCOMPARE(dlg.format(), semicolonCr);
        QCOMPARE(checked(dlg.RowDelimiter), 1);
    }

    // From the main window: the chosen delimiters reach the file, stay for the next export
    // and survive a language switch, which only changes the dialog's texts.
    void mainWindowExportAndLanguageSwitch() {
        Fixture f;
        TForm1& w = *f.form;
        QVERIFY(w.startUp());
        test::fillSample(w.document());
        w.document().setCurrentFileName(f.outFile("site.zrn"));

        // The answer has no extension; the export adds ".TXT", so the file read below is
        // first.TXT.
        f.ui.saveFileAnswers = {f.outFile("first")};
        const auto formatStep = test::onNextModal([&](QWidget* dlg) {
            // The modal window shown is the main window's own TExportDlg child, found by its
            // object name.
            QCOMPARE(dlg, static_cast<QWidget*>(test::named<TExportDlg>(w, "TExportDlg")));
            QCOMPARE(test::named<TExportDlg>(w, "TExportDlg")->windowTitle(),
                     QStringLiteral("Export Format"));
            radio(test::named<TExportDlg>(w, "TExportDlg")->ColDelimiter, 1)->click();
            // Row index 2 is LF, which is why the file read below holds no CR.
            radio(test::named<TExportDlg>(w, "TExportDlg")->RowDelimiter, 2)->click();
            test::named<TExportDlg>(w, "TExportDlg")->OKbtn->click();
        });
        // Runs the click and waits for the job it starts to end, so the file exists before it is
        // read.
        test::waitForTheJob(w.operations(), [&] { w.Export1Click(); });
        QCOMPARE(f.ui.saveFileRequests.size(), size_t(1));
        // The proposed name is the document's name with its extension replaced: site.zrn becomes
        // site.TXT.
        QCOMPARE(QString::fromStdString(f.ui.saveFileRequests[0].proposedName),
                 QString::fromStdString(f.outFile("site.TXT")));
        QCOMPARE(QString::fromStdString(f.ui.saveFileRequests[0].title),
                 QStringLiteral("Export to"));
        const QByteArray first = readAll(QString::fromStdString(f.outFile("first.TXT")));
        // The desktop's export is the core's: the UTF-8 mark, then the layout.
        QVERIFY(first.startsWith("\xEF\xBB\xBF;;\n;;\n;;\n"));
        QVERIFY(first.contains("\nNo.;Place;Function;Results;Parameters\n"
                               "1;Place 1.1;Insulation-resistance;Riso > 1999 M\xCE\xA9;"
                               "Um = 500 V\n"));
        // Neither CR nor TAB appears, so neither default delimiter was written.
        QVERIFY(!first.contains('\r'));
        QVERIFY(!first.contains('\t'));

        // Cancel in the dialog exports nothing and keeps the delimiters.
        const auto cancelStep = test::onNextModal([&](QWidget*) {
            QCOMPARE(checked(test::named<TExportDlg>(w, "TExportDlg")->ColDelimiter), 1);
            QCOMPARE(checked(test::named<TExportDlg>(w, "TExportDlg")->RowDelimiter), 2);
            test::named<TExportDlg>(w, "TExportDlg")->Cancelbtn->click();
        });
        test::waitForTheJob(w.operations(), [&] { w.Export1Click(); });
        // Still one request: the cancelled dialog never asked for a file name.
        QCOMPARE(f.ui.saveFileRequests.size(), size_t(1));

        const auto languageStep = test::onNextModal([](QWidget* dlg) {
            auto* d = qobject_cast<TSelectLanguage*>(dlg);
            // The second button of the language group chooses the language whose texts are
            // compared below.
            d->LangGroup->findChildren<QRadioButton*>()[1]->click();
            d->OKBtn->click();
        });
        w.SelectLanguage1Click();

        f.ui.saveFileAnswers = {f.outFile("second")};
        const auto translatedStep = test::onNextModal([&](QWidget*) {
            QCOMPARE(test::named<TExportDlg>(w, "TExportDlg")->windowTitle(),
                     QStringLiteral("Oblika izvoza"));
            QCOMPARE(test::named<TExportDlg>(w, "TExportDlg")->ColDelimiter->title(),
                     QString::fromUtf8("Ločilo stolpcev"));
            QCOMPARE(radio(test::named<TExportDlg>(w, "TExportDlg")->ColDelimiter, 1)->text(),
                     QString::fromUtf8("Podpičje ;"));
            // The delimiters chosen before the language switch are still checked after it.
            QCOMPARE(checked(test::named<TExportDlg>(w, "TExportDlg")->ColDelimiter), 1);
            QCOMPARE(checked(test::named<TExportDlg>(w, "TExportDlg")->RowDelimiter), 2);
            test::named<TExportDlg>(w, "TExportDlg")->OKbtn->click();
        });
        test::waitForTheJob(w.operations(), [&] { w.Export1Click(); });
        const QByteArray second = readAll(QString::fromStdString(f.outFile("second.TXT")));
        // The second export, made after the switch, begins with the same mark and the same
        // semicolon layout as the first.
        QVERIFY(second.startsWith("\xEF\xBB\xBF;;\n"));
        QVERIFY(!second.contains('\r'));
    }
};

// Builds the application and runs every private slot of ExportTest.
QTEST_MAIN(ExportTest)
#include "test_ui_export.moc"
