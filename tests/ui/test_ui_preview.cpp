// SPDX-License-Identifier: GPL-3.0-or-later
// The print preview: zoom box and buttons, page navigation, Select Pages, Margins, Save as PDF,
// and the main window's Print button that opens it.
#include "ReportRecorder.h"
#include "UiTestSupport.h"
#include "core/app/Configuration.h"
#include "core/grid/StringGridData.h"
#include "core/lang/LStr.h"
#include "print/PagePrinter.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/Form1.h"
#include "ui/GaugeDlg.h"
#include "ui/JobRunner.h"
#include "ui/Margins.h"
#include "ui/PagePrinterView.h"
#include "ui/Preview.h"
#include "ui/PrinterSetup.h"
#include "ui/QtInteraction.h"
#include "ui/SelectLanguage.h"
#include "ui/SelectPages.h"
#include "ui/StringGridAll.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace zarn;

namespace {

// A print job that notes which pages it was sent, and on which thread.
class PageLog : public PrintTarget {
public:
    std::vector<int> pages;
    std::vector<QThread*> threads;
    // Runs as each page is drawn.
    std::function<void()> onPage;
    int copies() const override { return 1; }
    void setCopies(int) override {}
    void beginJob(const QString&) override { open_ = true; }
    bool jobOpen() const override { return open_; }
    void drawPage(const PageSource&, int page) override {
        pages.push_back(page);
        threads.push_back(QThread::currentThread());
        if (onPage)
            onPage();
    }
    void newPage() override {}
    void endJob() override { open_ = false; }
    void abortJob() override { open_ = false; }

private:
    bool open_ = false;
};

// A PDF's text as `pdftotext -layout` (at `pdftotext`) gives it.
QString layoutText(const QString& pdftotext, const QString& pdf) {
    QProcess run;
    run.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    run.waitForFinished(30000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

// A preview whose report has a heading row, `rows` rows and `comments` comment lines.
struct Preview {
    TLStr texts;
    ScriptedInteraction ui;
    StringGridData grid{2, 1};
    MarginTexts margins;
    int comments = 0;
    JobRunner operations{ui};
    TPreview window{texts, operations};
    TSelectPages selectPages;
    PageLog log;

    explicit Preview(int rows = 3, int commentLines = 0) : comments(commentLines) {
        texts.set("of_5", "of");
        texts.set("Wait_25", "Please wait");
        grid.setRowCount(rows + 1);
        grid.setCell(0, 0, "HEAD-A");
        for (int r = 1; r <= rows; ++r)
            grid.setCell(0, r, "row " + std::to_string(r));
        window.Prn().setFixedGeometry(test::a4At(300));
        window.setContentSource([this] {
            ReportContent content;
            content.grid = &grid;
            content.margins = margins;
            for (int i = 1; i <= comments; ++i)
                content.comments.setLine(i, "comment " + std::to_string(i));
            return content;
        });
        window.setDialogs(nullptr, &selectPages);
        window.setPrintTarget(&log);
    }
    // Composes the report and waits for its pages.
    bool compose() {
        if (!window.composeReport())
            return false;
        test::waitForTheJobs(operations);
        return true;
    }
    // Clicks a button of the preview and waits for the job it started.
    void click(QWidget* button) { test::clickAndWaitForTheJob(operations, button); }
};

// A preview with the margins dialog, whose report takes the dialog's stored margins.
struct WithMargins {
    QTemporaryDir dir;
    const PrivateProfile settings{dir.filePath(QStringLiteral("ZARN.INI")).toStdString()};
    Preview p; // before the dialog, which becomes the preview's and goes first
    TMargins margins{settings};

    WithMargins() {
        margins.load();
        p.window.setDialogs(&margins, &p.selectPages);
        p.window.setContentSource([this] {
            ReportContent content;
            content.grid = &p.grid;
            content.margins = margins.texts();
            return content;
        });
    }
};

// The desktop with rich.zrn (a protocol of five pages whose checks find four things) open and
// its protocol window shown; `printed` saves the preview's pages as PDF and gives their text.
struct ProtocolDesktop {
    QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    test::ProgramDir dir;
    ScriptedInteraction ui;
    TForm1 form{ProgramPaths::resolve("/nonexistent", dir.path()), &ui};
    TPreview* preview = nullptr;
    ProtocolWindow* window = nullptr;

    bool open() {
        if (!form.startUp())
            return false;
        test::waitForTheJob(form.operations(), [&] {
            form.openStartupFile(ZARN_SOURCE_DIR "/tests/data/structfile/rich.zrn");
        });
        preview = test::named<TPreview>(form, "TPreview");
        test::named<QAction>(form, "InspectionProtocol1")->trigger();
        window = test::named<ProtocolWindow>(form, "ProtocolWindow");
        return true;
    }
    QString printed() {
        const QString pdf = dir.file(QStringLiteral("p%1.pdf").arg(ui.saveFileAnswers.size()));
        ui.saveFileAnswers.push_back(pdf.toStdString());
        preview->IcoSavePdfClick();
        test::waitForTheJobs(form.operations());
        return layoutText(pdftotext, pdf);
    }
};

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void zoomButtonItems_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("inItem");
        QTest::addColumn<int>("outItem");
        QTest::newRow("150, no preset") << 150 << 6 << 4;
        QTest::newRow("preset 100") << 100 << 4 << 2;
        QTest::newRow("none (Page Width)") << 0 << 0 << 0;
        QTest::newRow("smallest") << 25 << 1 << 0;
        QTest::newRow("largest") << 400 << 11 << 10;
        QTest::newRow("beyond") << 1000 << 11 << 11;
    }
    void zoomButtonItems() {
        QFETCH(int, zoom);
        QFETCH(int, inItem);
        QFETCH(int, outItem);
        QCOMPARE(TPreview::zoomInItem(zoom), inItem);
        QCOMPARE(TPreview::zoomOutItem(zoom), outItem);
    }

    // Escape, or Cancel of the wait notice, while a long report is composed: the composition
    // stops, the preview is gone (it shows no pages of another printout), nothing is said, and
    // the preview's buttons are back as soon as the job has ended.
    void cancelWhileComposing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Cancel") << false;
    }
    void cancelWhileComposing() {
        QFETCH(bool, escape);
        Preview p(200000);
        int notices = 0;
        p.ui.whenProgressShows = [&] {
            if (++notices > 1)
                return;
            if (escape)
                QTest::keyClick(&p.window, Qt::Key_Escape);
            else
                p.ui.cancelWhen = [] { return true; };
        };
        QVERIFY(p.window.composeReport());
        QVERIFY(p.operations.busy());
        test::waitForTheJobs(p.operations);
        QCOMPARE(notices, 1);
        QVERIFY(!p.window.isVisible());
        QCOMPARE(p.window.Prn().pageCount(), 0);
        QVERIFY(p.ui.messages.empty());
        QVERIFY(p.window.PanelIcons->isEnabled());
        // The next composition runs whole.
        p.ui.cancelWhen = nullptr;
        p.ui.whenProgressShows = nullptr;
        QVERIFY(p.compose());
        QVERIFY(p.window.Prn().pageCount() > 1);
    }

    void typedZoomThenZoomIn() {
        Preview p;
        QVERIFY(p.compose());
        QCOMPARE(p.window.Zoom->currentIndex(), 3);
        QCOMPARE(p.window.PrnView->zoomPercent(), 100);
        p.window.Zoom->lineEdit()->clear();
        QTest::keyClicks(p.window.Zoom->lineEdit(), QStringLiteral("150"));
        QTest::keyClick(p.window.Zoom->lineEdit(), Qt::Key_Return);
        QCOMPARE(p.window.PrnView->zoomPercent(), 150);
        QCOMPARE(p.window.Zoom->count(), 14); // Enter adds no item
        p.click(p.window.IcoZoomIn);
        QCOMPARE(p.window.PrnView->zoomPercent(), 175);
        QCOMPARE(p.window.Zoom->currentIndex(), 6);
        p.click(p.window.IcoZoomOut);
        QCOMPARE(p.window.PrnView->zoomPercent(), 150);
    }

    // The user types into the zoom box itself (not its inner edit field) and presses Enter:
    // a number of percent in range is taken, anything else is refused with a message and the
    // box shows the zoom in effect again.
    void typedZoom_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("refused");
        QTest::newRow("60") << "60" << 60 << false;
        QTest::newRow("60 with %") << "60%" << 60 << false;
        QTest::newRow("a preset") << "150" << 150 << false;
        QTest::newRow("the largest") << "400" << 400 << false;
        QTest::newRow("the smallest") << "10" << 10 << false;
        // The beginnings of presets stay what was typed.
        QTest::newRow("15, not 150") << "15" << 15 << false;
        QTest::newRow("20, not 200") << "20" << 20 << false;
        QTest::newRow("12, not 125") << "12" << 12 << false;
        QTest::newRow("40, not 400") << "40" << 40 << false;
        QTest::newRow("35%, not 350") << "35%" << 35 << false;
        QTest::newRow("letters") << "abc" << 100 << true;
        QTest::newRow("too large") << "9999" << 100 << true;
        QTest::newRow("too small, not 50") << "5" << 100 << true;
        QTest::newRow("1, not 100") << "1" << 100 << true;
        QTest::newRow("zero") << "0%" << 100 << true;
        QTest::newRow("digits among letters") << "x6y0" << 100 << true;
        QTest::newRow("huge") << "99999999999" << 100 << true;
    }
    void typedZoom() {
        QFETCH(QString, typed);
        QFETCH(int, zoom);
        QFETCH(bool, refused);
        Preview p;
        QVERIFY(p.compose());
        QCOMPARE(p.window.PrnView->zoomPercent(), 100);
        // The box completes only while it has the focus, as it has for a user: a click into
        // the active window's zoom box.
        p.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QTest::mouseClick(p.window.Zoom->lineEdit(), Qt::LeftButton);
        QVERIFY(p.window.Zoom->lineEdit()->hasFocus());
        // Select what is there, as a user does, and type over it.
        QTest::keyClick(p.window.Zoom, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(p.window.Zoom, Qt::Key_Backspace);
        QTest::keyClicks(p.window.Zoom, typed);
        QTest::keyClick(p.window.Zoom, Qt::Key_Return);
        QCOMPARE(p.window.PrnView->zoomPercent(), zoom);
        QCOMPARE(p.ui.messages.size(), size_t(refused ? 1 : 0));
        if (refused)
            QVERIFY(p.ui.messages[0].text.find("10 to 400") != std::string::npos);
        QCOMPARE(p.window.Zoom->currentText(), QStringLiteral("%1%").arg(zoom));
        QCOMPARE(p.window.Zoom->count(), 14); // Enter adds no item
        QCOMPARE(p.window.IcoZoomIn->isEnabled(), zoom < 400);
        // Enter on the inner edit field does the same.
        p.window.Zoom->lineEdit()->setText(QStringLiteral("80"));
        QTest::keyClick(p.window.Zoom->lineEdit(), Qt::Key_Return);
        QCOMPARE(p.window.PrnView->zoomPercent(), 80);
    }

    // Composing, printing and the PDF run on the worker thread. Meanwhile the preview's buttons
    // are disabled and its view is held: it repaints the picture it had and reads nothing of
    // the page printer; afterwards it shows the new pages.
    void composeAndPrintOnTheWorker() {
        Preview p(120);
        QThread* const window = QThread::currentThread();
        std::vector<QThread*> composedOn;
        connect(
            &p.window.Prn(), &TPagePrinter::pageShown, &p.window,
            [&](int) { composedOn.push_back(QThread::currentThread()); }, Qt::DirectConnection);
        QVERIFY(p.compose());
        QCOMPARE(composedOn.size(), size_t(1));
        QVERIFY(composedOn[0] != window);
        QVERIFY(!p.window.PrnView->held());
        QVERIFY(p.window.PanelIcons->isEnabled());
        const int count = p.window.Prn().pageCount();
        QVERIFY(count >= 2);
        QCOMPARE(p.window.Page->text(), QStringLiteral("1 of %1").arg(count));

        std::vector<std::pair<bool, bool>> seen; // held, buttons enabled; as each page went
        p.log.onPage = [&] {
            callOnThreadOf(p.window, [&] {
                p.window.PrnView->viewport()->repaint();
                seen.emplace_back(p.window.PrnView->held(), p.window.PanelIcons->isEnabled());
            });
        };
        const auto pagesStep = test::onNextModal(
            [&](QWidget*) { QTest::mouseClick(p.selectPages.PrnBtn, Qt::LeftButton); });
        p.click(p.window.IcoPrint);
        QCOMPARE(p.log.pages.size(), size_t(count));
        for (QThread* t : p.log.threads)
            QVERIFY(t != window);
        const std::vector<std::pair<bool, bool>> heldAndDisabled(size_t(count), {true, false});
        QVERIFY(seen == heldAndDisabled);
        QVERIFY(!p.window.PrnView->held());
        QVERIFY(p.window.PanelIcons->isEnabled());
        QVERIFY(p.ui.messages.empty());
    }

    void navigationAndPageLabel() {
        Preview p(3, PrintoutComments::LineCount);
        QVERIFY(p.compose());
        const int count = p.window.Prn().pageCount();
        QVERIFY(count >= 3);
        QCOMPARE(p.window.Page->text(), QStringLiteral("1 of %1").arg(count));
        QVERIFY(!p.window.IcoLeftK->isEnabled());
        QVERIFY(!p.window.IcoLeft->isEnabled());
        QVERIFY(p.window.IcoRight->isEnabled());
        p.click(p.window.IcoRight);
        QCOMPARE(p.window.Page->text(), QStringLiteral("2 of %1").arg(count));
        QVERIFY(p.window.IcoLeft->isEnabled());
        p.click(p.window.IcoRightK);
        QCOMPARE(p.window.Prn().currentPage(), count);
        QVERIFY(!p.window.IcoRight->isEnabled());
        QVERIFY(!p.window.IcoRightK->isEnabled());
        p.click(p.window.IcoLeftK);
        QCOMPARE(p.window.Prn().currentPage(), 1);
    }

    void selectPages_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("printed");
        QTest::newRow("3 to 2 prints page 2") << "3"
                                              << "2" << QList<int>{2};
        QTest::newRow("2 to 3") << "2"
                                << "3" << QList<int>{2, 3};
        QTest::newRow("empty from") << ""
                                    << "2" << QList<int>{};
        QTest::newRow("beyond the last") << "1"
                                         << "99" << QList<int>{};
        QTest::newRow("letters") << "a"
                                 << "b" << QList<int>{};
    }
    void selectPages() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, printed);
        Preview p(3, PrintoutComments::LineCount);
        QVERIFY(p.compose());
        QVERIFY(p.window.Prn().pageCount() >= 3);
        const auto pagesStep = test::onNextModal([&](QWidget*) {
            QCOMPARE(p.selectPages.FromPage->text(), QStringLiteral("1"));
            QCOMPARE(p.selectPages.ToPage->text(), QString::number(p.window.Prn().pageCount()));
            p.selectPages.FromPage->setText(from);
            p.selectPages.ToPage->setText(to);
            QTest::mouseClick(p.selectPages.PrnBtn, Qt::LeftButton);
        });
        p.click(p.window.IcoPrint);
        QVERIFY(!p.selectPages.isVisible());
        QCOMPARE(QList<int>(p.log.pages.begin(), p.log.pages.end()), printed);
        // A range that prints nothing says so, and names the pages there are.
        if (printed.isEmpty()) {
            QCOMPARE(p.ui.messages.size(), size_t(1));
            const QString pages = QStringLiteral("1 to %1").arg(p.window.Prn().pageCount());
            QVERIFY2(QString::fromStdString(p.ui.messages[0].text).contains(pages),
                     p.ui.messages[0].text.c_str());
        } else {
            QVERIFY(p.ui.messages.empty());
        }
    }

    // Each time Select Pages opens, the focus is in "From" with its text selected, whatever
    // the last opening left: the same keys print the same pages three times in a row.
    void selectPagesStartsInFromEachTime() {
        Preview p(100, PrintoutComments::LineCount);
        QVERIFY(p.compose());
        QVERIFY(p.window.Prn().pageCount() >= 4);
        for (int opening = 1; opening <= 3; ++opening) {
            p.log.pages.clear();
            QString focusAtOpening;
            QString selectedAtOpening;
            const auto openingStep = test::onNextModal([&](QWidget* dialog) {
                QWidget* focus = dialog->focusWidget();
                focusAtOpening = focus ? focus->objectName() : QString();
                selectedAtOpening = p.selectPages.FromPage->selectedText();
                // Focus moves by Tab only within the active window, as on a desktop; run alone,
                // nothing else has made a window active yet.
                QApplication::setActiveWindow(dialog);
                QTRY_COMPARE(QApplication::activeWindow(), dialog);
                // The keys go wherever the focus is, as a user's do.
                const auto keys = [dialog](const QString& text) {
                    QTest::keyClicks(dialog->focusWidget() ? dialog->focusWidget() : dialog, text);
                };
                const auto key = [dialog](Qt::Key k) {
                    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, k);
                };
                keys(QStringLiteral("2"));
                key(Qt::Key_Tab);
                keys(QStringLiteral("4"));
                key(Qt::Key_Return);
                if (dialog->isVisible())
                    static_cast<QDialog*>(dialog)->reject();
            });
            p.click(p.window.IcoPrint);
            QCOMPARE(focusAtOpening, QStringLiteral("FromPage"));
            QCOMPARE(selectedAtOpening, QStringLiteral("1"));
            QCOMPARE(QList<int>(p.log.pages.begin(), p.log.pages.end()), (QList<int>{2, 3, 4}));
        }
        QVERIFY(p.ui.messages.empty());
    }

    void marginsAreKeptAsTypedAndRecompose() {
        WithMargins w;
        Preview& p = w.p;
        TMargins& margins = w.margins;
        const PrivateProfile& settings = w.settings;
        QVERIFY(p.compose());
        QCOMPARE(p.window.Prn().marginLeft(), 25.4);
        const auto saveStep = test::onNextModal([&](QWidget*) {
            QCOMPARE(margins.MarLeft->text(), QStringLiteral("2.54"));
            margins.MarLeft->setText(QStringLiteral("3,5"));
            QTest::mouseClick(margins.SaveBtn, Qt::LeftButton);
        });
        p.click(p.window.IcoMargins);
        QVERIFY(margins.saved());
        QCOMPARE(settings.read("MARGINS", "MarginLeft"), std::string("3,5"));
        QCOMPARE(p.window.Prn().marginLeft(), 35.0);

        // Cancel changes nothing.
        const auto cancelStep = test::onNextModal([&](QWidget*) {
            margins.MarLeft->setText(QStringLiteral("9"));
            QTest::mouseClick(margins.CancelBtn, Qt::LeftButton);
        });
        p.click(p.window.IcoMargins);
        QVERIFY(!margins.saved());
        QCOMPARE(settings.read("MARGINS", "MarginLeft"), std::string("3,5"));
    }

    // Save marks the document changed only when a margin changed, as OK in the heading does.
    void marginsSavedUnchangedLeaveTheDocumentSaved() {
        WithMargins w;
        TMargins& margins = w.margins;
        int edits = 0;
        margins.setSavedHandler([&edits] { ++edits; });
        QVERIFY(w.p.compose());
        for (const QString& typed : {QString(), QStringLiteral("3"), QStringLiteral("3")}) {
            const auto saveStep = test::onNextModal([&](QWidget*) {
                if (!typed.isEmpty())
                    margins.MarLeft->setText(typed);
                QTest::mouseClick(margins.SaveBtn, Qt::LeftButton);
            });
            w.p.click(w.p.window.IcoMargins);
            QVERIFY(margins.saved());
        }
        QCOMPARE(edits, 1); // only the Save that changed the left margin
    }

    void invalidMarginIsReportedAndNothingComposed() {
        Preview p;
        QVERIFY(p.compose());
        const PageSource* before = p.window.Prn().document();
        p.margins.setText(MarginSide::Right, "wide");
        QVERIFY(!p.window.composeReport());
        QCOMPARE(p.ui.messages.size(), size_t(1));
        QVERIFY(p.ui.messages[0].text.find("right margin") != std::string::npos);
        QCOMPARE(p.window.Prn().document(), before);
    }

    void saveAsPdf() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        Preview p;
        QVERIFY(p.compose());
        p.ui.saveFileAnswers.push_back(file.toStdString());
        p.click(p.window.IcoSavePdf);
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(p.ui.messages.empty());

        // Cancelled: nothing written.
        QVERIFY(QFile::remove(file));
        p.ui.saveFileAnswers.push_back(std::nullopt);
        p.click(p.window.IcoSavePdf);
        QVERIFY(!QFile::exists(file));
    }

    // Save as PDF adds ".pdf" to a bare name, and asks before anything is replaced: No asks
    // for another name, Cancel keeps the file byte for byte, Yes replaces it.
    void saveAsPdfAsksBeforeReplacing() {
        QTemporaryDir dir;
        Preview p;
        QVERIFY(p.compose());
        const QString bare = dir.filePath(QStringLiteral("report200"));
        p.ui.saveFileAnswers.push_back(bare.toStdString());
        p.click(p.window.IcoSavePdf);
        QVERIFY(!QFile::exists(bare));
        QVERIFY(QFile::exists(bare + QStringLiteral(".pdf")));
        QVERIFY(p.ui.messages.empty());

        const QString victim = dir.filePath(QStringLiteral("victim.zrn"));
        const QByteArray structure = "*** INSTAL STRUCTURE v11\r\n16\r\n";
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(structure);
        }
        const auto content = [&victim] {
            QFile f(victim);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Cancel: nothing written.
        p.ui.saveFileAnswers.push_back(victim.toStdString());
        p.ui.answers.push_back(modal::Cancel);
        p.click(p.window.IcoSavePdf);
        QCOMPARE(p.ui.messages.size(), size_t(1));
        QVERIFY(p.ui.messages[0].text.find(victim.toStdString()) != std::string::npos);
        QCOMPARE(content(), structure);
        // No: the dialog again, proposing that name; then the user cancels.
        p.ui.saveFileAnswers.push_back(victim.toStdString());
        p.ui.saveFileAnswers.push_back(std::nullopt);
        p.ui.answers.push_back(modal::No);
        p.click(p.window.IcoSavePdf);
        QCOMPARE(p.ui.saveFileRequests.back().proposedName, victim.toStdString());
        QCOMPARE(content(), structure);
        // Yes: replaced by the PDF.
        p.ui.saveFileAnswers.push_back(victim.toStdString());
        p.ui.answers.push_back(modal::Yes);
        p.click(p.window.IcoSavePdf);
        QVERIFY(content().startsWith("%PDF-"));
    }

    // Save as PDF's button, dialog title and filter come from the language.
    void ownTextsFromTheLanguage() {
        Preview p;
        p.texts.set("SaveAsPdf_30", "Als PDF speichern...");
        p.texts.set("HintSaveAsPdf_30", "Die Seiten als PDF-Datei speichern");
        p.texts.set("SaveAsPdfTitle_30", "Als PDF speichern");
        p.texts.set("PdfFiles_13", "PDF-Dateien");
        QVERIFY(p.compose());
        QCOMPARE(p.window.IcoSavePdf->text(), QStringLiteral("Als PDF speichern..."));
        QCOMPARE(p.window.IcoSavePdf->toolTip(),
                 QStringLiteral("Die Seiten als PDF-Datei speichern"));
        p.ui.saveFileAnswers.push_back(std::nullopt);
        p.click(p.window.IcoSavePdf);
        QCOMPARE(p.ui.saveFileRequests.size(), size_t(1));
        QCOMPARE(p.ui.saveFileRequests[0].title, std::string("Als PDF speichern"));
        QCOMPARE(p.ui.saveFileRequests[0].filterName, std::string("PDF-Dateien"));
        QCOMPARE(p.ui.saveFileRequests[0].extension, std::string("pdf"));

        // The printer set-up dialog too; without a text of its own a key keeps its English.
        p.texts.set("PrinterSetup_30", "Druckereinrichtung");
        p.texts.set("Landscape_15", "&Querformat");
        p.texts.setButtonCaption(static_cast<size_t>(DialogButton::Cancel), "&Abbrechen");
        TPrinterSetup* setup = p.window.printerSetup();
        QCOMPARE(setup->windowTitle(), QStringLiteral("Druckereinrichtung"));
        QCOMPARE(setup->LandscapeBtn->text(), QStringLiteral("&Querformat"));
        QCOMPARE(setup->PortraitBtn->text(), QStringLiteral("Po&rtrait"));
        QCOMPARE(setup->CancelBtn->text(), QStringLiteral("&Abbrechen"));
        QCOMPARE(setup->OkBtn->text(), QStringLiteral("OK"));
    }

    // The Print button shows a printer, never the save button's floppy disk.
    void printButtonShowsAPrinter() {
        Preview p;
        const QImage print = p.window.IcoPrint->icon().pixmap(16, 16).toImage();
        const QImage floppy =
            p.window.style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(16, 16).toImage();
        QVERIFY(!print.isNull());
        QVERIFY(print != floppy);
    }

    // Printer set-up and Margins show pictures of their own: not the file dialog's list
    // pictures, and none like another button's.
    void setupButtonsShowFittingPictures() {
        Preview p;
        auto picture = [](const QIcon& icon) { return icon.pixmap(24, 24).toImage(); };
        QStyle* style = p.window.style();
        const QList<QImage> generic = {
            picture(style->standardIcon(QStyle::SP_FileDialogListView)),
            picture(style->standardIcon(QStyle::SP_FileDialogDetailedView))};
        QList<QImage> seen = {picture(p.window.IcoPrint->icon())};
        for (QToolButton* b : {p.window.IcoPrintSet, p.window.IcoMargins}) {
            const QImage image = picture(b->icon());
            QVERIFY2(!image.isNull(), qPrintable(b->objectName()));
            QVERIFY2(!generic.contains(image) && !seen.contains(image),
                     qPrintable(b->objectName()));
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
            seen << image;
        }
    }

    // Printer set-up sets paper and orientation and prints nothing; the report is composed
    // again for them. Cancel changes nothing.
    void printerSetupTurnsThePage() {
        Preview p;
        QVERIFY(p.compose());
        QCOMPARE(p.window.Prn().orientation(), TPrinterOrientation::poPortrait);
        TPrinterSetup* setup = p.window.printerSetup();
        QCOMPARE(setup->parentWidget(), &p.window);
        QCOMPARE(setup->OkBtn->text(), QStringLiteral("OK"));
        const auto cancelStep = test::onNextModal([&](QWidget*) {
            QVERIFY(setup->PortraitBtn->isChecked());
            QTest::mouseClick(setup->LandscapeBtn, Qt::LeftButton);
            QTest::mouseClick(setup->CancelBtn, Qt::LeftButton);
        });
        p.click(p.window.IcoPrintSet);
        QCOMPARE(p.window.Prn().orientation(), TPrinterOrientation::poPortrait);
        const auto okStep = test::onNextModal([&](QWidget*) {
            QTest::mouseClick(setup->LandscapeBtn, Qt::LeftButton);
            QTest::mouseClick(setup->OkBtn, Qt::LeftButton);
        });
        p.click(p.window.IcoPrintSet);
        QCOMPARE(p.window.Prn().orientation(), TPrinterOrientation::poLandscape);
        QVERIFY(p.log.pages.empty()); // nothing printed
        const PageSource* document = p.window.Prn().document();
        QVERIFY(document && document->pageCount() > 0);
        QVERIFY(document->pageSize().width() > document->pageSize().height());
    }

    // The dialogs the preview opens belong to it, so they show in front of it.
    void dialogsBelongToThePreview() {
        QTemporaryDir dir;
        const PrivateProfile settings(dir.filePath(QStringLiteral("ZARN.INI")).toStdString());
        QWidget main;
        Preview p;
        auto* margins = new TMargins(settings, &main);
        auto* pages = new TSelectPages(&main);
        p.window.setDialogs(margins, pages);
        QCOMPARE(margins->parentWidget(), &p.window);
        QCOMPARE(pages->parentWidget(), &p.window);
        QVERIFY(margins->isWindow());
        QVERIFY(pages->isWindow());
        QVERIFY(main.children().isEmpty());

        // The file dialogs and the progress window open over the window the user works in.
        main.show();
        p.window.show();
        p.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QtInteraction qt(&main);
        QCOMPARE(qt.dialogParent(), &p.window);
        std::atomic<bool> cancel{false};
        TGaugeDlg gauge(cancel, &main);
        qt.setGauge(&gauge);
        qt.progressShow("");
        QCOMPARE(gauge.parentWidget(), &p.window);
        QVERIFY(gauge.isWindow());
        qt.progressHide();
        p.window.hide();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QCOMPARE(qt.dialogParent(), &main);
    }

    // Margins that leave too little paper are refused in the dialog: the message names the
    // margin, its field gets the focus, nothing is stored and nothing is composed.
    void marginsDialogRefusesNoRoom() {
        WithMargins w;
        Preview& p = w.p;
        TMargins& margins = w.margins;
        const PrivateProfile& settings = w.settings;
        QVERIFY(p.compose());
        const PageSource* before = p.window.Prn().document();
        const auto correctStep = test::onNextModal([&](QWidget*) {
            margins.MarTop->setText(QStringLiteral("15"));
            margins.MarBottom->setText(QStringLiteral("15"));
            QTest::mouseClick(margins.SaveBtn, Qt::LeftButton);
            // Still open: the user corrects the margin.
            QVERIFY(margins.isVisible());
            // The dialog's own focus: whether its window is active yet depends on the platform.
            QCOMPARE(margins.focusWidget(), static_cast<QWidget*>(margins.MarTop));
            QTest::mouseClick(margins.CancelBtn, Qt::LeftButton);
        });
        p.click(p.window.IcoMargins);
        QVERIFY(!margins.saved());
        QCOMPARE(p.ui.messages.size(), size_t(1));
        QVERIFY2(p.ui.messages[0].text.find("top") != std::string::npos,
                 p.ui.messages[0].text.c_str());
        QCOMPARE(settings.read("MARGINS", "MarginTop"), std::string());
        QCOMPARE(p.window.Prn().document(), before);
    }

    // The preview comes to the front and takes the keys each time it is shown: the first
    // time, again while it is open behind the main window, and after Margins › Save. Its
    // wait notice belongs to it, and Esc closes it.
    void previewComesToTheFrontEachTime() {
        test::ProgramDir dir;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path())); // the desktop's dialogs
        QVERIFY(form.startUp());
        test::fillSample(form.document());
        form.document().tree().setSelected(form.document().tree().firstNode());
        form.refreshView();
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* preview = test::named<TPreview>(form, "TPreview");
        preview->Prn().setFixedGeometry(test::a4At(300));
        QWidget* printButton = test::named<QToolBar>(form, "ToolBar1")
                                   ->widgetForAction(test::named<QAction>(form, "IcoPrint"));
        QVERIFY(printButton);
        for (int showing = 1; showing <= 3; ++showing) {
            test::clickAndWaitForTheJob(form.operations(), printButton);
            QTRY_COMPARE(QApplication::activeWindow(), preview);
            QCOMPARE(test::named<TGaugeDlg>(form, "TGaugeDlg")->parentWidget(), preview);
            // Back to the main window: the preview stays open behind it.
            form.raise();
            form.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &form);
            QVERIFY(preview->isVisible());
        }
        test::clickAndWaitForTheJob(form.operations(), printButton);
        QTRY_COMPARE(QApplication::activeWindow(), preview);
        const auto marginsStep = test::onNextModal([&](QWidget*) {
            QTest::mouseClick(test::named<TMargins>(form, "TMargins")->SaveBtn, Qt::LeftButton);
        });
        test::clickAndWaitForTheJob(form.operations(), preview->IcoMargins);
        QVERIFY(test::named<TMargins>(form, "TMargins")->saved());
        QTRY_COMPARE(QApplication::activeWindow(), preview);

        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && focus->window() == preview);
        QTest::keyClick(focus, Qt::Key_Escape);
        QVERIFY(!preview->isVisible());
    }

    // The main window's Print button composes the selected node's view in portrait.
    void printButtonOpensThePreview() {
        // A desktop whose font is 9 points still gets the report's 10-point default, as
        // `zarnctl report` has it.
        const QFont appFont = QApplication::font();
        QFont nine = appFont;
        nine.setPointSize(9);
        QApplication::setFont(nine);
        const auto restoreFont = qScopeGuard([&] { QApplication::setFont(appFont); });
        test::ProgramDir dir;
        ScriptedInteraction ui;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(form.startUp());
        auto* preview = test::named<TPreview>(form, "TPreview");
        // The language's texts reach the preview's buttons and zoom list.
        QVERIFY(!preview->IcoZoomIn->toolTip().isEmpty());
        QVERIFY(!preview->IcoLeftK->toolTip().isEmpty());
        QVERIFY(!preview->Zoom->itemText(TPreview::PageWidthItem).isEmpty());
        test::fillSample(form.document());
        form.document().tree().setSelected(form.document().tree().firstNode());
        form.refreshView();
        preview->Prn().setFixedGeometry(test::a4At(300));
        preview->Prn().setOrientation(TPrinterOrientation::poLandscape);
        test::named<QAction>(form, "IcoPrint")->trigger();
        test::waitForTheJobs(form.operations());
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->Prn().orientation(), TPrinterOrientation::poPortrait);
        QCOMPARE(preview->Prn().pageCount(), 1);
        const test::DrawnPage page = test::drawnPage(preview->Prn(), 1);
        QVERIFY(page.has(QString::fromStdString(
            test::named<TStringGridAll>(form, "TabelaV")->cells().cell(1, 1))));
        QCOMPARE(test::named<TStringGridAll>(form, "TabelaV")->font().pointSize(), ViewFont{}.size);
        QVERIFY(ui.messages.empty());
        QVERIFY(preview->Page->text().startsWith(QStringLiteral("1 of 1")));
        preview->close();
        test::named<QAction>(form, "PrintPreview1")->trigger();
        test::waitForTheJobs(form.operations());
        QVERIFY(preview->isVisible());
    }

    // The protocol's printouts go through the same preview: Save Protocol as PDF gives the
    // pages `zarnctl protocol report` gives; Preview shows them; the inspection report is the
    // protocol and then the results report, printed as one job; the Print button shows the
    // results report again; a protocol without pages says so.
    void protocolPrintouts() {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty())
            QSKIP("poppler-utils (pdftotext) is not installed");
        test::ProgramDir dir;
        const QString plan = QStringLiteral(ZARN_SOURCE_DIR "/tests/data/structfile/rich.zrn");
        ScriptedInteraction ui;
        TForm1 form(ProgramPaths::resolve("/nonexistent", dir.path()), &ui);
        QVERIFY(form.startUp());
        auto* preview = test::named<TPreview>(form, "TPreview");
        test::named<QAction>(form, "InspectionProtocol1")->trigger();
        auto* window = test::named<ProtocolWindow>(form, "ProtocolWindow");
        // Nothing to print yet: the commands wait for a page, and asked anyway, say so.
        QVERIFY(!window->PrintProtocol1->isEnabled());
        form.printProtocol(ProtocolPrint::Preview);
        QCOMPARE(ui.messages.size(), size_t(1));
        QVERIFY(!preview->isVisible());
        ui.messages.clear();

        test::waitForTheJob(form.operations(), [&] { form.openStartupFile(plan.toStdString()); });
        QVERIFY(window->SaveProtocolPdf1->isEnabled());
        const QString desktop = dir.file(QStringLiteral("desktop.pdf"));
        ui.saveFileAnswers.push_back(desktop.toStdString());
        window->SaveProtocolPdf1->trigger();
        test::waitForTheJobs(form.operations());
        QVERIFY(!preview->isVisible());
        const QString cli = dir.file(QStringLiteral("cli.pdf"));
        QProcess zarnctl;
        zarnctl.start(QStringLiteral(ZARN_BIN_DIR "/zarnctl"),
                      {QStringLiteral("--program-dir"), QString::fromStdString(dir.path()),
                       QStringLiteral("protocol"), QStringLiteral("report"), plan,
                       QStringLiteral("-o"), cli});
        QVERIFY(zarnctl.waitForFinished(60000));
        QVERIFY2(zarnctl.exitCode() == 0, zarnctl.readAllStandardError().constData());
        const auto text = [&pdftotext](const QString& pdf) { return layoutText(pdftotext, pdf); };
        const QString fromDesktop = text(desktop);
        QVERIFY(fromDesktop.contains(QStringLiteral("obj edit 14")));
        QCOMPARE(text(cli), fromDesktop);
        const int protocolPages = preview->Prn().pageCount();
        QVERIFY(protocolPages >= form.document().protocol().pageCount());

        window->PreviewProtocol1->trigger();
        test::waitForTheJobs(form.operations());
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->Prn().pageCount(), protocolPages);

        // The results report alone, then the inspection report: the protocol and the results
        // of every board, in one job, as zarnctl prints it.
        test::named<QAction>(form, "PrintPreview1")->trigger();
        test::waitForTheJobs(form.operations());
        const int resultPages = preview->Prn().pageCount();
        QVERIFY(resultPages >= 1);
        window->PrintInspectionReport1->trigger();
        test::waitForTheJobs(form.operations());
        const int reportPages = preview->Prn().pageCount();
        QVERIFY(reportPages >= protocolPages + resultPages);
        const QString desktopReport = dir.file(QStringLiteral("desktop-report.pdf"));
        ui.saveFileAnswers.push_back(desktopReport.toStdString());
        preview->IcoSavePdfClick();
        test::waitForTheJobs(form.operations());
        const QString cliReport = dir.file(QStringLiteral("cli-report.pdf"));
        zarnctl.start(QStringLiteral(ZARN_BIN_DIR "/zarnctl"),
                      {QStringLiteral("--program-dir"), QString::fromStdString(dir.path()),
                       QStringLiteral("protocol"), QStringLiteral("report"), plan,
                       QStringLiteral("--with-results"), QStringLiteral("-o"), cliReport});
        QVERIFY(zarnctl.waitForFinished(60000));
        QVERIFY2(zarnctl.exitCode() == 0, zarnctl.readAllStandardError().constData());
        QCOMPARE(text(cliReport), text(desktopReport));
        PageLog log;
        preview->setPrintTarget(&log);
        auto* selectPages = test::named<TSelectPages>(form, "TSelectPages");
        const auto pagesStep = test::onNextModal(
            [&](QWidget*) { QTest::mouseClick(selectPages->PrnBtn, Qt::LeftButton); });
        test::clickAndWaitForTheJob(form.operations(), preview->IcoPrint);
        QCOMPARE(static_cast<int>(log.pages.size()), reportPages);
        preview->setPrintTarget(nullptr);
        QVERIFY(ui.messages.size() <= 1); // at most the missing logo, once
    }

    // The preview of a protocol offers the findings switch beside the other print settings: a
    // click on it leaves the findings out of the pages and keeps that in ZARN.INI for the
    // next printout (zarnctl's too); a second click brings them back. The results report has
    // no such switch.
    void findingsSwitch() {
        ProtocolDesktop d;
        if (d.pdftotext.isEmpty())
            QSKIP("poppler-utils (pdftotext) is not installed");
        QVERIFY(d.open());
        TPreview* preview = d.preview;
        ProtocolWindow* window = d.window;
        const auto printed = [&d] { return d.printed(); };
        const auto setting = [&d] {
            return PrivateProfile(d.dir.path() + "ZARN.INI").read("MARGINS", "PrintFindings", "");
        };
        window->PreviewProtocol1->trigger();
        test::waitForTheJobs(d.form.operations());
        QVERIFY(preview->FindingsBox->isVisible());
        QVERIFY(preview->FindingsBox->isChecked());
        QString text = printed();
        QVERIFY(text.contains(QStringLiteral("Findings of the checks: 4")));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\s!\\s"))));

        test::clickAndWaitForTheJob(d.form.operations(), preview->FindingsBox);
        QCOMPARE(setting(), std::string("0"));
        text = printed();
        QVERIFY(!text.contains(QStringLiteral("Findings of the checks")));
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("\\s!\\s"))));
        // Remembered: the next printout starts without them.
        window->PreviewProtocol1->trigger();
        test::waitForTheJobs(d.form.operations());
        QVERIFY(!preview->FindingsBox->isChecked());

        test::clickAndWaitForTheJob(d.form.operations(), preview->FindingsBox);
        QCOMPARE(setting(), std::string("1"));
        QVERIFY(printed().contains(QStringLiteral("Findings of the checks: 4")));

        test::named<QAction>(d.form, "PrintPreview1")->trigger();
        test::waitForTheJobs(d.form.operations());
        QVERIFY(!preview->FindingsBox->isVisible());
    }

    // After a language switch the printed protocol speaks the language in use, as the
    // protocol window does: the captions of the pages opened before the switch, the tables'
    // titles and the findings; the file keeps what it stored.
    void protocolFollowsTheLanguage() {
        ProtocolDesktop d;
        if (d.pdftotext.isEmpty())
            QSKIP("poppler-utils (pdftotext) is not installed");
        QVERIFY(d.open());
        const auto printed = [&d] {
            d.window->PreviewProtocol1->trigger();
            test::waitForTheJobs(d.form.operations());
            return d.printed();
        };
        QString text = printed();
        QVERIFY(text.contains(QStringLiteral("TOTAL EARTH RESISTANCE")));
        QVERIFY(text.contains(QStringLiteral("Schedule of test results")));

        const auto german = test::onNextModal([](QWidget* dlg) {
            auto* d = qobject_cast<TSelectLanguage*>(dlg);
            QRadioButton* radio = d->LangGroup->findChildren<QRadioButton*>()[2];
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
            QTest::mouseClick(d->OKBtn, Qt::LeftButton);
        });
        test::named<QAction>(d.form, "SelectLanguage1")->trigger();
        text = printed();
        for (const char* german : {"GESAMTERDUNGSWIDERSTAND", "Messergebnisse der Stromkreise",
                                   "Befunde der Prüfungen: 4", "Stromkreis"})
            QVERIFY2(text.contains(QString::fromUtf8(german)), german);
        for (const char* english : {"TOTAL EARTH RESISTANCE", "Schedule of test results",
                                    "Findings of the checks", "VISUAL INSPECTION"})
            QVERIFY2(!text.contains(QLatin1String(english)), english);
    }
};

QTEST_MAIN(PreviewTest)
#include "test_ui_preview.moc"
