// SPDX-License-Identifier: GPL-3.0-or-later
// The printed protocol read back from its PDF: every value typed into a form, a tick in every
// ticked box and none in the others, every row of a long measurement table once with its
// title, heading and unit rows on each page, the tables across the page's width, the checks'
// findings marked and listed (or left out), the captions of the language in use, the floor
// plan's picture, and the inspection report's pages in order with their numbers running
// through.
#include "PrintTestSupport.h"
#include "core/base/IniFile.h"
#include "core/grid/StringGridData.h"
#include "core/inspection/FilledCells.h"
#include "core/inspection/MeasurementPage.h"
#include "core/inspection/ProtLanguage.h"
#include "core/inspection/Protocol.h"
#include "core/lang/LStr.h"
#include "print/FloorPlanPictures.h"
#include "print/PdfPrintTarget.h"
#include "print/Printout.h"
#include "print/ProtocolReport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace zarn;

namespace {

constexpr int LongTableRows = 150;

// Captions of the test's own, each one found by itself in the text: "Block box 7" is the
// caption of block check box 7.
ProtocolTemplateTexts testCaptions() {
    ProtocolTemplateTexts t;
    for (int n = 1; n <= 21; ++n)
        t.object[n] = "Object label " + std::to_string(n);
    for (int n = 1; n <= 38; ++n)
        t.block[n] =
            n >= 10 ? "Block box " + std::to_string(n - 9) : "Block label " + std::to_string(n);
    for (int n = 1; n <= 48; ++n)
        t.lightningRod[n] = n >= 43   ? "Rod box " + std::to_string(n - 24)
                            : n >= 34 ? "Rod box " + std::to_string(n - 33)
                                      : "Rod label " + std::to_string(n);
    t.floorPlan[1] = "Plan label 1";
    t.floorPlan[2] = "Plan label 2";
    return t;
}

// The lightning-rod boxes 10 … 18 have no caption: the label beside them says what they
// count.
bool hasCaption(PageKind kind, int box) {
    return kind != PageKind::LightningRod || box < 10 || box > 18;
}

bool ticked(int box, int salt) {
    return (box * 7 + salt) % 3 == 0;
}

class ProtocolPrintTest : public ::testing::Test {
protected:
    // The measurement tables' heading texts as a shipped language file has them.
    static TLStr tableTexts(const char* file) {
        TLStr texts;
        const auto language = IniDocument::load(std::string(ZARN_SOURCE_DIR) + "/data/" + file);
        EXPECT_TRUE(language.has_value()) << file;
        if (language)
            for (const std::string& key : language->keys("LANGUAGE"))
                if (key.rfind("Glava", 0) == 0) {
                    std::string text = language->read("LANGUAGE", key);
                    for (char& c : text)
                        if (c == '$')
                            c = '\r';
                    texts.set(key, text);
                }
        return texts;
    }

    void SetUp() override {
        texts_ = tableTexts("ENGLISH.LNG");
        protocol_ = std::make_unique<TProtocol>(texts_);
        protocol_->setTemplateTexts(testCaptions());
        printer_.setFixedGeometry(test::a4At300());
        content_.heading.setText(PrintoutHeading::Op1, "Operator line");
        content_.comments.setSwitches("101"); // pages numbered
        content_.margins = MarginTexts{};
    }

    // One page of every kind, each field filled with a text naming it.
    void fillEveryKind() {
        TProtocol& p = *protocol_;
        p.addObjectPage();
        for (int e = 1; e <= TObjPage::Edits; ++e)
            p.objectPage(1)->setEdit(e, "objval" + std::to_string(e));
        p.addBlockPage();
        for (int e = 1; e <= TBlokPage::Edits; ++e)
            p.blockPage(1)->setEdit(e, "blkval" + std::to_string(e));
        for (int b = 1; b <= TBlokPage::Checks; ++b)
            p.blockPage(1)->setCheck(b, ticked(b, 0));
        p.addLightningRodPage();
        for (int e = 1; e <= TStrelaPage::Edits; ++e)
            p.lightningRodPage(1)->setEdit(e, "rodval" + std::to_string(e));
        for (int b = 1; b <= TStrelaPage::Checks; ++b)
            p.lightningRodPage(1)->setCheck(b, ticked(b, 1));
        p.addFloorPlanPage();
        p.floorPlanPage(1)->setEdit(1, "planval1");
        p.addBlockMeasurementPage();
        TMeasurementPage& m = *p.blockMeasurementPage(1);
        m.setObjectName(0, "Site object");
        m.setBlockName(0, "Main block");
        for (int r = 2; r < 2 + LongTableRows; ++r) {
            m.setTableCell(0, 0, r, std::to_string(r - 1));
            m.setTableCell(0, 1, r, "row" + std::to_string(r - 1) + "circuit");
            m.setTableCell(0, 5, r, "> 999");
        }
        m.setTableCell(1, 1, 2, "rcdrow");
        p.addLightningRodMeasurementPage();
        p.lightningRodMeasurementPage(1)->setTableCell(0, 1, 2, "jointA");
    }

    // The PDF's text, page by page.
    QStringList printedPages() {
        const QString path = dir_.filePath(QStringLiteral("protocol.pdf"));
        writePdfPages(printer_, QFile::encodeName(path).toStdString());
        EXPECT_EQ(test::pdfPageCount(path), printer_.pageCount());
        QStringList pages = test::pdfText(path).split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    // Page `n` drawn as the printer would, at full resolution.
    QImage pageImage(int n) {
        QImage image(printer_.pageSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        printer_.drawPage(painter, n);
        painter.end();
        return image;
    }

    TLStr texts_;
    std::unique_ptr<TProtocol> protocol_;
    TPagePrinter printer_;
    ReportContent content_;
    QTemporaryDir dir_;
};

class ProtocolPaperTest : public ProtocolPrintTest,
                          public ::testing::WithParamInterface<const char*> {};

} // namespace

// On A4 and on A5, where the forms run onto further pages, nothing is lost.
TEST_P(ProtocolPaperTest, EveryValueAndATickInEveryTickedBoxOnly) {
    printer_.setFixedGeometry(*paperGeometry(GetParam()));
    fillEveryKind();
    ProtocolReport report(printer_);
    report.compose(content_, *protocol_);
    const QString text = printedPages().join(QLatin1Char('\n'));

    const auto expectValue = [&](const std::string& value) {
        EXPECT_TRUE(text.contains(QString::fromStdString(value))) << value;
    };
    for (int e = 1; e <= TObjPage::Edits; ++e)
        expectValue("objval" + std::to_string(e));
    for (int e = 1; e <= TBlokPage::Edits; ++e)
        expectValue("blkval" + std::to_string(e));
    for (int e = 1; e <= TStrelaPage::Edits; ++e)
        expectValue("rodval" + std::to_string(e));
    expectValue("planval1");
    expectValue("rcdrow");
    expectValue("jointA");

    int ticks = 0;
    const auto expectBox = [&](PageKind kind, const char* name, int box, bool on) {
        ticks += on;
        if (!hasCaption(kind, box))
            return;
        const QRegularExpression withTick(
            QStringLiteral("^\\s*X\\s+%1 box %2\\s*$").arg(QLatin1String(name)).arg(box),
            QRegularExpression::MultilineOption);
        const QRegularExpression bare(
            QStringLiteral("^\\s*%1 box %2\\s*$").arg(QLatin1String(name)).arg(box),
            QRegularExpression::MultilineOption);
        EXPECT_EQ(text.contains(withTick), on) << name << " box " << box;
        EXPECT_EQ(text.contains(bare), !on) << name << " box " << box;
    };
    for (int b = 1; b <= TBlokPage::Checks; ++b)
        expectBox(PageKind::Block, "Block", b, ticked(b, 0));
    for (int b = 1; b <= TStrelaPage::Checks; ++b)
        expectBox(PageKind::LightningRod, "Rod", b, ticked(b, 1));
    // One tick for every ticked box, those without a caption too, and no other.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("(^|\\s)X(\\s|$)"))), ticks);
    // The forms' captions, the stamp's and the signatures' among them.
    for (const char* label : {"Object label 1", "Object label 16", "Object label 18",
                              "Object label 19", "Object label 21", "Rod label 33", "Plan label 2"})
        EXPECT_TRUE(text.contains(QLatin1String(label))) << label;
}

INSTANTIATE_TEST_SUITE_P(Papers, ProtocolPaperTest, ::testing::Values("A4", "A5"));

TEST_F(ProtocolPrintTest, ALongTableKeepsEveryRowWithItsHeadingRowsOnEachPage) {
    fillEveryKind();
    ProtocolReport report(printer_);
    report.compose(content_, *protocol_);
    const QStringList pages = printedPages();
    const QString text = pages.join(QLatin1Char('\n'));
    for (int r = 1; r <= LongTableRows; ++r) {
        const QString row = QStringLiteral("row%1circuit").arg(r);
        EXPECT_EQ(text.count(row), 1) << row.toStdString();
    }
    int tablePages = 0;
    for (const QString& page : pages) {
        if (!page.contains(QRegularExpression(QStringLiteral("row\\d+circuit"))))
            continue;
        ++tablePages;
        // The heading row ("Circuit", "Fuse" over "type") and the unit row ("MΩ", "ms").
        for (const QString& heading : {QStringLiteral("Circuit"), QStringLiteral("Fuse"),
                                       QStringLiteral("MΩ"), QStringLiteral("ms")})
            EXPECT_TRUE(page.contains(heading)) << heading.toStdString();
    }
    EXPECT_GE(tablePages, 3);
    // Limits the instrument gave stay as they are.
    EXPECT_EQ(text.count(QStringLiteral("> 999")), LongTableRows);
}

TEST_F(ProtocolPrintTest, TheFloorPlanPrintsItsPicture) {
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    protocol_->addFloorPlanPage();
    QtPictureDecoder decoder;
    protocol_->floorPlanPage(1)->picture =
        decoder.decode(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    ASSERT_TRUE(protocol_->floorPlanPage(1)->picture);
    ProtocolReport report(printer_);
    report.compose(content_, *protocol_);
    ASSERT_EQ(printer_.pageCount(), 1);

    // The page drawn small: the picture's blue fills the middle of the page.
    const QSize size = printer_.pageSize() / 10;
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.scale(0.1, 0.1);
    printer_.drawPage(painter, 1);
    painter.end();
    const QColor middle = page.pixelColor(size.width() / 2, size.height() / 2);
    EXPECT_EQ(middle, QColor(Qt::darkBlue)) << middle.name().toStdString();
}

// The inspection report: the protocol's pages, then the results report's, in one document whose
// page numbers run through.
TEST_F(ProtocolPrintTest, TheInspectionReportIsTheProtocolThenTheResultsNumberedThrough) {
    fillEveryKind();
    StringGridData grid(3, 80);
    grid.setCell(0, 0, "No.");
    grid.setCell(1, 0, "Place");
    grid.setCell(2, 0, "Results");
    for (int r = 1; r < 80; ++r) {
        grid.setCell(0, r, std::to_string(r));
        grid.setCell(1, r, "Socket " + std::to_string(r));
        grid.setCell(2, r, "resultrow" + std::to_string(r));
    }
    ReportContent content = content_;
    content.grid = &grid;

    ProtocolReport alone(printer_);
    alone.compose(content, *protocol_);
    const int protocolPages = printer_.pageCount();
    ResultsReport results(printer_);
    results.compose(content);
    const int resultPages = printer_.pageCount();
    ASSERT_GE(resultPages, 2);

    PrintoutComposer(printer_).compose(inspectionReport(content, *protocol_, {}));
    ASSERT_EQ(printer_.pageCount(), protocolPages + resultPages);
    const QStringList pages = printedPages();
    ASSERT_EQ(pages.size(), protocolPages + resultPages);
    for (int n = 1; n <= pages.size(); ++n) {
        const QString& page = pages[n - 1];
        EXPECT_TRUE(page.contains(QStringLiteral("-%1-").arg(n))) << "page " << n;
        const bool resultsPage = page.contains(QStringLiteral("resultrow"));
        EXPECT_EQ(resultsPage, n > protocolPages) << "page " << n;
    }
    EXPECT_TRUE(pages.front().contains(QStringLiteral("Object label 1")));
    EXPECT_TRUE(pages.back().contains(QStringLiteral("resultrow79")));
}

TEST_F(ProtocolPrintTest, AnEmptyProtocolHasNoPages) {
    ProtocolReport report(printer_);
    report.compose(content_, *protocol_);
    EXPECT_EQ(printer_.pageCount(), 0);
}

// A board's schedule with a few circuits and its RCD table, as a fill leaves them.
void addBoard(TProtocol& p, const std::string& board, int circuits, int rcds = 1) {
    p.addBlockMeasurementPage();
    TMeasurementPage& m = *p.blockMeasurementPage(p.countOf(PageKind::BlockMeasurement));
    m.setObjectName(0, "Site object");
    m.setBlockName(0, board);
    for (int r = 2; r < 2 + circuits; ++r) {
        m.setTableCell(0, 0, r, std::to_string(r - 1));
        m.setTableCell(0, 1, r, board + "circuit" + std::to_string(r - 1));
    }
    for (int r = 2; r < 2 + rcds; ++r)
        m.setTableCell(1, 1, r, board + "rcd" + std::to_string(r - 1));
}

Finding finding(int page, int table, int row, int column, const char* marker,
                const std::string& message) {
    Finding f;
    f.page = page;
    f.table = table;
    f.row = row;
    f.column = column;
    f.kind =
        std::string_view(marker) == "?" ? FindingKind::NotEvaluated : FindingKind::InsulationLow;
    f.marker = marker;
    f.message = message;
    return f;
}

// A cell with a finding prints its marker after the value, and each board's findings follow
// its tables; without findings (the bare schedule) neither is printed.
TEST_F(ProtocolPrintTest, FindingsAreMarkedInTheirCellsAndListedAfterTheirBoard) {
    addBoard(*protocol_, "Kitchen", 3);
    addBoard(*protocol_, "Garage", 3);
    protocol_->blockMeasurementPage(1)->setTableCell(0, 5, 3, "0.8");
    protocol_->blockMeasurementPage(2)->setTableCell(0, 7, 2, "1.44");
    // Both filled from the results, as the fill's record says.
    protocol_->blockMeasurementPage(1)->setSubText(0, FilledCells::SubText, "@fill 5:3");
    protocol_->blockMeasurementPage(2)->setSubText(0, FilledCells::SubText, "@fill 7:2");
    ReportContent content = content_;
    content.findings = {finding(1, 0, 3, 5, "!", "Circuit 2: Riso 0.8 below 1"),
                        finding(1, 1, 2, 3, "!", "RCD of No. 1: slow"),
                        finding(2, 0, 2, 7, "?", "Circuit 1: loop not evaluated")};
    ProtocolReport report(printer_);
    report.compose(content, *protocol_);
    QStringList pages = printedPages();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("0.8 !")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("1.44 ?")));
    // An empty cell with a finding shows the marker alone: the RCD row's tΔ.
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Kitchenrcd1\\s+!"))));
    const auto listed = [](const QString& page, const QString& heading,
                           const QStringList& messages) {
        const qsizetype at = page.indexOf(heading);
        EXPECT_GE(at, 0) << heading.toStdString();
        // The list stands after both tables.
        EXPECT_GT(at, page.lastIndexOf(QStringLiteral("rcd1")));
        for (const QString& m : messages)
            EXPECT_GT(page.indexOf(m, at), at) << m.toStdString();
    };
    listed(pages[0], QStringLiteral("Findings of the checks: 2"),
           {QStringLiteral("Circuit 2: Riso 0.8 below 1"), QStringLiteral("RCD of No. 1: slow")});
    listed(pages[1], QStringLiteral("Findings of the checks: 1"),
           {QStringLiteral("Circuit 1: loop not evaluated")});
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Riso 0.8")));

    report.compose(content_, *protocol_);
    pages = printedPages();
    const QString bare = pages.join(QLatin1Char('\n'));
    EXPECT_FALSE(bare.contains(QStringLiteral("Findings of the checks")));
    EXPECT_FALSE(bare.contains(QRegularExpression(QStringLiteral("(^|\\s)[!?](\\s|$)"))));
    EXPECT_TRUE(bare.contains(QStringLiteral("0.8")));
}

// A board's findings that run onto further pages say again there whose findings they are,
// and each is printed once.
TEST_F(ProtocolPrintTest, FindingsRunningOnRepeatTheirHeadingAndBoard) {
    constexpr int Count = 120;
    addBoard(*protocol_, "Kitchen", 20);
    ReportContent content = content_;
    for (int n = 1; n <= Count; ++n)
        content.findings.push_back(finding(1, 0, 2 + n % 20, 5, "!",
                                           "Finding number " + std::to_string(n) + " of the list"));
    ProtocolReport report(printer_);
    report.compose(content, *protocol_);
    const QStringList pages = printedPages();
    ASSERT_GE(pages.size(), 3);
    int listed = 0;
    int runOn = 0;
    for (qsizetype n = 0; n < pages.size(); ++n) {
        const QString& page = pages[n];
        const qsizetype here =
            page.count(QRegularExpression(QStringLiteral("Finding number \\d+ of")));
        listed += static_cast<int>(here);
        if (here == 0)
            continue;
        const bool first = page.contains(QStringLiteral("Schedule of test results"));
        if (!first) {
            ++runOn;
            EXPECT_TRUE(page.contains(
                QStringLiteral("Findings of the checks: %1 \u2013 Kitchen (continued)").arg(Count)))
                << "page " << n + 1;
        }
    }
    EXPECT_EQ(listed, Count);
    EXPECT_GE(runOn, 1);
}

// Whoever signs can tell which values came from the tester: a measured value typed by hand
// carries the sign and the page the legend, in the words of the language in use; a filled one
// neither; the rows of places no longer measured print after the table under their own
// caption, without marks; the record itself is no text to print.
TEST_F(ProtocolPrintTest, TypedValuesAreMarkedAndGoneRowsPrintApart) {
    addBoard(*protocol_, "Kitchen", 3);
    TMeasurementPage& m = *protocol_->blockMeasurementPage(1);
    m.setTableCell(0, 5, 2, "> 999"); // filled
    m.setTableCell(0, 6, 3, "0.29");  // R LOW typed by hand
    m.setTableCell(0, 2, 3, "C");     // fuse type: typed, but no measured value
    m.setTableCell(0, 7, 4, "4.90");  // a gone circuit's last value
    m.setSubText(0, FilledCells::SubText, "@fill 0:2-4 5:2 7:4 x:4");
    ReportContent content = content_;
    content.protocolTitles.typedSign = QStringLiteral("\u2020");
    content.protocolTitles.typedLegend = QStringLiteral("\u2020 von Hand eingetragen");
    content.protocolTitles.gone = QStringLiteral("Nicht mehr gemessen:");
    content.findings = {finding(1, 0, 4, 7, "!", "Circuit 3: Zloop 4.90 too high")};
    ProtocolReport report(printer_);
    report.compose(content, *protocol_);
    const QString page = printedPages().join(QLatin1Char('\n'));
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("> 999\\s"))));
    EXPECT_FALSE(page.contains(QStringLiteral("> 999 \u2020")));
    EXPECT_TRUE(page.contains(QStringLiteral("0.29 \u2020")));
    EXPECT_FALSE(page.contains(QStringLiteral("C \u2020")));
    EXPECT_TRUE(page.contains(QStringLiteral("\u2020 von Hand eingetragen")));
    EXPECT_FALSE(page.contains(QStringLiteral("@fill")));
    const qsizetype gone = page.indexOf(QStringLiteral("Nicht mehr gemessen:"));
    ASSERT_GE(gone, 0);
    EXPECT_GT(page.indexOf(QStringLiteral("Kitchencircuit3")), gone);
    EXPECT_LT(page.indexOf(QStringLiteral("Kitchencircuit2")), gone);
    EXPECT_FALSE(page.contains(QStringLiteral("4.90 !")));
}

// Each table under its title, across the printable width between the frame's side bands, so
// that empty cells have room to be written in; the schedule that runs onto further pages says
// again whose it is there, and so does the RCD table.
TEST_F(ProtocolPrintTest, TablesHaveTitlesSpanThePageAndRepeatTheirCaption) {
    addBoard(*protocol_, "Main", 2);
    addBoard(*protocol_, "Annex", 60, 90);
    ProtocolReport report(printer_);
    report.compose(content_, *protocol_);
    const QStringList pages = printedPages();
    ASSERT_GE(pages.size(), 4);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Schedule of test results")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("RCD tests")));
    int rcdPages = 0;
    for (int n = 2; n <= pages.size(); ++n) {
        const QString& page = pages[n - 1];
        const bool runsOn = n > 2; // the first page of Annex starts its tables
        if (page.contains(QStringLiteral("Annexcircuit")) && runsOn) {
            EXPECT_TRUE(
                page.contains(QStringLiteral("Schedule of test results \u2013 Annex (continued)")))
                << "page " << n;
        }
        if (page.contains(QStringLiteral("Annexrcd")) &&
            !page.contains(QRegularExpression(QStringLiteral("Annexrcd1(?!\\d)")))) {
            ++rcdPages;
            EXPECT_TRUE(page.contains(QStringLiteral("RCD tests \u2013 Annex (continued)")))
                << "page " << n;
        }
    }
    EXPECT_GE(rcdPages, 1);

    // The drawn table of page 1: its leftmost and rightmost rules against the printable width
    // inside the frame's grey side bands.
    const QImage image = pageImage(1);
    const int top = printer_.drawOrigin().y() + printer_.unitsToPixelsY(40);
    const int bottom = printer_.drawOrigin().y() + printer_.unitsToPixelsY(100);
    int left = image.width();
    int right = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    const int printable = printer_.unitsToPixelsX(printer_.printableWidth());
    const int room = printable - 2 * printer_.unitsToPixelsX(2) - 2 * printer_.unitsToPixelsX(2);
    EXPECT_GE(right - left, room - printer_.unitsToPixelsX(1)) << right - left << " of " << room;
    EXPECT_LE(right - left, printable);
}

// After a language switch the pages made before it print in the captions of the language in
// use, as the protocol window shows them; a caption the language lacks stays the page's own.
TEST_F(ProtocolPrintTest, FormsPrintInTheCaptionsOfTheLanguageInUse) {
    protocol_->addObjectPage();
    protocol_->addBlockPage();
    ProtocolTemplateTexts other = testCaptions();
    for (auto& [label, text] : other.object)
        text = "Objektfeld " + std::to_string(label);
    for (auto& [label, text] : other.block)
        text = "Verteilerfeld " + std::to_string(label);
    other.block.erase(3);
    protocol_->setTemplateTexts(other);
    ProtocolReport report(printer_);
    report.compose(content_, *protocol_);
    const QString text = printedPages().join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Objektfeld 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Verteilerfeld 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("Object label 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Block label 3")));
}

// The measurement tables' heading rows print in the language in use too, not in the one their
// page was made in.
TEST_F(ProtocolPrintTest, TableHeadingsPrintInTheLanguageInUse) {
    fillEveryKind(); // made in English
    const TLStr german = tableTexts("DEUTSCH.LNG");
    ReportContent content = content_;
    for (int t = 0; t < 2; ++t) {
        content.protocolTitles.blockHeaders[static_cast<size_t>(t)] =
            TMeasurementPage::headerRows(PageKind::BlockMeasurement, t, german);
        content.protocolTitles.rodHeaders[static_cast<size_t>(t)] =
            TMeasurementPage::headerRows(PageKind::LightningRodMeasurement, t, german);
    }
    ProtocolReport report(printer_);
    report.compose(content, *protocol_);
    const QString text = printedPages().join(QLatin1Char('\n'));
    for (const char* word : {"Stromkreis", "Zschleife", "Bemerkung", "Erdungswiderstand"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;
    for (const char* word : {"Circuit", "Zloop", "Remark"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(word))) << word;
    // The data rows stay as they are.
    EXPECT_TRUE(text.contains(QStringLiteral("row1circuit")));
    EXPECT_TRUE(text.contains(QStringLiteral("jointA")));
}

// The inspection report prints the results of every board after the protocol, each from a new
// page, the comments once at the end.
TEST_F(ProtocolPrintTest, TheInspectionReportHasTheResultsOfEveryBoard) {
    addBoard(*protocol_, "Main", 2);
    std::vector<StringGridData> boards;
    for (const char* board : {"first", "second", "third"}) {
        StringGridData& grid = boards.emplace_back(2, 4);
        grid.setCell(0, 0, "No.");
        grid.setCell(1, 0, "Results");
        for (int r = 1; r < 4; ++r) {
            grid.setCell(0, r, std::to_string(r));
            grid.setCell(1, r, std::string(board) + "board" + std::to_string(r));
        }
    }
    ReportContent content = content_;
    content.comments.setLine(1, "closingcomment");
    std::vector<BoardResults> named;
    for (StringGridData& grid : boards)
        named.push_back({"", std::move(grid)});
    PrintoutComposer(printer_).compose(inspectionReport(content, *protocol_, std::move(named)));
    const QStringList pages = printedPages();
    ASSERT_EQ(pages.size(), 4);
    for (int b = 0; b < 3; ++b) {
        const QString& page = pages[b + 1];
        for (int r = 1; r < 4; ++r)
            EXPECT_TRUE(page.contains(QStringLiteral("board%1").arg(r))) << b;
        EXPECT_EQ(page.contains(QStringLiteral("closingcomment")), b == 2) << b;
        EXPECT_TRUE(page.contains(QStringLiteral("-%1-").arg(b + 2))) << b;
    }
    EXPECT_TRUE(pages[1].contains(QStringLiteral("firstboard1")));
    EXPECT_TRUE(pages[3].contains(QStringLiteral("thirdboard3")));
}

// The object page in the shipped Slovenian captions keeps no English one: the page made in
// English and printed after the switch to Slovenian reads Slovenian only.
TEST_F(ProtocolPrintTest, TheSlovenianObjectPageHasNoEnglishLabelLeft) {
    const auto captions = [](const char* file) {
        const auto language = IniDocument::load(std::string(ZARN_SOURCE_DIR) + "/data/" + file);
        ProtocolTemplateTexts texts;
        EXPECT_TRUE(language && TProtLanguage::readTexts(*language, texts).ok) << file;
        return texts;
    };
    const ProtocolTemplateTexts english = captions("ENGLISH.LNG");
    protocol_->setTemplateTexts(english);
    protocol_->addObjectPage();
    protocol_->setTemplateTexts(captions("SLOVENSKI.LNG"));
    // The heading's captions are the heading dialog's, in the language in use.
    ReportContent content = content_;
    content.operatorCaption = QStringLiteral("Preizkuševalec");
    content.siteCaption = QStringLiteral("Objekt preizkusa");
    ProtocolReport report(printer_);
    report.compose(content, *protocol_);
    const QString text = printedPages().join(QLatin1Char('\n'));
    for (const auto& [label, caption] : english.object) {
        // Words of the English captions, the short ones and the units aside.
        for (const QString& word : QString::fromStdString(caption).split(QLatin1Char(' ')))
            if (word.size() > 3) {
                EXPECT_FALSE(text.contains(QRegularExpression(
                    QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(word)))))
                    << "label " << label << ": " << word.toStdString();
            }
    }
    EXPECT_TRUE(text.contains(QStringLiteral("SKUPNA OZEMLJITVENA UPORNOST")));
}

class ProtocolLanguageTest : public ProtocolPrintTest,
                             public ::testing::WithParamInterface<const char*> {};

// Each form is one sheet of A4 in every shipped language, filled in throughout: the block
// page's closing statement stays on its page and the lightning-rod form fits one.
TEST_P(ProtocolLanguageTest, EachFormFitsOnePageOfA4) {
    const auto language = IniDocument::load(std::string(ZARN_SOURCE_DIR) + "/data/" + GetParam());
    ProtocolTemplateTexts texts;
    ASSERT_TRUE(language && TProtLanguage::readTexts(*language, texts).ok);
    const auto onePage = [&](const std::function<void(TProtocol&)>& fill) {
        TProtocol one(texts_);
        one.setTemplateTexts(texts);
        fill(one);
        ProtocolReport report(printer_);
        report.compose(content_, one);
        return printer_.pageCount();
    };
    EXPECT_EQ(onePage([](TProtocol& p) {
                  p.addObjectPage();
                  for (int e = 1; e <= TObjPage::Edits; ++e)
                      p.objectPage(1)->setEdit(e, "objval" + std::to_string(e));
              }),
              1);
    EXPECT_EQ(onePage([](TProtocol& p) {
                  p.addBlockPage();
                  for (int e = 1; e <= TBlokPage::Edits; ++e)
                      p.blockPage(1)->setEdit(e, "blkval" + std::to_string(e));
                  // A long board name, as the fill writes it.
                  p.blockPage(1)->setEdit(4, "Main distribution board of the north wing, "
                                             "ground floor, beside the stair to the cellar");
                  for (int b = 1; b <= TBlokPage::Checks; ++b)
                      p.blockPage(1)->setCheck(b, true);
              }),
              1);
    EXPECT_EQ(onePage([](TProtocol& p) {
                  p.addLightningRodPage();
                  for (int e = 1; e <= TStrelaPage::Edits; ++e)
                      p.lightningRodPage(1)->setEdit(e, "rodval" + std::to_string(e));
                  for (int b = 1; b <= TStrelaPage::Checks; ++b)
                      p.lightningRodPage(1)->setCheck(b, true);
              }),
              1);
}

INSTANTIATE_TEST_SUITE_P(ShippedLanguages, ProtocolLanguageTest,
                         ::testing::Values("ENGLISH.LNG", "DEUTSCH.LNG", "SLOVENSKI.LNG"));
