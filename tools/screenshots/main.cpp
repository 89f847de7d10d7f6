// SPDX-License-Identifier: GPL-3.0-or-later
// zarn-screenshots OUTDIR [--data DIR]
//
// Takes the pictures of the user guide from the real program: the main window with a
// simulated instrument on COM1, Receive Results run for real, then each window the guide
// shows. Run it through scripts/screenshots.sh, which gives it a display of a fixed size and
// the bundled DejaVu fonts; the pictures come out the same on every run.
//
// DIR holds the language files, help and images (default: the executable's folder, where
// the build copies them). Everything the run writes, ZARN.INI included, stays in a
// temporary folder.
#include "archive/Archive.h"
#include "archive/InspectionReader.h"
#include "core/comm/PortNames.h"
#include "core/session/ProgramPaths.h"
#include "sim/InstrumentSimulator.h"
#include "sim/SimulatorLink.h"
#include "ui/ArchiveWindow.h"
#include "ui/CompareMode.h"
#include "ui/ConfigureCOM.h"
#include "ui/Form1.h"
#include "ui/GaugeDlg.h"
#include "ui/HelpWindow.h"
#include "ui/HistoryWindow.h"
#include "ui/JobRunner.h"
#include "ui/Preview.h"
#include "ui/ResultsPane.h"
#include "ui/StringGridAll.h"
#include "ui/TreeModel.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using zarn::NodeHandle;

// A plausible day's work: a few boards of a small building, enough for one screen.
constexpr int RecordCount = 60;
constexpr QSize MainWindowSize(1000, 620);

// Settings of the run: English, the instrument on COM1 at 9600 baud, a filled-in printout
// heading and comments, and fonts that exist everywhere the bundled DejaVu fonts do.
const char* const Settings = "[SETUP]\r\n"
                             "Language=1\r\n"
                             "COM=1\r\n"
                             "BAUD=4\r\n"
                             "[TabFONTS]\r\n"
                             "FontName=DejaVu Sans Mono\r\n"
                             "FontSize=9\r\n"
                             "[OPERATOR]\r\n"
                             "OP1=J. Smith, electrician\r\n"
                             "OP2=Smith Electrical Services\r\n"
                             "OP3=Phone 01234 567890\r\n"
                             "FOOTER=Periodic inspection of the electrical installation\r\n"
                             "FOOTER2=Report no. 2026-117\r\n"
                             "LogoText=0\r\n"
                             "[SITE]\r\n"
                             "site1=Riverside Primary School\r\n"
                             "site2=14 Mill Lane\r\n"
                             "site3=Springfield\r\n"
                             "[COMMENTS]\r\n"
                             "checks=101\r\n"
                             "comm1=All protective conductors are continuous.\r\n"
                             "comm2=The RCD of the kitchen circuits was replaced on site.\r\n"
                             "comm3=Next inspection due in four years.\r\n";

[[noreturn]] void fail(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

// Lets the windows lay themselves out and paint.
void settle(int ms = 150) {
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    } while (t.elapsed() < ms);
}

bool copyTree(const QDir& from, const QDir& to) {
    for (const QString& name : from.entryList(QDir::Files))
        if (!QFile::copy(from.filePath(name), to.filePath(name)))
            return false;
    for (const QString& sub : from.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!to.mkpath(sub) || !copyTree(QDir(from.filePath(sub)), QDir(to.filePath(sub))))
            return false;
    }
    return true;
}

class Camera {
public:
    explicit Camera(QDir out) : out_(std::move(out)) {}

    void save(const QImage& image, const char* name) const {
        const QString path = out_.filePath(QString::fromLatin1(name));
        // Quality 0 is PNG's strongest compression; the pixels stay exact.
        if (!image.save(path, "PNG", 0))
            fail(QStringLiteral("cannot write %1").arg(path));
        std::printf("%s\n", qPrintable(path));
    }
    void save(QWidget* w, const char* name) const { save(w->grab().toImage(), name); }

    // Triggers `action`, whose window opens modally, and photographs that window once it is
    // on screen; `prepare` may set it up first, `finish` closes it (default: Cancel).
    void modal(QAction* action, const char* name, const std::function<void(QDialog*)>& prepare = {},
               const std::function<void(QDialog*)>& finish = {}) const {
        bool taken = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (taken || !dialog || !dialog->isVisible())
                return;
            taken = true;
            poll.stop();
            if (prepare)
                prepare(dialog);
            settle();
            save(dialog, name);
            if (finish)
                finish(dialog);
            else
                dialog->reject();
        });
        poll.start();
        action->trigger();
        if (!taken)
            fail(QStringLiteral("%1: no window opened").arg(action->objectName()));
    }

private:
    QDir out_;
};

template <class T>
T* named(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        fail(QStringLiteral("%1 has no %2").arg(window.objectName(), QLatin1String(name)));
    return found;
}

// The main window with one of its menus open, as one picture.
QImage withMenuOpen(zarn::TForm1& form, const char* menuName) {
    auto* menu = named<QMenu>(form, menuName);
    form.menuBar()->setActiveAction(menu->menuAction());
    settle(300);
    if (!menu->isVisible())
        fail(QStringLiteral("menu %1 did not open").arg(QLatin1String(menuName)));
    QImage image = form.grab().toImage();
    QPainter painter(&image);
    painter.drawPixmap(form.mapFromGlobal(menu->pos()), menu->grab());
    painter.end();
    menu->close();
    settle();
    return image;
}

// Waits until the window's jobs have ended: a composition's pages are there then.
void waitForJobs(zarn::TForm1& form) {
    while (form.operations().busy()) {
        QEventLoop ended;
        QObject::connect(&form.operations(), &zarn::JobRunner::ended, &ended, &QEventLoop::quit);
        ended.exec();
    }
}

// Chooses the command that opens the print preview and photographs its first page at page
// width.
void previewAtPageWidth(zarn::TForm1& form, const Camera& camera, QAction* command,
                        const char* name, int page = 1, int height = 700) {
    command->trigger();
    waitForJobs(form);
    auto* preview = form.findChild<zarn::TPreview*>();
    if (!preview || !preview->isVisible())
        fail(QStringLiteral("%1: the print preview did not open").arg(command->objectName()));
    for (int n = 1; n < page; ++n)
        preview->IcoRightClick();
    preview->setWindowState(Qt::WindowNoState);
    preview->move(0, 0);
    preview->resize(900, height);
    settle();
    preview->Zoom->setCurrentIndex(zarn::TPreview::PageWidthItem);
    preview->ZoomChange(zarn::TPreview::PageWidthItem);
    settle(300);
    camera.save(preview, name);
    preview->close();
}

// The parts of a structure file apart from the window's document.
struct LooseDocument {
    zarn::TLStr texts;
    zarn::InstallationTree tree;
    zarn::ResultsTable table;
    zarn::PrintoutHeading heading;
    zarn::PrintoutComments comments;
    zarn::TProtocol protocol{texts};
    zarn::StructureParts parts{tree, table, heading, comments, protocol};
};

// A value entry ("QQQUUU" and a number) with its number times `factor`, in as many decimals.
std::string scaledEntry(const std::string& entry, double factor) {
    if (entry.size() <= 6)
        return entry;
    const std::string value = entry.substr(6);
    // Read as the instrument writes it, whatever the locale's decimal mark.
    double v = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (error != std::errc() || end != value.data() + value.size())
        return entry;
    const size_t dot = value.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(value.size() - dot - 1);
    return entry.substr(0, 6) + QString::number(v * factor, 'f', decimals).toStdString();
}

// The same installation inspected earlier: two values otherwise, a failure then that is fixed
// now, a failure now that was not there then, and one result not measured then. `site`,
// `comment` and `factor` make other inspections of the list.
std::string earlierInspection(const std::string& now, const char* site, const char* comment,
                              double factor) {
    LooseDocument d;
    zarn::readStructure(now, d.parts, {});
    d.heading.setText(zarn::PrintoutHeading::Site1, site);
    d.comments.setLine(1, comment);
    int changed = 0;
    bool failureTaken = false;
    bool failureAdded = false;
    for (int row = 1; row < d.table.rowCount(); ++row) {
        const std::string cell = d.table.cell(zarn::col::RValues, row);
        if (!failureTaken && cell.find('!') != std::string::npos) {
            std::string passed = cell;
            std::erase(passed, '!');
            d.table.setCell(zarn::col::RValues, row, passed);
            failureTaken = true;
        } else if (cell.find('\r') == std::string::npos && scaledEntry(cell, factor) != cell) {
            if (changed < 2) {
                d.table.setCell(zarn::col::RValues, row, scaledEntry(cell, factor));
                ++changed;
            } else if (!failureAdded) {
                d.table.setCell(zarn::col::RValues, row, cell + "!");
                failureAdded = true;
            }
        }
    }
    if (d.table.rowCount() > 4)
        d.table.deleteRow(4);
    return zarn::writeStructure(d.parts, zarn::structfile::ProductFamily, {});
}

// Archives the bytes as the file `name`, dated `time` (UTC).
void archiveInspection(zarn::TForm1& form, const std::string& bytes, const std::string& name,
                       int64_t time) {
    auto read = zarn::archive::readInspection(bytes, name, time, form.session().program().namef(),
                                              form.document().codePage());
    zarn::archive::Archive::open(zarn::archive::archiveLocation(std::nullopt))->add(read.record);
}

int run(const QString& outDir, const QString& dataDir) {
    QTemporaryDir programDir;
    if (!programDir.isValid() || !copyTree(QDir(dataDir), QDir(programDir.path())))
        fail(QStringLiteral("cannot copy the program files of %1").arg(dataDir));
    {
        QFile ini(QDir(programDir.path()).filePath(QStringLiteral("ZARN.INI")));
        if (!ini.open(QIODevice::WriteOnly) || ini.write(Settings) < 0)
            fail(QStringLiteral("cannot write %1").arg(ini.fileName()));
    }
    if (!QDir().mkpath(outDir))
        fail(QStringLiteral("cannot create %1").arg(outDir));
    const Camera camera{QDir(outDir)};

    zarn::TForm1 form(zarn::ProgramPaths::resolve({}, programDir.path().toStdString()));
    if (!form.startUp())
        fail(QStringLiteral("the program did not start"));
    // The records come a little slower than the line could carry them, so that the
    // progress window can be seen at work.
    zarn::SimulatorLink instrument(zarn::InstrumentSimulator({zarn::defaultIdentificationPayload(),
                                                              zarn::generatedRecords(RecordCount)}),
                                   zarn::SimulatorPacing{0, 2});
    form.session().useDeviceForRun(0, instrument.slavePath());
    // startUp() maximises the window; a fixed size gives the same picture on every screen.
    form.setWindowState(Qt::WindowNoState);
    form.move(0, 0);
    form.resize(MainWindowSize);
    form.show();
    settle();

    // Receive Results, photographing the progress window half-way.
    bool progressTaken = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* gauge = form.findChild<zarn::TGaugeDlg*>();
        if (progressTaken || !gauge || !gauge->isVisible() || gauge->ProgressBar->value() < 40)
            return;
        progressTaken = true;
        watch.stop();
        camera.save(gauge, "receiving.png");
    });
    watch.start();
    {
        // The reception is a job: its end is waited for.
        QEventLoop received;
        QObject::connect(&form.operations(), &zarn::JobRunner::ended, &received, &QEventLoop::quit);
        named<QAction>(form, "ReceiveResults1")->trigger();
        if (form.operations().busy())
            received.exec();
    }
    watch.stop();
    if (form.document().results().rowCount() < 2)
        fail(QStringLiteral("no results arrived"));
    if (!progressTaken)
        fail(QStringLiteral("the progress window was not seen"));

    // Places get the names an electrician gives them; the first board is shown with the
    // results of all its places.
    zarn::InstallationTree& tree = form.document().tree();
    const std::vector<NodeHandle> boards = tree.children(zarn::NoNode);
    const char* const boardNames[] = {"Main board, ground floor", "First floor board", "Gym board",
                                      "Outbuilding"};
    const char* const placeNames[] = {
        "Classroom 1 sockets", "Classroom 2 sockets", "Kitchen", "Corridor lighting",
        "Staff room",          "Boiler room",         "Toilets", "Outdoor lighting"};
    if (boards.empty())
        fail(QStringLiteral("the tree is empty"));
    for (size_t i = 0; i < boards.size() && i < std::size(boardNames); ++i)
        form.resultsPane().renameNode(boards[i], boardNames[i]);
    const NodeHandle board = boards.front();
    const std::vector<NodeHandle> places = tree.children(board);
    for (size_t i = 0; i < places.size() && i < std::size(placeNames); ++i)
        form.resultsPane().renameNode(places[i], placeNames[i]);
    auto* treeView = named<QTreeView>(form, "Tree");
    treeView->setCurrentIndex(form.treeModel()->indexOf(board));
    settle();
    camera.save(&form, "main-window.png");

    // Configuration > COM Port, as it looks with two adapters plugged in.
    camera.modal(named<QAction>(form, "COMPort1"), "com-port.png", [](QDialog* d) {
        auto* dialog = qobject_cast<zarn::TConfigureCOM*>(d);
        if (!dialog)
            fail(QStringLiteral("the COM Port window is not the expected one"));
        dialog->setPortMap(zarn::ComPortMap::fromDevices(
            {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0", "/dev/ttyACM0"}));
    });
    // Instrument > Instrument's Data, after Receive data.
    camera.modal(named<QAction>(form, "InstrumentsData1"), "instrument-data.png",
                 [](QDialog* d) { named<QPushButton>(*d, "ReceiveBtn")->click(); });
    camera.modal(named<QAction>(form, "OperatorTestSite1"), "heading.png");
    camera.modal(named<QAction>(form, "Comments1"), "comments.png");
    camera.modal(named<QAction>(form, "Export1"), "export.png");

    // File > Archive...: earlier inspections of the school and of other sites, in the
    // default archive of a home of the run's own (shown as ~/.local/share/zarn/...), dated in
    // UTC.
    qputenv("HOME", programDir.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("ZARN_ARCHIVE");
    qputenv("TZ", "UTC");
    tzset();
    {
        const std::string now = form.document().fileBytes().bytes;
        archiveInspection(form,
                          earlierInspection(now, "Riverside Primary School",
                                            "Initial verification of the new boards.", 1.6),
                          "riverside-2021.zrn", 1618912800);
        archiveInspection(form, earlierInspection(now, "Town Hall", "Annual inspection.", 0.9),
                          "town-hall.zrn", 1731921000);
        archiveInspection(
            form, earlierInspection(now, "Riverside Primary School", "Periodic inspection.", 1.3),
            "riverside-2025.zrn", 1747042800);
        archiveInspection(form, earlierInspection(now, "Hillside Depot", "Workshop boards.", 0.8),
                          "hillside-depot.zrn", 1770110400);
    }
    camera.modal(
        named<QAction>(form, "Archive1"), "archive.png",
        [](QDialog* d) {
            auto* window = qobject_cast<zarn::ArchiveWindow*>(d);
            if (!window)
                fail(QStringLiteral("the Archive window is not the expected one"));
            settle();
            window->SiteEdit->setText(QStringLiteral("riverside"));
            window->SearchBtn->click();
            window->List->selectRow(0);
        },
        [](QDialog* d) { named<QPushButton>(*d, "CompareBtn")->click(); });
    if (!form.compareMode()->active())
        fail(QStringLiteral("the comparison did not start"));
    {
        // The panel gives the earlier value of the first marked row (a second line under its
        // number).
        auto* view = named<zarn::TStringGridAll>(form, "TabelaV");
        int marked = 1;
        while (marked + 1 < view->rowCount() &&
               view->cell(0, marked).find('\r') == std::string::npos)
            ++marked;
        view->setCurrentIndex(view->model()->index(marked - 1, 1));
        settle();
        camera.save(&form, "comparison.png");
    }
    previewAtPageWidth(form, camera, named<QAction>(form, "PrintComparison1"),
                       "comparison-print.png");
    named<QAction>(form, "EndComparison1")->trigger();
    settle();

    // The Archive window's History...: the school's circuits over its archived inspections.
    {
        bool taken = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* archive = qobject_cast<zarn::ArchiveWindow*>(QApplication::activeModalWidget());
            if (!archive || !archive->isVisible())
                return;
            poll.stop();
            archive->SiteEdit->setText(QStringLiteral("riverside"));
            archive->SearchBtn->click();
            archive->List->selectRow(0);
            // The History window opens modally over it: a timer of its own finds it.
            QTimer inner;
            inner.setInterval(20);
            QObject::connect(&inner, &QTimer::timeout, [&] {
                auto* history =
                    qobject_cast<zarn::HistoryWindow*>(QApplication::activeModalWidget());
                if (!history || !history->isVisible() || form.operations().busy())
                    return;
                inner.stop();
                history->resize(1000, 720);
                settle(300);
                camera.save(history, "history.png");
                taken = true;
                history->reject();
            });
            inner.start();
            archive->HistoryBtn->click();
            archive->reject();
        });
        poll.start();
        named<QAction>(form, "Archive1")->trigger();
        if (!taken)
            fail(QStringLiteral("the History window did not show"));
    }

    // The History window with twelve circuits of a board, one of them drifting: past eight
    // colours the lines are told apart by pattern and marks, the warned one drawn heavier.
    {
        zarn::HistoryTable table;
        table.site = "Hillside school\nWest wing";
        for (int year = 0; year < 4; ++year)
            table.inspections.push_back({year + 1,
                                         {2014 + 4 * year, 5, 2},
                                         zarn::CalendarDate{2018 + 4 * year, 5, 2},
                                         "west" + std::to_string(year) + ".zrn"});
        const char* const names[] = {"Classroom 1", "Classroom 2", "Classroom 3", "Corridor",
                                     "Staff room",  "Library",     "Toilets",     "Gym",
                                     "Changing",    "Kitchen",     "Boiler",      "Outside"};
        for (int n = 0; n < 12; ++n) {
            zarn::HistoryCircuit c;
            c.boardNumber = "2";
            c.boardName = "DB West";
            c.circuitNumber = std::to_string(n + 1);
            c.circuitName = names[n];
            c.column = zarn::TrendColumn::Riso;
            for (int year = 0; year < 4; ++year) {
                // The boiler's insulation drifts towards its limit; the others stay.
                const double value = n == 10
                                         ? 800.0 / std::pow(6.0, year)
                                         : 40.0 * std::pow(1.3, n) * (1 + 0.05 * ((year + n) % 3));
                c.cells.push_back(
                    zarn::HistoryCell{std::to_string(value), value, 0, false, 1.0, false});
            }
            table.circuits.push_back(std::move(c));
        }
        zarn::HistoryWindow history(form.session(), form.operations().interaction(),
                                    form.operations(), &form);
        history.resize(1000, 720);
        history.show();
        QEventLoop shown;
        QObject::connect(&history, &zarn::HistoryWindow::historyShown, &shown, &QEventLoop::quit);
        history.showSites(
            {{"west", table.site}}, [table](const std::string&) { return table; }, "west");
        if (form.operations().busy())
            shown.exec();
        settle(300);
        camera.save(&history, "history-many.png");
        history.reject();
    }

    // File > Print Preview: the first page at page width.
    previewAtPageWidth(form, camera, named<QAction>(form, "PrintPreview1"), "preview.png");

    // Help > Contents.
    named<QAction>(form, "Contents1")->trigger();
    auto* help = form.findChild<zarn::HelpWindow*>();
    if (!help || !help->isVisible())
        fail(QStringLiteral("the help did not open"));
    help->move(0, 0);
    help->resize(760, 560);
    settle();
    camera.save(help, "help.png");
    help->close();

    // File > Inspection Protocol...: filled from the results; the first block page with its
    // report number and the first boxes ticked, then the first schedule with fuse types typed
    // and the checks marked.
    named<QAction>(form, "InspectionProtocol1")->trigger();
    zarn::ProtocolWindow* protocol = form.protocolWindow();
    if (!protocol || !protocol->isVisible())
        fail(QStringLiteral("the protocol window did not open"));
    protocol->move(0, 0);
    protocol->resize(1100, 760);
    protocol->FillFromResults1->trigger();
    settle();
    auto firstOfKind = [&form](zarn::PageKind kind) {
        const auto& directory = form.document().protocol().directory();
        for (size_t i = 0; i < directory.size(); ++i)
            if (directory[i].kind == kind)
                return static_cast<int>(i) + 1;
        fail(QStringLiteral("the fill made no page of a kind"));
    };
    protocol->showPage(firstOfKind(zarn::PageKind::Block));
    QWidget* page = protocol->PageArea->widget();
    named<QLineEdit>(*page, "Edit2")->setText(QStringLiteral("2026/114"));
    Q_EMIT named<QLineEdit>(*page, "Edit2")->textEdited(QStringLiteral("2026/114"));
    for (int box : {1, 2, 3, 4, 5, 7, 8})
        named<QCheckBox>(*page, qPrintable(QStringLiteral("Check%1").arg(box)))->click();
    settle();
    camera.save(protocol, "protocol-window.png");
    protocol->showPage(firstOfKind(zarn::PageKind::BlockMeasurement));
    auto* schedule = named<QTableView>(*protocol->PageArea->widget(), "Table1");
    const char* const fuses[][2] = {{"B", "16"}, {"B", "16"}, {"C", "20"}, {"B", "10"},
                                    {"B", "16"}, {"C", "32"}, {"B", "10"}, {"B", "6"}};
    for (int row = 0; row + 1 < schedule->model()->rowCount() && row < 8; ++row) {
        schedule->model()->setData(schedule->model()->index(row, 2),
                                   QString::fromLatin1(fuses[row][0]));
        schedule->model()->setData(schedule->model()->index(row, 3),
                                   QString::fromLatin1(fuses[row][1]));
    }
    settle();
    camera.save(protocol, "protocol-schedule.png");
    // The same schedule printed, with the checks' marks and the list of its findings: every
    // form is one page, so the printed page is the directory's.
    previewAtPageWidth(form, camera, protocol->PreviewProtocol1, "protocol-print.png",
                       firstOfKind(zarn::PageKind::BlockMeasurement), 900);
    // The inspection report with the history of its circuits: its last page.
    {
        auto* preview = form.findChild<zarn::TPreview*>();
        protocol->findChild<QAction*>(QStringLiteral("PrintInspectionReport1"))->trigger();
        waitForJobs(form);
        if (!preview || !preview->isVisible())
            fail(QStringLiteral("the inspection report did not show"));
        preview->HistoryBox->click();
        waitForJobs(form);
        preview->IcoRightKClick();
        preview->setWindowState(Qt::WindowNoState);
        preview->move(0, 0);
        preview->resize(900, 900);
        settle();
        preview->Zoom->setCurrentIndex(zarn::TPreview::PageWidthItem);
        preview->ZoomChange(zarn::TPreview::PageWidthItem);
        settle(300);
        camera.save(preview, "history-print.png");
        // The next run starts without it, as a new user does.
        preview->HistoryBox->click();
        waitForJobs(form);
        preview->close();
    }
    protocol->close();
    settle();

    // Configuration > Select Language: German, then the File menu in German.
    camera.modal(
        named<QAction>(form, "SelectLanguage1"), "language.png",
        [](QDialog* d) {
            for (QRadioButton* radio : d->findChildren<QRadioButton*>())
                if (radio->text() == QStringLiteral("Deutsch"))
                    radio->setChecked(true);
        },
        [](QDialog* d) { named<QPushButton>(*d, "OKBtn")->click(); });
    settle();
    camera.save(withMenuOpen(form, "File1"), "main-window-de.png");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString outDir;
    QString dataDir = QString::fromStdString(zarn::ProgramPaths::executableDir());
    const QStringList args = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--data") && i + 1 < args.size())
            dataDir = args[++i];
        else if (outDir.isEmpty() && !args[i].startsWith(QLatin1Char('-')))
            outDir = args[i];
        else {
            std::fprintf(stderr, "usage: zarn-screenshots OUTDIR [--data DIR]\n");
            return 2;
        }
    }
    if (outDir.isEmpty()) {
        std::fprintf(stderr, "usage: zarn-screenshots OUTDIR [--data DIR]\n");
        return 2;
    }
    // The same look on every machine: Qt's own style, the bundled fonts, a steady caret.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QApplication::setCursorFlashTime(0);
    try {
        return run(outDir, dataDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarn-screenshots: %s\n", e.what());
        return 1;
    }
}
