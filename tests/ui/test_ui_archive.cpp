// SPDX-License-Identifier: GPL-3.0-or-later
// File › Archive… against a real SQLite archive in a temporary folder: search, open, compare,
// the printed comparison saved as PDF, a language switch while comparing, Add twice, an
// archive that is locked, read-only or out of reach, and search texts full of SQL's own
// characters — all through the menus, the fields and the buttons, as a user does.
#include "MainWindowSteps.h"
#include "ReportRecorder.h"
#include "UiTestSupport.h"
#include "archive/Archive.h"
#include "archive/ArchiveAdd.h"
#include "archive/ArchiveTexts.h"
#include "archive/InspectionReader.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/ArchiveWindow.h"
#include "ui/CompareMode.h"
#include "ui/Form1.h"
#include "ui/GaugeDlg.h"
#include "ui/JobRunner.h"
#include "ui/Preview.h"
#include "ui/QtInteraction.h"
#include "ui/SelectLanguage.h"
#include "ui/StringGridAll.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <ctime>
#include <filesystem>
#include <sqlite3.h>
#include <unistd.h>

using namespace zarn;
namespace za = zarn::archive;

namespace {

// 2025-05-01 10:00 and 2026-01-10 08:30 UTC; the tests run in UTC.
constexpr int64_t May2025 = 1746093600;
constexpr int64_t Jan2026 = 1768033800;

std::string inspectionBytes(const std::string& site, const std::string& op,
                            const std::string& comment, bool earlier) {
    test::TestDocument d;
    test::fillSample(d.tree, d.table);
    if (earlier) {
        // The earlier inspection of the comparison: the first insulation result lower, the
        // first RCD result passing and the voltage result of place 1.3 not yet measured.
        d.table.setCell(col::RValues, 1, "0040031.0");
        d.table.setCell(col::RValues, 3, "012010312");
        d.table.deleteRow(5);
    }
    d.heading.setText(PrintoutHeading::Site1, site);
    d.heading.setText(PrintoutHeading::Op1, op);
    d.comments.setLine(1, comment);
    return d.write();
}

std::string fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// While it lives, the process acts as nobody when it runs as root, whom permissions do not
// stop.
class AsNobody {
public:
    explicit AsNobody(bool on) : on_(on && ::geteuid() == 0) {
        if (on_ && ::seteuid(65534) != 0)
            on_ = false;
    }
    ~AsNobody() {
        if (on_ && ::seteuid(0) != 0)
            qFatal("cannot become root again");
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

private:
    bool on_;
};

struct Fixture {
    test::ProgramDir dir;
    QTemporaryDir archiveDir;
    QString archiveFile;
    ScriptedInteraction ui;
    std::unique_ptr<TForm1> form;

    Fixture() {
        qputenv("TZ", "UTC");
        tzset();
        archiveFile = archiveDir.filePath(QStringLiteral("archive.sqlite"));
        qputenv("ZARN_ARCHIVE", archiveFile.toUtf8());
        form = std::make_unique<TForm1>(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
    }
    ~Fixture() { qunsetenv("ZARN_ARCHIVE"); }
    TForm1& w() { return *form; }

    bool start() { return test::startWithSample(*form); }
    // Archives the bytes under `name`, dated `time`; the id.
    int64_t seed(const std::string& bytes, const std::string& name, int64_t time) {
        auto read = za::readInspection(bytes, name, time, form->session().program().namef(),
                                       form->document().codePage());
        return za::Archive::open(za::archiveLocation(std::nullopt))->add(read.record).id;
    }

    void chooseFromFileMenu(const char* entry) { test::chooseFromFileMenu(*form, entry); }
    // Clicks Add and waits for the add to end.
    void add(ArchiveWindow& a) { test::clickAndWaitForTheJob(form->operations(), a.AddBtn); }
    // Chooses File › Archive… and runs `inside` on the window once it shows; closes the
    // window afterwards when `inside` left it open. False when no window showed.
    bool inArchiveWindow(const std::function<void(ArchiveWindow&)>& inside,
                         const char* entry = "Archive1") {
        bool shown = false;
        const auto windowStep = test::onNextModal([&](QWidget* modal) {
            auto* window = qobject_cast<ArchiveWindow*>(modal);
            shown = window != nullptr;
            if (window) {
                // The archive is opened and listed by a job once the window shows.
                test::waitForTheJobs(form->operations());
                inside(*window);
            }
            if (modal->isVisible())
                QTest::mouseClick(test::named<QPushButton>(*modal, "CloseBtn"), Qt::LeftButton);
        });
        chooseFromFileMenu(entry);
        return shown;
    }
    void selectLanguage(int index) { test::selectLanguage(*form, index); }
    QString label(const char* name) { return test::named<QLabel>(*form, name)->text(); }
    std::vector<std::string> viewCells() { return test::viewCells(*form); }
};

// The rows of the list as the user reads them, cells joined by "|".
QStringList listed(const ArchiveWindow& w) {
    QStringList rows;
    for (int r = 0; r < w.List->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < w.List->columnCount(); ++c)
            cells << w.List->item(r, c)->text();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList listedFiles(const ArchiveWindow& w) {
    QStringList files;
    for (int r = 0; r < w.List->rowCount(); ++r)
        files << w.List->item(r, 3)->text();
    return files;
}

// The runner of the main window that `w` (or a window of it) belongs to.
JobRunner& runnerOf(QWidget* w) {
    QWidget* window = w->window();
    while (window->parentWidget())
        window = window->parentWidget()->window();
    return *window->findChild<JobRunner*>(QString(), Qt::FindDirectChildrenOnly);
}

// Waits for the archive's jobs that a step of `w` started.
void waitForTheArchive(QWidget* w) {
    test::waitForTheJobs(runnerOf(w));
}

// Replaces what a field holds by typing, then presses Enter there and waits for the search.
void typeAndSearch(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    waitForTheArchive(field);
}

void clickRow(ArchiveWindow& w, int row) {
    QTest::mouseClick(w.List->viewport(), Qt::LeftButton, {},
                      w.List->visualItemRect(w.List->item(row, 0)).center());
}

} // namespace

class ArchiveTest : public QObject {
    Q_OBJECT
private slots:
    void searchCompareprintSwitchLanguageAndOpen() {
        Fixture f;
        QVERIFY(f.start());
        TForm1& w = f.w();
        const std::string earlier =
            inspectionBytes("Riverside Primary School", "J. Smith", "Periodic", true);
        QCOMPARE(f.seed(earlier, "earlier.zrn", May2025), int64_t(1));
        QCOMPARE(f.seed(inspectionBytes("Hillside Depot", "A. Jones", "New board", false),
                        "depot.zrn", Jan2026),
                 int64_t(2));

        // Search, then Compare with the inspection found.
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            QCOMPARE(a.windowTitle(), QStringLiteral("Inspection archive"));
            QVERIFY(a.LocationLab->text().endsWith(f.archiveFile));
            QCOMPARE(listed(a),
                     (QStringList{"2026-01-10 08:30|Hillside Depot|A. Jones|depot.zrn|12|4",
                                  "2025-05-01 10:00|Riverside Primary School|J. Smith|"
                                  "earlier.zrn|11|3"}));
            QVERIFY(!a.OpenBtn->isEnabled());
            QVERIFY(!a.CompareBtn->isEnabled());
            typeAndSearch(a.SiteEdit, QStringLiteral("riverSIDE"));
            QCOMPARE(listedFiles(a), QStringList{"earlier.zrn"});
            typeAndSearch(a.FromEdit, QStringLiteral("2025-05-02"));
            QCOMPARE(listedFiles(a), QStringList{});
            QCOMPARE(a.CountLab->text(), QStringLiteral("Inspections found: 0"));
            // A date the user mistyped is named, and the list stays as it was.
            typeAndSearch(a.FromEdit, QStringLiteral("2025-13-01"));
            QCOMPARE(f.ui.messages.size(), size_t(1));
            QCOMPARE(f.ui.messages[0].text,
                     std::string("This is not a date (YYYY-MM-DD or YYYY-MM-DD HH:MM):\r"
                                 "2025-13-01"));
            f.ui.messages.clear();
            typeAndSearch(a.FromEdit, QStringLiteral("2025-05-01"));
            typeAndSearch(a.UntilEdit, QStringLiteral("2025-05-01"));
            QCOMPARE(listedFiles(a), QStringList{"earlier.zrn"});
            typeAndSearch(a.SiteEdit, QString());
            typeAndSearch(a.OperatorEdit, QStringLiteral("smith"));
            QCOMPARE(listedFiles(a), QStringList{"earlier.zrn"});
            clickRow(a, 0);
            QVERIFY(a.CompareBtn->isEnabled());
            test::clickAndWaitForTheJob(runnerOf(&a), a.CompareBtn);
        }));
        QVERIFY(f.ui.messages.empty());
        QVERIFY(w.compareMode()->active());
        QCOMPARE(f.label("ComparedWithLab"),
                 QStringLiteral("Compared with:\nearlier.zrn (archive:1, 2025-05-01 10:00)"));
        QCOMPARE(f.label("SummaryLab"),
                 QStringLiteral("Summary:\n9 unchanged, 2 changed, 1 new, 0 gone; 1 new failure, "
                                "0 failure fixed, 3 still failing"));

        // The printed comparison names the archived inspection, and is saved as PDF.
        auto* preview = test::named<TPreview>(w, "TPreview");
        preview->Prn().setFixedGeometry(test::a4At(300));
        f.chooseFromFileMenu("PrintComparison1");
        QVERIFY(preview->isVisible());
        const test::DrawnPage page = test::drawnPage(preview->Prn(), 1);
        QVERIFY(page.has(QStringLiteral("Comparison of inspections")));
        QVERIFY(page.has(QStringLiteral("changed, new failure")));
        QVERIFY2(page.textList().join(QLatin1Char(' ')).contains(QStringLiteral("archive:1")),
                 qPrintable(page.textList().join(QLatin1Char(' '))));
        const QString pdf = f.archiveDir.filePath(QStringLiteral("comparison.pdf"));
        f.ui.saveFileAnswers = {pdf.toStdString()};
        test::clickAndWaitForTheJob(w.operations(), preview->IcoSavePdf);
        QCOMPARE(fileBytes(pdf).substr(0, 5), std::string("%PDF-"));
        preview->close();

        // A language switch while comparing: the command, the window and the panel follow.
        f.selectLanguage(1);
        QCOMPARE(test::named<QAction>(w, "Archive1")->text(), QStringLiteral("Arhi&v..."));
        QVERIFY(f.label("SummaryLab").startsWith(QStringLiteral("Povzetek:\n9 nespremenjeno")));
        QVERIFY(f.label("ComparedWithLab").contains(QStringLiteral("earlier.zrn (archive:1, ")));
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            QCOMPARE(a.windowTitle(), QStringLiteral("Arhiv pregledov"));
            QCOMPARE(a.List->horizontalHeaderItem(1)->text(), QStringLiteral("Objekt"));
            QCOMPARE(a.CompareBtn->text(), QStringLiteral("&Primerjaj"));
        }));
        f.selectLanguage(0);
        QCOMPARE(test::named<QAction>(w, "Archive1")->text(), QStringLiteral("Ar&chive..."));

        // Open: the data in the window is asked about first, then the inspection is the
        // document, named after its file and not saved.
        w.document().setSaved(false);
        f.ui.answers = {modal::No};
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            typeAndSearch(a.TextEdit, QStringLiteral("periodic"));
            QCOMPARE(listedFiles(a), QStringList{"earlier.zrn"});
            // A double click: the first click chooses the row, the second opens it.
            clickRow(a, 0);
            QTest::mouseDClick(a.List->viewport(), Qt::LeftButton, {},
                               a.List->visualItemRect(a.List->item(0, 0)).center());
            waitForTheArchive(&a);
        }));
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(f.ui.messages[0].type, DialogType::Confirmation);
        QCOMPARE(w.windowTitle(), QStringLiteral("zarn: earlier.zrn[*]"));
        QVERIFY(!w.document().saved());
        QCOMPARE(w.document().fileBytes().bytes, earlier);
        QCOMPARE(w.document().heading().text(PrintoutHeading::Site1),
                 std::string("Riverside Primary School"));
        // Compared with itself now.
        QCOMPARE(w.compareMode()->comparison()->summary.changed, 0);

        // Closing asks; Cancel keeps the window and its data.
        f.ui.messages.clear();
        f.ui.answers = {modal::Cancel};
        QVERIFY(!w.close());
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QVERIFY(w.isVisible());
        // Save asks where to write (after the PDF's question), proposing the original name,
        // also after a language switch.
        f.selectLanguage(1);
        f.selectLanguage(0);
        f.ui.saveFileAnswers = {std::nullopt};
        test::waitForTheJob(w.operations(), [&] { w.Save1Click(); });
        QCOMPARE(f.ui.saveFileRequests.size(), size_t(2));
        QCOMPARE(f.ui.saveFileRequests.back().proposedName, std::string("earlier.zrn"));
        QVERIFY(!std::filesystem::exists("earlier.zrn"));
        w.document().setSaved(true);
    }

    // File › Compare with Archived Inspection…: the same list, where a double click compares
    // and leaves the document as it was.
    void compareWithArchivedInspectionByDoubleClick() {
        Fixture f;
        QVERIFY(f.start());
        TForm1& w = f.w();
        f.seed(inspectionBytes("Riverside Primary School", "J. Smith", "Periodic", true),
               "earlier.zrn", May2025);
        const std::string before = w.document().fileBytes().bytes;
        QVERIFY(f.inArchiveWindow(
            [&](ArchiveWindow& a) {
                QCOMPARE(listedFiles(a), QStringList{"earlier.zrn"});
                clickRow(a, 0);
                QTest::mouseDClick(a.List->viewport(), Qt::LeftButton, {},
                                   a.List->visualItemRect(a.List->item(0, 0)).center());
                waitForTheArchive(&a);
                QVERIFY(!a.isVisible());
            },
            "CompareWithArchive1"));
        QVERIFY(f.ui.messages.empty());
        QVERIFY(w.compareMode()->active());
        QCOMPARE(f.label("SummaryLab"),
                 QStringLiteral("Summary:\n9 unchanged, 2 changed, 1 new, 0 gone; 1 new failure, "
                                "0 failure fixed, 3 still failing"));
        QCOMPARE(w.document().fileBytes().bytes, before);
        // From File › Archive… the same double click opens again.
        f.ui.answers = {modal::No};
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            clickRow(a, 0);
            QTest::mouseDClick(a.List->viewport(), Qt::LeftButton, {},
                               a.List->visualItemRect(a.List->item(0, 0)).center());
            waitForTheArchive(&a);
        }));
        QCOMPARE(w.windowTitle(), QStringLiteral("zarn: earlier.zrn[*]"));
        w.document().setSaved(true);
    }

    // Add archives the document as Save would write it; twice keeps one, and an inspection
    // opened from the archive is that inspection again.
    void addTwiceKeepsOne() {
        Fixture f;
        QVERIFY(f.start());
        f.w().document().setSaved(false);
        // The two messages of Add, then No when Open asks about the document in the window.
        f.ui.answers = {modal::Ok, modal::Ok, modal::No};
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            QCOMPARE(a.List->rowCount(), 0);
            f.add(a);
            QCOMPARE(a.List->rowCount(), 1);
            QCOMPARE(a.List->item(0, 3)->text(),
                     QString::fromStdString(f.w().document().currentFileName()));
            f.add(a);
            QCOMPARE(a.List->rowCount(), 1);
            QVERIFY(!a.List->selectedItems().isEmpty());
            test::clickAndWaitForTheJob(f.w().operations(), a.OpenBtn);
        }));
        QCOMPARE(f.ui.messages.size(), size_t(3));
        QCOMPARE(f.ui.messages[0].text, std::string("The document was added to the archive."));
        QCOMPARE(f.ui.messages[1].text,
                 std::string("The archive holds this inspection already; it was not added "
                             "again."));
        QCOMPARE(f.ui.messages[2].type, DialogType::Confirmation);
        f.ui.messages.clear();
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) { f.add(a); }));
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(f.ui.messages[0].text,
                 std::string("The archive holds this inspection already; it was not added "
                             "again."));
        QCOMPARE(za::Archive::open(za::archiveLocation(std::nullopt))->list().size(), size_t(1));

        // A document without results is not archived.
        f.w().document().setSaved(true);
        f.w().New1Click();
        f.ui.messages.clear();
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) { f.add(a); }));
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(f.ui.messages[0].text, std::string("The document holds no results to archive."));
        QCOMPARE(za::Archive::open(za::archiveLocation(std::nullopt))->list().size(), size_t(1));
    }

    // An archive of the previous version is brought up to date when the window opens it, its
    // values computed with the language's unit names: a circuit tested at 250 V is held to
    // 0.5 MΩ (version 6 held every insulation to 1 MΩ).
    void upgradeTakesTheLanguagesUnitNames() {
        Fixture f;
        QVERIFY(f.start());
        f.seed(test::siteInspectionBytes("2. 5. 2025", "2. 5. 2029",
                                         {{2, "Bell", "0.7", "0.9", "250"}}),
               "selv.zrn", May2025);
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(f.archiveFile.toUtf8().constData(), &raw), SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw,
                              "UPDATE zarn_circuit_value SET limit_value = '1' WHERE"
                              " column_name = 'Riso'; UPDATE zarn_inspection SET computed = 6;"
                              " UPDATE zarn_schema SET version = 6",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(raw);
        QVERIFY(f.inArchiveWindow([](ArchiveWindow& a) { QCOMPARE(a.List->rowCount(), 1); }));
        auto archive = za::Archive::open(za::archiveLocation(std::nullopt),
                                         za::Archive::DefaultBusyMs, za::Archive::Access::Read);
        const auto sites = archive->sites("");
        QCOMPARE(sites.size(), size_t(1));
        const HistoryTable t = archive->circuitHistory(sites[0].key);
        QVERIFY(!t.circuits.empty() && t.circuits[0].cells[0]);
        QCOMPARE(t.circuits[0].column, TrendColumn::Riso);
        QCOMPARE(t.circuits[0].cells[0]->limit, std::optional<double>(0.5));
        QVERIFY(!t.circuits[0].cells[0]->failed);
    }

    // An archive of 1,000 inspections of the previous version: the window shows at once and
    // answers input while the upgrade runs on the worker with its progress; Cancel in the real
    // progress window stops it, and the file is as it was, byte for byte. Search then opens
    // and upgrades it to the end. Closing the window during the upgrade stops it the same way,
    // and the window goes once it has stopped.
    void cancelledUpgradeLeavesTheArchiveAsItWas_data() {
        QTest::addColumn<bool>("byClose");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Close") << true;
    }
    void cancelledUpgradeLeavesTheArchiveAsItWas() {
        QFETCH(bool, byClose);
        test::ProgramDir dir;
        QTemporaryDir archiveDir;
        const QString archiveFile = archiveDir.filePath(QStringLiteral("archive.sqlite"));
        qputenv("ZARN_ARCHIVE", archiveFile.toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("ZARN_ARCHIVE"); });
        {
            const NamefTables namef;
            auto read =
                za::readInspection(test::siteInspectionBytes("2. 5. 2025", "2. 5. 2029",
                                                             {{2, "Bell", "0.7", "0.9", "250"}}),
                                   "old.zrn", May2025, namef, 1252);
            za::Archive::open(za::archiveLocation(std::nullopt))->add(read.record);
        }
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(archiveFile.toUtf8().constData(), &raw), SQLITE_OK);
        std::string copies = "BEGIN; CREATE TEMP TABLE c AS SELECT * FROM zarn_inspection;";
        for (int i = 2; i <= 1000; ++i)
            copies += " UPDATE c SET id = " + std::to_string(i) + ", content_hash = 'copy" +
                      std::to_string(i) + "'; INSERT INTO zarn_inspection SELECT * FROM c;";
        copies += " INSERT INTO zarn_file SELECT i.id, f.bytes FROM zarn_inspection i, zarn_file f"
                  " WHERE f.inspection_id = 1 AND i.id > 1;"
                  " UPDATE zarn_inspection SET computed = 6; UPDATE zarn_schema SET version = 6;"
                  " COMMIT;";
        QCOMPARE(sqlite3_exec(raw, copies.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        const std::string before = fileBytes(archiveFile);

        // The desktop's own interaction and progress window.
        TForm1 w(ProgramPaths::resolve("/nonexistent", dir.path()), nullptr);
        QVERIFY(test::startWithSample(w));
        auto* gauge = w.findChild<TGaugeDlg*>();
        QVERIFY(gauge);
        QSignalSpy progressed(gauge->ProgressBar, &QProgressBar::valueChanged);
        bool shown = false;
        const auto windowStep = test::onNextModal([&](QWidget* modal) {
            auto* a = qobject_cast<ArchiveWindow*>(modal);
            QVERIFY(a);
            shown = true;
            QVERIFY(w.operations().busy());
            QVERIFY(!a->SearchBtn->isEnabled());
            // The upgrade shows its progress; meanwhile the window takes typing.
            QVERIFY(progressed.wait(120000));
            QVERIFY(gauge->isVisible());
            QCOMPARE(gauge->windowTitle(), QStringLiteral("Bringing the archive up to date"));
            a->SiteEdit->setFocus();
            QTest::keyClicks(a->SiteEdit, QStringLiteral("old"));
            QCOMPARE(a->SiteEdit->text(), QStringLiteral("old"));
            QVERIFY(progressed.wait(120000));
            QVERIFY(w.operations().busy());
            if (byClose) {
                QTest::mouseClick(a->CloseBtn, Qt::LeftButton);
                QVERIFY(a->isVisible());
                test::waitForTheJobs(w.operations());
                QCoreApplication::sendPostedEvents();
                QVERIFY(!a->isVisible());
                QVERIFY(!gauge->isVisible());
                QVERIFY(gauge->ProgressBar->value() < 100);
                QVERIFY(fileBytes(archiveFile) == before);
                return;
            }
            QTest::mouseClick(gauge->CancelBtn, Qt::LeftButton);
            test::waitForTheJobs(w.operations());
            QVERIFY(!gauge->isVisible());
            QVERIFY(gauge->ProgressBar->value() < 100);
            QCOMPARE(a->List->rowCount(), 0);
            QCOMPARE(a->CountLab->text(),
                     QStringLiteral("The archive was not brought up to date; Search tries again."));
            QVERIFY(!a->AddBtn->isEnabled());
            QVERIFY(!a->HistoryBtn->isEnabled());
            QVERIFY(a->SearchBtn->isEnabled());
            QVERIFY(fileBytes(archiveFile) == before);
            QVERIFY(!QFile::exists(archiveFile + QStringLiteral("-journal")));
            // Search tries again, and this time the upgrade runs to its end.
            typeAndSearch(a->SiteEdit, QString());
            QVERIFY(!gauge->isVisible());
            QCOMPARE(a->List->rowCount(), 1000);
            QVERIFY(a->HistoryBtn->isEnabled());
            QTest::mouseClick(a->CloseBtn, Qt::LeftButton);
        });
        test::chooseFromFileMenu(w, "Archive1");
        QVERIFY(shown);
        if (byClose) {
            QVERIFY(fileBytes(archiveFile) == before);
            return;
        }
        QCOMPARE(za::Archive::open(za::archiveLocation(std::nullopt), za::Archive::DefaultBusyMs,
                                   za::Archive::Access::Read)
                     ->schemaVersion(),
                 za::Archive::SchemaVersion);
    }

    // Add shows its progress; Cancel there keeps nothing of the document in the archive.
    void cancelledAddKeepsNothing() {
        Fixture f;
        QVERIFY(f.start());
        f.ui.cancelAtCheck = 1;
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            f.add(a);
            QCOMPARE(a.List->rowCount(), 0);
        }));
        QCOMPARE(f.ui.caption, std::string("Adding to the archive"));
        QVERIFY(!f.ui.progressVisible);
        QVERIFY(f.ui.messages.empty());
        QCOMPARE(za::Archive::open(za::archiveLocation(std::nullopt))->list().size(), size_t(0));
        f.ui.cancelAtCheck.reset();
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            f.add(a);
            QCOMPARE(a.List->rowCount(), 1);
        }));
    }

    // Closing the window while its add runs, by any means, cancels the add and closes the
    // window once the add has ended; nothing of the archive is freed under it.
    void closeDuringAddWaitsForItsEnd_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("title bar close") << "titlebar";
    }
    void closeDuringAddWaitsForItsEnd() {
        QFETCH(QString, how);
        Fixture f;
        QVERIFY(f.start());
        bool closed = false;
        bool closedAtOnce = true;
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            f.ui.whenProgressShows = [&] {
                if (closed || f.ui.caption != "Adding to the archive")
                    return;
                closed = true;
                if (how == "button")
                    QTest::mouseClick(a.CloseBtn, Qt::LeftButton);
                else if (how == "escape")
                    QTest::keyClick(&a, Qt::Key_Escape);
                else
                    test::clickCloseButton(a);
                closedAtOnce = !a.isVisible();
            };
            f.add(a);
            QVERIFY(closed);
            QCoreApplication::sendPostedEvents();
            QVERIFY(!a.isVisible());
        }));
        f.ui.whenProgressShows = nullptr;
        QVERIFY(!closedAtOnce);
        QVERIFY(f.ui.messages.empty());
        QCOMPARE(za::Archive::open(za::archiveLocation(std::nullopt))->list().size(), size_t(0));
    }

    // Add clicked again while the first add runs starts nothing, and the main window's
    // commands stay disabled until the add has ended.
    void addClickedTwiceRunsOnce() {
        Fixture f;
        QVERIFY(f.start());
        f.ui.answers = {modal::Ok};
        bool clicked = false;
        bool addEnabled = true;
        bool saveEnabled = true;
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            f.ui.whenProgressShows = [&] {
                if (clicked || f.ui.caption != "Adding to the archive")
                    return;
                clicked = true;
                QTest::mouseClick(a.AddBtn, Qt::LeftButton);
                addEnabled = a.AddBtn->isEnabled();
                saveEnabled = test::named<QAction>(f.w(), "Save1")->isEnabled();
            };
            f.add(a);
            QCOMPARE(a.List->rowCount(), 1);
            QVERIFY(a.AddBtn->isEnabled());
        }));
        f.ui.whenProgressShows = nullptr;
        QVERIFY(clicked);
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QVERIFY(!addEnabled);
        QVERIFY(!saveEnabled);
        QCOMPARE(f.ui.messages[0].text, std::string("The document was added to the archive."));
        QVERIFY(test::named<QAction>(f.w(), "Save1")->isEnabled());
    }

    // Cancel is withdrawn once the add can no longer be stopped; pressed after its last look,
    // the message says that Cancel came too late and the document was added.
    void cancelTooLateSaysTheDocumentWasAdded() {
        Fixture f;
        QVERIFY(f.start());
        std::vector<bool> offered; // whether Cancel was shown, at each look at it
        f.ui.cancelWhen = [&] {
            offered.push_back(f.ui.cancelButtonVisible);
            return !f.ui.cancelButtonVisible; // pressed as it went
        };
        f.ui.answers = {modal::Ok};
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            f.add(a);
            QCOMPARE(a.List->rowCount(), 1);
        }));
        f.ui.cancelWhen = nullptr;
        QVERIFY(!offered.empty());
        QVERIFY(offered.front());
        QVERIFY(!offered.back());
        QCOMPARE(f.ui.messages.size(), size_t(1));
        QCOMPARE(f.ui.messages[0].text,
                 std::string("Cancel came too late: the document was added to the archive."));
        QCOMPARE(za::Archive::open(za::archiveLocation(std::nullopt))->list().size(), size_t(1));
    }

    // The real progress window of an add in three batches: Cancel clicked at the last batch
    // stops the add; once the add can no longer be stopped, Cancel is gone, and neither a
    // click where it was, nor Escape, nor the window's close button raises the flag.
    void cancelOfTheRealProgressWindow_data() {
        QTest::addColumn<bool>("clickAtLastBatch");
        QTest::newRow("clicked in time") << true;
        QTest::newRow("clicked too late") << false;
    }
    void cancelOfTheRealProgressWindow() {
        QFETCH(bool, clickAtLastBatch);
        QTemporaryDir folder;
        const za::Location location{za::Location::Kind::Sqlite,
                                    folder.filePath(QStringLiteral("a.sqlite")).toStdString()};
        auto archive = za::Archive::open(location);
        struct Pressing : QtInteraction {
            TGaugeDlg* gauge = nullptr;
            bool clickAtLastBatch = false;
            bool cancelGone = false;
            void progressCount(int done, int total) override {
                QtInteraction::progressCount(done, total);
                if (clickAtLastBatch && done == total)
                    QTest::mouseClick(gauge->CancelBtn, Qt::LeftButton);
            }
            void progressCancelVisible(bool visible) override {
                QtInteraction::progressCancelVisible(visible);
                if (visible || !gauge->isVisible())
                    return;
                cancelGone = gauge->CancelBtn->isHidden();
                QTest::mouseClick(gauge, Qt::LeftButton, {}, gauge->CancelBtn->geometry().center());
                QTest::keyClick(gauge, Qt::Key_Escape);
                gauge->close();
            }
        } ui;
        TGaugeDlg gauge(ui.cancelFlag());
        ui.setGauge(&gauge);
        ui.gauge = &gauge;
        ui.clickAtLastBatch = clickAtLastBatch;
        const NamefTables namef;
        const za::ArchiveAdd added = za::addToArchive(
            [&]() -> za::Archive& { return *archive; },
            {test::sampleFileBytes("real", 900), "real.zrn", std::nullopt, false, "Adding"}, namef,
            1252, ui);
        QVERIFY(!gauge.isVisible());
        if (clickAtLastBatch) {
            QCOMPARE(added.status, za::ArchiveAdd::Status::Cancelled);
            QCOMPARE(archive->list().size(), size_t(0));
        } else {
            QVERIFY(ui.cancelGone);
            QCOMPARE(added.status, za::ArchiveAdd::Status::Added);
            QVERIFY(!added.cancelledTooLate);
            QVERIFY(!ui.cancelRequested());
            QCOMPARE(archive->list().size(), size_t(1));
        }
    }

    // An archive that cannot be written or reached gives a clear message; the document, the
    // archive file and the list stay as they were.
    void archiveTroubleLosesNothing_data() {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("says");
        QTest::newRow("locked") << QStringLiteral("locked")
                                << QStringLiteral("is locked by another program");
        QTest::newRow("read-only")
            << QStringLiteral("read-only") << QStringLiteral("cannot be written");
        QTest::newRow("server out of reach")
            << QStringLiteral("server") << QStringLiteral("postgresql://zarn:***@/x");
        // libpq reads the URL's host from the middle of such a password, and quotes it.
        QTest::newRow("password with a raw / ? and @")
            << QStringLiteral("raw password") << QStringLiteral("postgresql://zarn:***@/x");
    }
    void archiveTroubleLosesNothing() {
        QFETCH(QString, trouble);
        QFETCH(QString, says);
        Fixture f;
        QVERIFY(f.start());
        f.seed(inspectionBytes("Riverside", "Smith", "", true), "earlier.zrn", May2025);
        const std::string archiveBefore = fileBytes(f.archiveFile);
        f.w().document().setSaved(false);
        const auto cellsBefore = f.viewCells();
        f.w().archiveWindow()->setLockWait(100);

        sqlite3* other = nullptr;
        if (trouble == QStringLiteral("locked")) {
            QCOMPARE(sqlite3_open(f.archiveFile.toUtf8().constData(), &other), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else if (trouble == QStringLiteral("read-only")) {
            namespace fs = std::filesystem;
            fs::permissions(f.archiveDir.path().toStdString(),
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
            fs::permissions(f.archiveFile.toStdString(),
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        } else if (trouble == QStringLiteral("server")) {
            qputenv("ZARN_ARCHIVE", "postgresql://zarn:secret@/x?host=/nonexistent&port=1");
        } else {
            qputenv("ZARN_ARCHIVE", "postgresql://zarn:sec/re?t@Qx7@/x?host=/nonexistent&port=1");
        }
        const bool server =
            trouble.endsWith(QStringLiteral("password")) || trouble == QStringLiteral("server");
        QString location;
        {
            AsNobody nobody(trouble == QStringLiteral("read-only"));
            QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
                location = a.LocationLab->text();
                QCOMPARE(a.List->rowCount(), server ? 0 : 1);
                f.add(a);
                QCOMPARE(a.List->rowCount(), server ? 0 : 1);
            }));
        }
        for (const char* piece : {"secret", "sec", "re?t", "Qx7"})
            QVERIFY2(!location.contains(QLatin1String(piece)), qPrintable(location));
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        QVERIFY(!f.ui.messages.empty());
        for (const auto& m : f.ui.messages) {
            QCOMPARE(m.type, DialogType::Error);
            QVERIFY2(m.text.starts_with("The archive cannot be used:\r"), m.text.c_str());
            QVERIFY2(m.text.find(says.toStdString()) != std::string::npos, m.text.c_str());
            for (const char* piece : {"secret", "sec", "re?t", "Qx7"})
                QVERIFY2(m.text.find(piece) == std::string::npos, m.text.c_str());
        }
        QCOMPARE(fileBytes(f.archiveFile), archiveBefore);
        QVERIFY(f.viewCells() == cellsBefore);
        QVERIFY(!f.w().document().saved());
        QVERIFY(!f.ui.progressVisible);
        f.w().document().setSaved(true);
    }

    // Quotes, "%", "_", backslashes and SQL in a search field are searched for as they are.
    // A file in the home folder is shown as ~/...; a home of "/" does not make every path one.
    void locationIsShortenedOnlyInsideTheHome_data() {
        QTest::addColumn<bool>("homeIsTheFolder");
        QTest::newRow("home holds the archive") << true;
        QTest::newRow("home is /") << false;
    }
    void locationIsShortenedOnlyInsideTheHome() {
        QFETCH(bool, homeIsTheFolder);
        Fixture f;
        QVERIFY(f.start());
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", homeIsTheFolder ? f.archiveDir.path().toUtf8() : QByteArray("/"));
        QString shown;
        const bool opened =
            f.inArchiveWindow([&](ArchiveWindow& a) { shown = a.LocationLab->text(); });
        qputenv("HOME", home);
        QVERIFY(opened);
        if (homeIsTheFolder)
            QVERIFY2(shown.endsWith(QStringLiteral(" ~/archive.sqlite")), qPrintable(shown));
        else
            QVERIFY2(shown.endsWith(f.archiveFile) && !shown.contains(u'~'), qPrintable(shown));
    }

    void searchTextsAreNeverSql_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quote in site")
            << QStringLiteral("site") << QStringLiteral("o'brien") << QStringList{"obrien.zrn"};
        QTest::newRow("percent alone")
            << QStringLiteral("site") << QStringLiteral("%") << QStringList{"obrien.zrn"};
        QTest::newRow("underscore alone")
            << QStringLiteral("site") << QStringLiteral("_") << QStringList{"drop.zrn"};
        QTest::newRow("statement")
            << QStringLiteral("site") << QStringLiteral("'; DROP TABLE") << QStringList{"drop.zrn"};
        QTest::newRow("double quotes")
            << QStringLiteral("operator") << QStringLiteral("\"boss\"") << QStringList{"slash.zrn"};
        QTest::newRow("backslash")
            << QStringLiteral("operator") << QStringLiteral("a\\b") << QStringList{"slash.zrn"};
        QTest::newRow("always true")
            << QStringLiteral("text") << QStringLiteral("' OR '1'='1") << QStringList{};
        QTest::newRow("comment dashes")
            << QStringLiteral("text") << QStringLiteral("--") << QStringList{"drop.zrn"};
        QTest::newRow("star and brackets")
            << QStringLiteral("text") << QStringLiteral("[*]") << QStringList{"obrien.zrn"};
    }
    void searchTextsAreNeverSql() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        // One window and archive for every row: the rows only search.
        if (!searchFixture_) {
            searchFixture_ = std::make_unique<Fixture>();
            QVERIFY(searchFixture_->start());
            searchFixture_->seed(inspectionBytes("50% O'Brien's", "Tom", "see [*] below", false),
                                 "obrien.zrn", May2025);
            searchFixture_->seed(
                inspectionBytes("x_y'; DROP TABLE zarn_inspection; --", "Ann", "-- done", false),
                "drop.zrn", May2025 + 60);
            searchFixture_->seed(inspectionBytes("Mill", "\"Boss\" a\\b", "", false), "slash.zrn",
                                 May2025 + 120);
        }
        Fixture& f = *searchFixture_;
        // The archive of this fixture, whichever ran last.
        qputenv("ZARN_ARCHIVE", f.archiveFile.toUtf8());
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            QLineEdit* edit = field == QStringLiteral("site")       ? a.SiteEdit
                              : field == QStringLiteral("operator") ? a.OperatorEdit
                                                                    : a.TextEdit;
            typeAndSearch(edit, typed);
            QCOMPARE(listedFiles(a), found);
            typeAndSearch(edit, QString());
            QCOMPARE(a.List->rowCount(), 3);
        }));
        QVERIFY(f.ui.messages.empty());
    }

    // "Due for re-test": each site by its latest inspection, its next test before the day
    // typed (or 60 days from today), the next tests that are no date after them; the search
    // fields narrow it down, a mistyped day is named, and unticking brings the list back.
    void dueForRetestFilter() {
        Fixture f;
        QVERIFY(f.start());
        f.seed(test::sampleFileBytes("Kranj", 4, {{"K-1", "1.3.2024", "1.3.2027"}}), "kranj1.zrn",
               May2025);
        f.seed(test::sampleFileBytes("Kranj", 6, {{"K-2", "2.2.2026", "2030-01-01"}}), "kranj2.zrn",
               Jan2026);
        f.seed(test::sampleFileBytes("Bled", 4, {{"B-1", "1.2.2026", "1. 3. 2027"}}), "bled.zrn",
               May2025);
        f.seed(test::sampleFileBytes("Celje", 4, {{"C-1", "", "in spring"}}), "celje.zrn", May2025);
        f.seed(test::sampleFileBytes("Ecka", 4), "ecka.zrn", May2025);
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            QCOMPARE(a.List->rowCount(), 5);
            QCOMPARE(a.DueCheck->text(), QStringLiteral("&Due for re-test before:"));
            QCOMPARE(a.DueEdit->placeholderText(),
                     QString::fromStdString(
                         isoDate(dateOfDay(dayNumber(za::localToday()) + za::DueAheadDays))));
            a.DueEdit->setFocus();
            QTest::keyClicks(a.DueEdit, QStringLiteral("2. 3. 2027"));
            QTest::mouseClick(a.DueCheck, Qt::LeftButton);
            waitForTheArchive(&a);
            QVERIFY(a.DueCheck->isChecked());
            QCOMPARE(a.List->columnCount(), 7);
            QCOMPARE(a.List->horizontalHeaderItem(6)->text(), QStringLiteral("Next test"));
            QCOMPARE(listed(a),
                     (QStringList{"2025-05-01 10:00|Site Bled|Operator Bled|bled.zrn|4|1|"
                                  "2027-03-01",
                                  "2025-05-01 10:00|Site Celje|Operator Celje|celje.zrn|4|1|"
                                  "in spring (not a date)"}));
            QCOMPARE(a.CountLab->text(),
                     QStringLiteral("Sites due for re-test: 1, next test not a date: 1"));
            // The later day makes Kranj's latest inspection due; its earlier one never shows.
            typeAndSearch(a.DueEdit, QStringLiteral("2030-01-02"));
            QCOMPARE(listedFiles(a), (QStringList{"bled.zrn", "kranj2.zrn", "celje.zrn"}));
            typeAndSearch(a.SiteEdit, QStringLiteral("kranj"));
            QCOMPARE(listedFiles(a), QStringList{"kranj2.zrn"});
            clickRow(a, 0);
            QVERIFY(a.OpenBtn->isEnabled());
            // A mistyped day is named, and the list stays as it was.
            typeAndSearch(a.DueEdit, QStringLiteral("1.13.2027"));
            QCOMPARE(f.ui.messages.size(), size_t(1));
            QCOMPARE(f.ui.messages[0].text,
                     std::string("This is not a date (2027-03-01, 1.3.2027 or 1. 3. 2027):\r"
                                 "1.13.2027"));
            f.ui.messages.clear();
            QCOMPARE(listedFiles(a), QStringList{"kranj2.zrn"});
            // Unticked with the space bar: every inspection of the search again.
            a.DueCheck->setFocus();
            QTest::keyClick(a.DueCheck, Qt::Key_Space);
            waitForTheArchive(&a);
            QVERIFY(!a.DueCheck->isChecked());
            QCOMPARE(a.List->columnCount(), 6);
            QCOMPARE(listedFiles(a), (QStringList{"kranj2.zrn", "kranj1.zrn"}));
            QCOMPARE(a.CountLab->text(), QStringLiteral("Inspections found: 2"));
        }));
        QVERIFY(f.ui.messages.empty());
        f.selectLanguage(1);
        QVERIFY(f.inArchiveWindow([&](ArchiveWindow& a) {
            QCOMPARE(a.DueCheck->text(), QStringLiteral("Po&novni preizkus pred:"));
            typeAndSearch(a.DueEdit, QString());
            QTest::mouseClick(a.DueCheck, Qt::LeftButton);
            waitForTheArchive(&a);
            QCOMPARE(a.List->horizontalHeaderItem(6)->text(), QStringLiteral("Ponovni preizkus"));
            QVERIFY(a.CountLab->text().startsWith(QStringLiteral("Objekti za ponovni preizkus:")));
        }));
        f.selectLanguage(0);
    }

    void cleanupTestCase() { searchFixture_.reset(); }

private:
    std::unique_ptr<Fixture> searchFixture_;
};

QTEST_MAIN(ArchiveTest)
#include "test_ui_archive.moc"
