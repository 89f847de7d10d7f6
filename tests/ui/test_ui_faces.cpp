// SPDX-License-Identifier: GPL-3.0-or-later
// One file and one ZARN.INI through both faces: what the main window's commands make and what
// the zarnctl commands make are the same bytes. The saved file (Save As against convert), the
// text export (Export against export), the archive's record (the archive window's Add against
// archive add) and the report (Print Preview's Save as PDF against report, compared as text).
// The language is Slovenian and the file's place names hold bytes that code pages 1250 and
// 1252 read differently ("Socket črna", "ČBlock A"), so a face that worked out another code page
// would show. The protocol typed through the protocol window and through `zarnctl protocol
// set` is the same bytes too.
#include "MainWindowSteps.h"
#include "ProtocolWindowSteps.h"
#include "UiTestSupport.h"
#include "archive/Archive.h"
#include "archive/ArchiveLocation.h"
#include "core/base/TextRoutines.h"
#include "support/ScriptedInteraction.h"
#include "ui/ArchiveWindow.h"
#include "ui/ExportDlg.h"
#include "ui/Form1.h"
#include "ui/Preview.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <sstream>

using namespace zarn;
namespace za = zarn::archive;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything an archive add stores of one inspection, but the moment it was archived.
std::string storedRecord(const QString& archiveFile) {
    auto archive = za::Archive::open(za::archiveLocation(archiveFile.toStdString()));
    const auto list = archive->list();
    if (list.size() != 1)
        return "inspections: " + std::to_string(list.size());
    const auto record = archive->load(list[0].id);
    if (!record)
        return "no record";
    std::ostringstream out;
    out << "name " << record->fileName << "\ntime "
        << (record->fileTime ? std::to_string(*record->fileTime) : "none") << "\nfamily "
        << record->family << "\nhash " << list[0].hash << "\noperator " << record->operatorLines
        << "\nsite " << record->siteLines << "\nfooter " << record->footerLines << "\ncomments "
        << record->comments << "\nbytes " << record->bytes.size() << '\n';
    for (const za::ResultRecord& r : record->results)
        out << r.place << '|' << r.object << '.' << r.block << '.' << r.element << '|'
            << r.functionCode << ' ' << r.function << '|' << r.result << '|' << r.parameters << '|'
            << r.failed << '\n';
    return out.str();
}

// Pastes `text` into the widget with the focus by its key, Ctrl+V.
void pasteKeys(QWidget* w, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

// The radio button `index` of a group box.
QRadioButton* radio(QGroupBox* group, int index) {
    return group->findChildren<QRadioButton*>()[index];
}

} // namespace

class FacesTest : public QObject {
    Q_OBJECT

private slots:
    void bothFacesMakeTheSameBytes() {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (pdftotext.isEmpty() || pdfinfo.isEmpty())
            QSKIP("poppler-utils (pdftotext, pdfinfo) are not installed");
        qputenv("TZ", "UTC");
        tzset();
        test::ProgramDir dir;
        dir.writeSettings("[SETUP]\r\nLanguage=2\r\n"
                          "[TabFONTS]\r\nFontName=DejaVu Sans Mono\r\nFontSize=9\r\n"
                          "FontBold=1\r\n[MARGINS]\r\nMarginLeft=3,5\r\nMarginTop=1.5\r\n"
                          "MarginRight=2\r\nMarginBottom=2\r\n"
                          "[OPERATOR]\r\nOP1=Settings operator\r\nFOOTER=Settings footer\r\n");
        const auto zarnctl = [&dir](const QStringList& args) { return test::zarnctlIn(dir, args); };

        // The file as zarn writes it, with "črna" in code page 1250 ("èrna" in 1252).
        const QString source = QStringLiteral(ZARN_SOURCE_DIR "/tests/data/structfile/rich.zrn");
        QVERIFY(readAll(source).contains("Socket \xe8rna"));
        const QString plan = dir.file(QStringLiteral("plan.zrn"));
        QCOMPARE(zarnctl({QStringLiteral("convert"), source, QStringLiteral("-o"), plan}).first, 0);

        // zarnctl.
        const QString cliZrn = dir.file(QStringLiteral("cli.zrn"));
        const QString cliTxt = dir.file(QStringLiteral("cli.TXT"));
        const QString cliArchive = dir.file(QStringLiteral("cli.sqlite"));
        const QString cliPdf = dir.file(QStringLiteral("cli.pdf"));
        QCOMPARE(zarnctl({QStringLiteral("convert"), plan, QStringLiteral("-o"), cliZrn}).first, 0);
        QCOMPARE(zarnctl({QStringLiteral("export"), plan, QStringLiteral("-o"), cliTxt,
                          QStringLiteral("--col"), QStringLiteral("semicolon"),
                          QStringLiteral("--row"), QStringLiteral("lf")})
                     .first,
                 0);
        QCOMPARE(zarnctl({QStringLiteral("archive"), QStringLiteral("add"),
                          QStringLiteral("--archive"), cliArchive, plan})
                     .first,
                 0);
        const auto report = zarnctl({QStringLiteral("report"), plan, QStringLiteral("-o"), cliPdf});
        QCOMPARE(report.first, 0);
        // The file's logo is missing: both faces say so, once.
        QCOMPARE(report.second.count("The logo"), 1);

        // The desktop, through the main window's commands.
        const QString deskZrn = dir.file(QStringLiteral("desktop.zrn"));
        const QString deskTxt = dir.file(QStringLiteral("desktop.TXT"));
        const QString deskArchive = dir.file(QStringLiteral("desktop.sqlite"));
        const QString deskPdf = dir.file(QStringLiteral("desktop.pdf"));
        qputenv("ZARN_ARCHIVE", deskArchive.toUtf8());
        const auto unsetArchive = qScopeGuard([] { qunsetenv("ZARN_ARCHIVE"); });
        ScriptedInteraction ui;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(form.startUp());
        QCOMPARE(form.document().codePage(), 1250);
        test::waitForTheJob(form.operations(), [&] { form.openStartupFile(plan.toStdString()); });
        QVERIFY(form.document().saved());

        // File › Archive… › Add, while the document is the file unchanged.
        ui.answers = {modal::Ok};
        bool archived = false;
        const auto archiveStep = test::onNextModal([&](QWidget* window) {
            auto* archive = qobject_cast<ArchiveWindow*>(window);
            QVERIFY(archive);
            // The archive is opened by a job once the window shows.
            test::waitForTheJobs(form.operations());
            test::clickAndWaitForTheJob(form.operations(), archive->AddBtn);
            archived = archive->List->rowCount() == 1;
            QTest::mouseClick(test::named<QPushButton>(*archive, "CloseBtn"), Qt::LeftButton);
        });
        test::chooseFromFileMenu(form, "Archive1");
        QVERIFY(archived);

        // File › Export with ";" and LF.
        ui.saveFileAnswers = {deskTxt.toStdString()};
        const auto exportStep = test::onNextModal([&](QWidget*) {
            auto* dlg = test::named<TExportDlg>(form, "TExportDlg");
            radio(dlg->ColDelimiter, 1)->click();
            radio(dlg->RowDelimiter, 2)->click();
            QTest::mouseClick(dlg->OKbtn, Qt::LeftButton);
        });
        test::waitForTheJob(form.operations(), [&] { form.Export1Click(); });

        // File › Print Preview › Save as PDF.
        test::named<QAction>(form, "PrintPreview1")->trigger();
        test::waitForTheJobs(form.operations());
        auto* preview = test::named<TPreview>(form, "TPreview");
        ui.saveFileAnswers = {deskPdf.toStdString()};
        test::clickAndWaitForTheJob(form.operations(), preview->IcoSavePdf);
        preview->close();

        // File › Save As.
        ui.saveFileAnswers = {deskZrn.toStdString()};
        test::waitForTheJob((form).operations(),
                            [&] { test::named<QAction>(form, "SaveAs1")->trigger(); });
        QCOMPARE(form.document().currentFileName(), deskZrn.toStdString());

        QCOMPARE(ui.messages.size(), size_t(2));
        QCOMPARE(ui.messages[0].type, DialogType::Information); // added, in Slovenian
        QVERIFY(ui.messages[1].text.find("The logo") != std::string::npos);

        // The saved file.
        const QByteArray saved = readAll(deskZrn);
        QVERIFY(saved.contains("Socket \xe8rna"));
        QCOMPARE(saved, readAll(cliZrn));
        QCOMPARE(saved, readAll(plan));
        // The export: "č" in UTF-8.
        const QByteArray exported = readAll(deskTxt);
        QVERIFY(exported.contains("Socket \xc4\x8drna"));
        QCOMPARE(exported, readAll(cliTxt));
        // The archive's record.
        const std::string record = storedRecord(deskArchive);
        QVERIFY2(record.find("name plan.zrn\n") != std::string::npos, record.c_str());
        QVERIFY2(record.find("time none") == std::string::npos, record.c_str());
        QVERIFY2(record.find("\xc4\x8c"
                             "Block A / Socket|") != std::string::npos,
                 record.c_str());
        QCOMPARE(record, storedRecord(cliArchive));
        // The report: the same text in the same places, both called after the file.
        const auto run = [](const QString& program, const QStringList& args) {
            QProcess p;
            p.start(program, args);
            p.waitForFinished(30000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        const QString fromDesktop =
            run(pdftotext, {QStringLiteral("-layout"), deskPdf, QStringLiteral("-")});
        QVERIFY(fromDesktop.contains(QStringLiteral("head 0")));
        QVERIFY(fromDesktop.contains(QStringLiteral("Ozemljitev")));
        QVERIFY(fromDesktop.contains(QStringLiteral("Socket")));
        QCOMPARE(run(pdftotext, {QStringLiteral("-layout"), cliPdf, QStringLiteral("-")}),
                 fromDesktop);
        for (const QString& pdf : {deskPdf, cliPdf})
            QVERIFY(run(pdfinfo, {pdf})
                        .contains(QRegularExpression(QStringLiteral("(?m)^Title: +plan\\.zrn$"))));
    }

    // What is typed into the protocol, with the keys of the protocol window and through
    // `zarnctl protocol set`, is stored alike: in the document's code page (Slovenian, 1250),
    // a pasted TAB of an edit and a pasted line break of a cell mended the same way.
    void protocolTypedThroughBothFacesIsTheSameBytes() {
        test::ProgramDir dir;
        dir.writeSettings("[SETUP]\r\nLanguage=2\r\n");
        const auto zarnctl = [&dir](const QStringList& args) { return test::zarnctlIn(dir, args); };
        const QString source = QStringLiteral(ZARN_SOURCE_DIR "/tests/data/structfile/rich.zrn");
        const QString filled = dir.file(QStringLiteral("filled.zrn"));
        QCOMPARE(zarnctl({QStringLiteral("protocol"), QStringLiteral("fill"), source,
                          QStringLiteral("-o"), filled})
                     .first,
                 0);

        ScriptedInteraction ui;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(form.startUp());
        QCOMPARE(form.document().codePage(), 1250);
        test::waitForTheJob(form.operations(), [&] { form.openStartupFile(filled.toStdString()); });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const TProtocol& protocol = form.document().protocol();
        int schedule = 0;
        for (int n = protocol.pageCount(); n >= 1; --n)
            if (protocol.entry(n).kind == PageKind::BlockMeasurement)
                schedule = n;
        QVERIFY(schedule > 0);
        QCOMPARE(protocol.entry(1).kind, PageKind::Object);

        // The desktop: the keys, and Ctrl+V for what keys cannot type.
        using namespace test::protocol;
        ProtocolWindow* p = test::openProtocolWindow(form);
        QVERIFY(p);
        p->showPage(1);
        // The file's pages have values: they are chosen whole and typed over.
        QLineEdit* four = edit(*p, 4);
        QTest::mouseClick(four, Qt::LeftButton);
        QTest::keyClick(four, Qt::Key_A, Qt::ControlModifier);
        typeKeys(four, QStringLiteral("Omre\u017Eje TN-\u010C"));
        QLineEdit* five = edit(*p, 5);
        QTest::mouseClick(five, Qt::LeftButton);
        QTest::keyClick(five, Qt::Key_A, Qt::ControlModifier);
        pasteKeys(five, QStringLiteral("Elektro\tpodjetje"));
        QTest::keyClick(five, Qt::Key_Tab);
        p->showPage(schedule);
        QTableView* t = table(*p, 1);
        typeIntoCell(t, 0, 2, QStringLiteral("C 16"));
        typeIntoCell(t, 0, 3, QStringLiteral("16,0 A"));
        typeIntoCell(t, 0, 10, QStringLiteral("> 300"));
        typeIntoCell(t, 0, 4, QStringLiteral("\u010D"));
        // A cell's editor takes a pasted second line.
        const QModelIndex remark = t->model()->index(0, 4);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(remark).center());
        QTest::keyClick(t, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != t);
        QTest::keyClick(editor, Qt::Key_End);
        pasteKeys(editor, QStringLiteral("2,5\nmm"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), t);
        const QString deskZrn = dir.file(QStringLiteral("desktop.zrn"));
        ui.saveFileAnswers = {deskZrn.toStdString()};
        test::waitForTheJob((form).operations(),
                            [&] { test::named<QAction>(form, "SaveAs1")->trigger(); });
        QCOMPARE(form.document().currentFileName(), deskZrn.toStdString());

        // zarnctl, with the text the window shows.
        const QString cliZrn = dir.file(QStringLiteral("cli.zrn"));
        const QString page = QString::number(schedule);
        QCOMPARE(zarnctl({QStringLiteral("protocol"),
                          QStringLiteral("set"),
                          filled,
                          QStringLiteral("-o"),
                          cliZrn,
                          QStringLiteral("--page"),
                          QStringLiteral("1"),
                          QStringLiteral("--field"),
                          QStringLiteral("edit:4"),
                          QStringLiteral("--value"),
                          QStringLiteral("Omre\u017Eje TN-\u010C"),
                          QStringLiteral("--field"),
                          QStringLiteral("edit:5"),
                          QStringLiteral("--value"),
                          QStringLiteral("Elektro\tpodjetje"),
                          QStringLiteral("--page"),
                          page,
                          QStringLiteral("--field"),
                          QStringLiteral("cell:1,2,2"),
                          QStringLiteral("--value"),
                          QStringLiteral("C 16"),
                          QStringLiteral("--field"),
                          QStringLiteral("cell:1,2,3"),
                          QStringLiteral("--value"),
                          QStringLiteral("16,0 A"),
                          QStringLiteral("--field"),
                          QStringLiteral("cell:1,2,10"),
                          QStringLiteral("--value"),
                          QStringLiteral("> 300"),
                          QStringLiteral("--field"),
                          QStringLiteral("cell:1,2,4"),
                          QStringLiteral("--value"),
                          QStringLiteral("\u010D2,5\nmm")})
                     .first,
                 0);

        const QByteArray saved = readAll(deskZrn);
        QVERIFY(saved.contains("Omre\x9eje TN-\xc8\r\n")); // code page 1250
        QVERIFY(saved.contains("Elektro podjetje\r\n"));   // TAB mended
        QVERIFY(saved.contains("\xe8"
                               "2,5\x02mm\r\n")); // line break mended
        QCOMPARE(saved, readAll(cliZrn));
    }

    // Fill from Results through the protocol window's menu and `zarnctl protocol fill` write
    // the same bytes for results above the measuring range and names with accents (code page
    // 1250 and UTF-8), in Slovenian; the window's findings are zarnctl's.
    void overRangeAndAccentsFillTheSameThroughBothFaces() {
        test::ProgramDir dir;
        dir.writeSettings("[SETUP]\r\nLanguage=2\r\n");
        ScriptedInteraction ui;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(form.startUp());
        Document& doc = form.document();
        QCOMPARE(doc.codePage(), 1250);
        const NodeHandle board = test::addNode(doc.tree(), NoNode, "Razdelilnik \xE8", 1, 1);
        const char* names[] = {"Kuhinja \xE8",
                               "Stra\xDF"
                               "e \xE4",
                               "Kopalnica \xCE\xA9", "Vrt"};
        for (int e = 1; e <= 4; ++e)
            test::addNode(doc.tree(), board, names[e - 1], 13, e);
        ResultsTable& results = doc.results();
        results.setCell(1, 0, "id");
        const auto result = [&results](int element, int function, const char* r) {
            const int row = results.addRow();
            results.setCell(col::Ids, row, "1\r1\r" + std::to_string(element));
            results.setCell(col::Names, row, "001\r001\rx\r6,13");
            results.setCell(col::Function, row, std::to_string(function) + "\rname");
            results.setCell(col::RValues, row, r);
        };
        result(1, 3, "004003OVER");
        result(1, 3, "0040030.3");
        result(2, 3, "004003OVER");
        result(2, 1, "0010010.2");
        result(3, 3, "004003>999");
        result(3, 5, "006001OVER");
        result(4, 3, "004003>999");
        result(4, 8, "012010OVER");
        const QString source = dir.file(QStringLiteral("over.zrn"));
        QVERIFY(doc.writeTo(source.toStdString()));

        const QString cliZrn = dir.file(QStringLiteral("cli.zrn"));
        QCOMPARE(test::zarnctlIn(dir, {QStringLiteral("protocol"), QStringLiteral("fill"), source,
                                       QStringLiteral("-o"), cliZrn})
                     .first,
                 0);

        test::waitForTheJob(form.operations(), [&] { form.openStartupFile(source.toStdString()); });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ProtocolWindow* p = test::openProtocolWindow(form);
        QVERIFY(p);
        QSignalSpy filled(p, &ProtocolWindow::filled);
        test::protocol::choose(*p, p->ProtocolMenu, p->FillFromResults1);
        QVERIFY(filled.count() == 1 || filled.wait(10000));
        const QString deskZrn = dir.file(QStringLiteral("desktop.zrn"));
        ui.saveFileAnswers = {deskZrn.toStdString()};
        test::waitForTheJob(form.operations(),
                            [&] { test::named<QAction>(form, "SaveAs1")->trigger(); });
        const QByteArray saved = readAll(deskZrn);
        QVERIFY(saved.contains("Kuhinja \xE8\t"));
        QCOMPARE(saved, readAll(cliZrn));

        std::vector<std::string> messages;
        for (const Finding& f : p->findings())
            if (f.kind != FindingKind::NotMeasured)
                messages.push_back(f.message);
        const std::vector<std::string> expected = {
            "Tokokrog Kuhinja \xC4\x8D: Riso 0,3 M\xCE\xA9 je pod 1 M\xCE\xA9",
            "Tokokrog Kopalnica \xCE\xA9: Zloop nad merilnim obmo\xC4\x8Djem",
            "RCD \xC5\xA1t. 4: RCD ni izklopil v \xC4\x8D"
            "asu preskusa"};
        for (const std::string& m : expected)
            QVERIFY2(std::find(messages.begin(), messages.end(), m) != messages.end(),
                     (m + " among:\n" + text::join(messages, '\n')).c_str());
    }
};

QTEST_MAIN(FacesTest)
#include "test_ui_faces.moc"
