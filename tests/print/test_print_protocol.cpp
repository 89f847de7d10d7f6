// SPDX-License-Identifier: GPL-3.0-or-later
// The printed protocol read back from its PDF: every value typed into a form, a tick in every
// ticked box and none in the others, every row of a long measurement table once with its
// heading and unit rows on each page, the floor plan's picture, and the inspection report's
// pages in order with their numbers running through.
#include "PrintTestSupport.h"
#include "core/base/IniFile.h"
#include "core/grid/StringGridData.h"
#include "core/inspection/Protocol.h"
#include "core/lang/LStr.h"
#include "print/FloorPlanPictures.h"
#include "print/PdfPrintTarget.h"
#include "print/ProtocolReport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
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
    void SetUp() override {
        // The measurement tables' heading texts as the shipped English file has them.
        const auto english = IniDocument::load(std::string(ZARN_SOURCE_DIR) + "/data/ENGLISH.LNG");
        ASSERT_TRUE(english.has_value());
        for (const std::string& key : english->keys("LANGUAGE"))
            if (key.rfind("Glava", 0) == 0) {
                std::string text = english->read("LANGUAGE", key);
                for (char& c : text)
                    if (c == '$')
                        c = '\r';
                texts_.set(key, text);
            }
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

    ProtocolReport both(printer_);
    both.composeWithResults(content, *protocol_);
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
