// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/Protocol.h"

#include "core/base/IniFile.h"
#include "core/lang/LStr.h"
#include "core/lang/LanguageKeys.h"
#include "core/structfile/StructFile.h"
#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace zarn;

namespace {

// Each test gets a fresh temporary directory holding the ZARN.INI settings file, and a few
// language texts that the measurement tables use as header captions.
class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_ = std::make_unique<PrivateProfile>(dir_.file("ZARN.INI"));
        // These captions are checked later as header cells: "No." and "Note" on row 0, "Ohm" and
        // "m" on row 1, and "R\rearth" as the second rod table's header.
        texts_.set("Glava0_0", "No.");
        texts_.set("Glava10_0", "Note");
        texts_.set("GlavaE1_0", "Ohm");
        texts_.set("GlavaS1E3_0", "m");
        texts_.set("GlavaS21_0", "R\rearth");
    }
    // Reads the file back from disk so a test sees what clearProtocol wrote; if the file is
    // missing, an empty document is used.
    IniDocument settingsFile() const {
        return IniDocument::load(settings_->path()).value_or(IniDocument{});
    }

    test::TempDir dir_{"zarn-protocol"};
    std::unique_ptr<PrivateProfile> settings_;
    TLStr texts_;
};

} // namespace

// Builds a structure file in memory: a header with 11 empty lines, structure and table data, then
// three protocol sections for an object page, a block page and a block measurement page.
TEST_F(ProtocolTest, ThreePageFileGivesDirectoryOfKinds125) {
    std::string bytes = "*** INSTAL STRUCTURE v11\r\n16\r\n";
    for (int i = 0; i < 11; ++i)
        bytes += "\r\n";
    bytes += "*** STRUCTURE DATA\r\n28374623\r\n*** TABLE DATA\r\n0\r\n10\r\n";
    // The first number of each protocol section matches the kind number (1 object, 2 block, 5
    // block measurement) that the directory later shows.
    bytes += "*** PROTOCOL DATA\r\n1\r\n1\r\nobj\r\n";
    for (int i = 1; i <= 14; ++i)
        bytes += "e" + std::to_string(i) + "\r\n";
    // The sixth value "EN" becomes block edit 6, and the string of digits becomes the block page's
    // check states, written back unchanged at teardown.
    bytes += "*** PROTOCOL DATA\r\n2\r\n1\r\nobj\r\nblk\r\n1\r\n2\r\n3\r\n4\r\n5\r\nEN\r\n"
             "10000000000000000000000000001\r\n";
    bytes += "*** PROTOCOL DATA\r\n5\r\n1\r\n";
    // Two tables, each read as 3 rows by 2 columns, row after row, so the last value "d1" lands in
    // column 1, row 2.
    for (int t = 0; t < 2; ++t)
        bytes += "obj\r\nblk\r\n3\r\n2\r\nsub\r\n\r\nh0\r\nh1\r\nu0\r\nu1\r\nd0\r\nd1\r\n";
    bytes += "*** KONEC\r\n";

    InstallationTree tree;
    ResultsTable table;
    PrintoutHeading heading;
    PrintoutComments comments;
    TProtocol protocol(texts_);
    const auto result = readStructure(bytes, {tree, table, heading, comments, protocol},
                                      {nullptr, &texts_, settings_.get()});
    EXPECT_TRUE(result.trusted);
    EXPECT_EQ(protocol.directory(),
              (std::vector<TPages>{
                  {PageKind::Object, 1}, {PageKind::Block, 1}, {PageKind::BlockMeasurement, 1}}));
    EXPECT_EQ(protocol.objectPage(1)->edit(14), "e14");
    EXPECT_EQ(protocol.blockPage(1)->edit(6), "EN");
    const auto& m = protocol.blockMeasurementPage(1)->table(1);
    EXPECT_EQ(m.cell(1, 2), "d1");
    EXPECT_EQ(m.subText(1), "sub");
    EXPECT_EQ(m.colCount(), 5); // never shrinks below its creation size
    EXPECT_EQ(m.rowCount(), 3);

    // Teardown stores the first page of each kind into the settings before it empties the
    // directory; object edits 4 and 11 go under the keys "network" and "safety".
    protocol.clearProtocol(settings_.get());
    EXPECT_EQ(protocol.pageCount(), 0);
    EXPECT_EQ(protocol.countOf(PageKind::BlockMeasurement), 0);
    const auto ini = settingsFile();
    EXPECT_EQ(ini.read("BLOKPAGE", "check"), "10000000000000000000000000001");
    EXPECT_EQ(ini.read("BLOKPAGE", "regulatives"), "EN");
    EXPECT_EQ(ini.read("OBJPAGE", "network"), "e4");
    EXPECT_EQ(ini.read("OBJPAGE", "safety"), "e11");
}

// Adding object and rod pages in turns makes entry 6 the third rod page.
TEST_F(ProtocolTest, TeardownLeavesTheFirstPageOfEachKind) {
    TProtocol p(texts_);
    for (int i = 1; i <= 3; ++i) {
        p.addObjectPage();
        p.objectPage(i)->setEdit(5, "distributor " + std::to_string(i));
        p.addLightningRodPage();
        // Rod page i ticks check i, but only page 1 is saved, so the stored string is one "1"
        // followed by 23 zeros.
        p.lightningRodPage(i)->setCheck(i, true);
    }
    EXPECT_EQ(p.entry(6), (TPages{PageKind::LightningRod, 3}));
    p.clearProtocol(settings_.get());
    const auto ini = settingsFile();
    EXPECT_EQ(ini.read("OBJPAGE", "distributor"), "distributor 1");
    EXPECT_EQ(ini.read("STRELAPAGE", "check"), "1" + std::string(23, '0'));
    // With no block page there is nothing to save, so no BLOKPAGE section is written.
    EXPECT_FALSE(ini.hasSection("BLOKPAGE"));

    // Without settings nothing is written; a new protocol counts from 1 again.
    p.addObjectPage();
    // After teardown, page numbers count from 1 again.
    EXPECT_EQ(p.entry(1), (TPages{PageKind::Object, 1}));
    p.clearProtocol(nullptr);
}

TEST_F(ProtocolTest, MeasurementTablesHeadersGrowthAndEmptiness) {
    TProtocol p(texts_);
    p.addBlockMeasurementPage();
    p.addLightningRodMeasurementPage();
    auto& block = p.blockMeasurementPage(1)->table(0);
    // Block table 0 has 3 rows and 11 columns, with the two header rows fixed; cells are addressed
    // as (column, row).
    EXPECT_EQ(block.rowCount(), 3);
    EXPECT_EQ(block.colCount(), 11);
    EXPECT_EQ(block.fixedRows(), 2);
    EXPECT_EQ(block.cell(0, 0), "No.");
    EXPECT_EQ(block.cell(10, 0), "Note");
    EXPECT_EQ(block.cell(0, 1), "");
    EXPECT_EQ(block.cell(1, 1), "Ohm");
    EXPECT_EQ(block.colAlignment(7), TSAlign::alsCenter);
    // Row 0 cells carry objects: column 4 holds an Arial 9 font, and column 0 holds sub-data with
    // empty text; row 1 cells have no object.
    ASSERT_NE(block.object(4, 0), nullptr);
    EXPECT_EQ(block.object(4, 0)->font->name, "Arial");
    EXPECT_EQ(block.object(4, 0)->font->size, 9);
    EXPECT_EQ(block.object(4, 0)->subData, nullptr);
    ASSERT_NE(block.object(0, 0)->subData, nullptr);
    EXPECT_EQ(block.object(0, 0)->subData->text1, "");
    EXPECT_EQ(block.object(0, 1), nullptr);
    EXPECT_EQ(p.blockMeasurementPage(1)->table(1).colCount(), 5);

    const auto& rod1 = p.lightningRodMeasurementPage(1)->table(0);
    const auto& rod2 = p.lightningRodMeasurementPage(1)->table(1);
    EXPECT_EQ(rod1.colCount(), 5);
    EXPECT_EQ(rod1.cell(3, 1), "m");
    EXPECT_EQ(rod1.cell(4, 1), "");
    EXPECT_EQ(rod2.colCount(), 2);
    EXPECT_EQ(rod2.cell(1, 0), "R\rearth");

    EXPECT_TRUE(TProtocol::isTableEmpty(&block));
    EXPECT_TRUE(TProtocol::isTableEmpty(nullptr));
    // Writing past the end grows the grid: row 5 gives 6 rows, and column 12 gives 13 columns.
    TProtocol::setTableCell(block, 2, 5, "\n\n");
    EXPECT_EQ(block.rowCount(), 6);
    EXPECT_TRUE(TProtocol::isTableEmpty(&block)); // line feeds only
    TProtocol::setTableCell(block, 12, 3, "x");
    EXPECT_EQ(block.colCount(), 13);
    EXPECT_FALSE(TProtocol::isTableEmpty(&block));

    TStringGridAll2 small(4, 2);
    small.setCell(0, 1, "data");
    // With fewer than three rows the table is empty whatever its cells hold; growing it to row 2
    // leaves 2 fixed rows.
    EXPECT_TRUE(TProtocol::isTableEmpty(&small)); // fewer than three rows
    TProtocol::setTableCell(small, 0, 2, "");
    EXPECT_EQ(small.fixedRows(), 2);
}

TEST(ProtLanguage, EveryKeyMustHaveAValue) {
    // Every key with its own name (without "_0") as its value.
    std::string ini = "[PROTOCOL]\r\n";
    // Each key, minus its last two characters "_0", becomes its own value, so "BB_CBox29_0" shows
    // up as block caption 38: caption numbers are not the numbers in the key names.
    for (const auto& key : protocolTextKeys())
        ini += key + "=" + key.substr(0, key.size() - 2) + "\r\n";
    TLStr texts;
    TProtocol p(texts);
    const auto ok = TProtLanguage::applyProtocolTexts(IniDocument(ini), p);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(p.templateTexts().block.at(38), "BB_CBox29");
    EXPECT_EQ(p.templateTexts().lightningRod.at(43), "SS_CBox19");
    EXPECT_EQ(p.templateTexts().lightningRod.size(), 48u);
    p.addBlockPage();
    // A block page added after the texts are applied takes its labels from the template captions.
    EXPECT_EQ(p.blockPage(1)->labels().at(10), "BB_CBox1");

    // Three ways to break the file: an empty value, a renamed key and a wrong section name; each
    // case must report the key it names.
    struct {
        std::string from, to, key;
    } broken[] = {{"SS_CBox20_0=SS_CBox20", "SS_CBox20_0=", "SS_CBox20_0"},
                  {"TT_Lab2_0=TT_Lab2", "TT_Lab_2=x", "TT_Lab2_0"},
                  {"[PROTOCOL]", "[OTHER]", "OO_Lab1_0"}};
    for (const auto& b : broken) {
        std::string bad = ini;
        bad.replace(bad.find(b.from), b.from.size(), b.to);
        TProtocol q(texts);
        const auto r = TProtLanguage::applyProtocolTexts(IniDocument(bad), q);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.missingKey, b.key);
        EXPECT_EQ(r.message(), "Error in LANGUAGES\r" + b.key);
        // A failed load applies nothing, not even the keys read before the missing one.
        EXPECT_TRUE(q.templateTexts().object.empty()); // nothing applied
    }
}

// Remove, insert and move keep each kind's numbers rising along the directory, as a reader
// numbers the pages of a file, and every page keeps its own values.
TEST_F(ProtocolTest, RemoveInsertAndMoveKeepTheNumbersOfEachKindInOrder) {
    TProtocol p(texts_);
    // Object "O1", block "B1", measurement (table 0 row 2 "m1"), block "B2", measurement "m2".
    p.addObjectPage();
    p.objectPage(1)->setEdit(1, "O1");
    for (const char* n : {"1", "2"}) {
        p.addBlockPage();
        // countOf gives the number of the page of that kind just added.
        p.blockPage(p.countOf(PageKind::Block))->setEdit(1, std::string("B") + n);
        p.addBlockMeasurementPage();
        p.blockMeasurementPage(p.countOf(PageKind::BlockMeasurement))
            ->setTableCell(0, 1, 2, std::string("m") + n);
    }
    // What each entry shows: its kind's number and its value.
    auto shown = [&p] {
        std::vector<std::string> out;
        for (const TPages& e : p.directory()) {
            std::string v;
            // formPage is null for a measurement entry, and that entry is then read through
            // measurementPage.
            if (const TFormPage* f = p.formPage(e))
                v = f->edit(1);
            else
                v = std::as_const(*p.measurementPage(e)).table(0).cell(1, 2);
            out.push_back(std::to_string(static_cast<int>(e.kind)) + "." + std::to_string(e.index) +
                          "=" + v);
        }
        return out;
    };
    using V = std::vector<std::string>;
    ASSERT_EQ(shown(), (V{"1.1=O1", "2.1=B1", "5.1=m1", "2.2=B2", "5.2=m2"}));

    struct Step {
        const char* name;
        std::function<bool(TProtocol&)> op;
        V after;
    };
    // Each step starts from the state the one before left.
    TProtocol::DetachedPage held;
    const std::vector<Step> steps = {
        {"move the second block up past a measurement page",
         [](TProtocol& q) { return q.movePage(4, 3); },
         {"1.1=O1", "2.1=B1", "2.2=B2", "5.1=m1", "5.2=m2"}},
        {"move the second block before the first: the numbers follow the order",
         [](TProtocol& q) { return q.movePage(3, 2); },
         {"1.1=O1", "2.1=B2", "2.2=B1", "5.1=m1", "5.2=m2"}},
        {"remove the first block: the later one becomes number 1",
         [&held](TProtocol& q) {
             // The removed page comes back detached, as a form or a measurement part, and the
             // directory renumbers the block pages.
             held = q.removePage(2);
             return held.form != nullptr;
         },
         {"1.1=O1", "2.1=B1", "5.1=m1", "5.2=m2"}},
        {"put it back at the end",
         [&held](TProtocol& q) { return q.insertPage(q.pageCount() + 1, std::move(held)); },
         {"1.1=O1", "2.1=B1", "5.1=m1", "5.2=m2", "2.2=B2"}},
        {"a copy of a measurement page inserted first is its kind's number 1",
         [](TProtocol& q) { return q.insertPage(1, q.copyPage(4)); },
         {"5.1=m2", "1.1=O1", "2.1=B1", "5.2=m1", "5.3=m2", "2.2=B2"}},
        {"places outside the directory change nothing",
         [](TProtocol& q) {
             // Positions 0 and 7 lie outside the six entries, 8 is past the end plus one, and an
             // empty detached page has nothing to insert; each call fails and leaves the directory
             // as it was.
             return !q.movePage(0, 1) && !q.movePage(1, 7) && !q.insertPage(8, q.copyPage(1)) &&
                    !q.insertPage(1, TProtocol::DetachedPage{}) && !q.removePage(7).form &&
                    !q.removePage(7).measurement;
         },
         {"5.1=m2", "1.1=O1", "2.1=B1", "5.2=m1", "5.3=m2", "2.2=B2"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.op(p));
        EXPECT_EQ(shown(), s.after);
    }
    // A copy has values of its own: changing it leaves the page it was copied from.
    p.blockMeasurementPage(1)->setTableCell(0, 1, 2, "changed");
    EXPECT_EQ(std::as_const(*p.blockMeasurementPage(3)).table(0).cell(1, 2), "m2");
}
