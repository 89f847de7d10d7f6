// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestDocument.h"

#include "core/inspection/ProtocolFill.h"
#include "core/inspection/ProtocolMapping.h"

namespace zarn::test {

// Every document starts with these few texts set by key.
TestDocument::TestDocument() {
    texts.set("Wait_25", "Please wait");
    texts.set("FileNotExist_40", "File does not exist");
    texts.set("Glava0_0", "No.");
    texts.set("GlavaE1_0", "Ohm");
}

// The node gets its kind before its text and info are set, and the same kind is stored in both the
// node and its info; measures default as the header declares.
NodeHandle addNode(InstallationTree& tree, NodeHandle parent, const std::string& name, uint8_t kind,
                   int32_t id, const std::string& measures) {
    const NodeHandle h = tree.createNode(parent);
    tree.initialiseNode(h, kind);
    tree.setText(h, name);
    tree.setInfo(h, TMyElementInfo{kind, measures, id});
    return h;
}

// Fills every part of a document with awkward content: bytes above 127, a carriage return inside a
// name, an empty name, a root with no children, pages of each protocol kind and a picture path
// that does not exist.
void fillRich(TestDocument& d) {
    const NodeHandle r1 = addNode(d.tree, NoNode, "Block A", kind::Object, 1);
    addNode(d.tree, r1, "Socket \xE8rna", kind::Particular, 1, "1101");
    addNode(d.tree, r1, "Line\rtwo", kind::Particular, 2, "0000000000000001");
    const NodeHandle r2 = addNode(d.tree, NoNode, "Block B", kind::Object, 2);
    addNode(d.tree, r2, "", kind::Particular, 7);
    // A root left without children.
    addNode(d.tree, NoNode, "Empty root", kind::Object, 3);

    auto& t = d.table;
    // Row 0 holds CR-separated fields, the last four of them empty.
    t.setCell(1, 0, "MI 3100\r1234\r1.0\rSerial\xA9 42\r\r\r\r");
    t.setCell(2, 0, "second id");
    t.setCell(3, 0, "third id");
    // Each entry gives columns 1 to 4 in order; the third row has empty function and value cells.
    const char* rows[][4] = {{"1\r1\r1",
                              "\r\xC8"
                              "Block A\rSocket\r6,13",
                              "12\rRCD", "001002>999"},
                             {"1\r1\r2", "\rBlock A\rLine\r6,13", "7\rZs", "AAAPASS\r001003 0.41!"},
                             {"1\r2\r7", "\rBlock B\r\r6,13", "", ""}};
    for (const auto& row : rows) {
        const int r = t.addRow();
        for (int c = 0; c < 4; ++c)
            t.setCell(c + 1, r, row[c]);
        // Every row also gets the same column 9 value.
        t.setCell(9, r,
                  "\xFF"
                  "C\x01"
                  "flag");
    }

    // Each heading text carries its own index, so a test can tell them apart.
    for (int i = 0; i < PrintoutHeading::TextCount; ++i)
        d.heading.setText(static_cast<PrintoutHeading::Text>(i),
                          "head " + std::to_string(i) + " \xDE");
    d.heading.setLogoMode(1);
    for (int n = 1; n <= PrintoutComments::LineCount; n += 13)
        d.comments.setLine(n, "comment " + std::to_string(n));
    d.comments.setLine(200, "last \x9A");
    d.comments.setAutotestLine(2, "auto 2");
    d.comments.setSwitches("011");

    auto& p = d.protocol;
    p.addObjectPage();
    auto* obj = p.objectPage(1);
    obj->objectName = "Object \xE8";
    for (int n = 1; n <= TObjPage::Edits; ++n)
        obj->setEdit(n, "obj edit " + std::to_string(n));
    p.addBlockPage();
    auto* blk = p.blockPage(1);
    blk->objectName = "Object";
    blk->blockName = "Block A";
    blk->setEdit(6, "EN 60364");
    blk->setCheck(1, true);
    // Checks 1 and 29 are set, and the others stay at their defaults.
    blk->setCheck(29, true);
    p.addLightningRodPage();
    auto* rod = p.lightningRodPage(1);
    rod->blockName = "Rod";
    rod->setEdit(20, "55");
    rod->setCheck(24, true);
    p.addFloorPlanPage();
    p.floorPlanPage(1)->setEdit(1, "ground floor");
    // The picture path points to a file that does not exist.
    p.floorPlanPage(1)->pictureFile = "/nonexistent/plan \xE8.jpg";
    p.addBlockMeasurementPage();
    auto& m = p.blockMeasurementPage(1)->table(0);
    m.objectName = "Object";
    m.blockName = "Block A";
    m.setSubText(1, "sub one");
    m.setSubText(2, "sub two");
    // A cell holding two values separated by a carriage return.
    TProtocol::setTableCell(m, 3, 4, "0.35\r0.36");
    TProtocol::setTableCell(m, 12, 2, "wide");
    p.addLightningRodMeasurementPage();
    // The lightning rod measurement page is filled in table 1, not table 0.
    TProtocol::setTableCell(p.lightningRodMeasurementPage(1)->table(1), 1, 2, "1.2 Ohm");
    // A second object page comes after all the other kinds, so the object pages are not adjacent.
    p.addObjectPage();
    p.objectPage(2)->setEdit(4, "second object");
}

// Both are cleared first, so the result depends only on `sizes`. kindOfRow runs across all leaves,
// so the three kinds of row repeat in turn over the whole table; for example, 1 root, 2 leaves and
// 2 rows per leaf give rows of function 3, 14, 8 and 3.
void fillSample(InstallationTree& tree, ResultsTable& table, SampleSizes sizes) {
    tree.clear();
    table.clear();
    int kindOfRow = 0;
    for (int r = 1; r <= sizes.roots; ++r) {
        const NodeHandle root = tree.createNode(NoNode);
        tree.initialiseNode(root, kind::Object);
        tree.setText(root, "Block " + std::to_string(r));
        tree.setId(root, r);
        for (int e = 1; e <= sizes.leavesPerRoot; ++e) {
            const NodeHandle leaf = tree.createNode(root);
            tree.initialiseNode(leaf, kind::Particular);
            const std::string place = "Place " + std::to_string(r) + "." + std::to_string(e);
            tree.setText(leaf, place);
            tree.setId(leaf, e);
            for (int k = 0; k < sizes.rowsPerLeaf; ++k) {
                const int row = table.addRow();
                // The ids match the tree: root id r as the block and leaf id e as the element.
                table.setCell(col::Ids, row, "1\r" + std::to_string(r) + "\r" + std::to_string(e));
                table.setCell(col::Names, row,
                              "Object\rBlock " + std::to_string(r) + "\r" + place + "\r6,13");
                switch (kindOfRow++ % 3) {
                case 0:
                    table.setCell(col::Function, row, "3\rInsulation resistance");
                    table.setCell(col::RValues, row, "004003>1999");
                    table.setCell(col::PValues, row, "005005500");
                    break;
                case 1:
                    table.setCell(col::Function, row, "14\rVoltage frequency");
                    table.setCell(col::RValues, row,
                                  "023005231\r026012"
                                  "50.0");
                    break;
                default:
                    table.setCell(col::Function, row, "8\rRCD trip time");
                    table.setCell(col::RValues, row, "012010312!");
                    table.setCell(col::PValues, row,
                                  "013007"
                                  "30");
                    break;
                }
            }
        }
    }
}

// Builds 200 roots of 9 leaves each, with result rows up to structfile::MaxRows - 1 spread evenly
// over them.
void fillLarge(TestDocument& d) {
    for (int r = 1; r <= 200; ++r) {
        const NodeHandle root = d.tree.createNode(NoNode);
        d.tree.initialiseNode(root, kind::Object);
        d.tree.setText(root, "Distribution board " + std::to_string(r));
        d.tree.setInfo(root, {kind::Object, "", r});
        for (int l = 1; l <= 9; ++l) {
            const NodeHandle leaf = d.tree.createNode(root);
            d.tree.initialiseNode(leaf, kind::Particular);
            d.tree.setText(leaf, "Socket circuit " + std::to_string(l));
            d.tree.setInfo(leaf, {kind::Particular, "1101000000000001", l});
        }
    }
    d.table.setCell(1, 0, "MI 3100\r1234\r1.0\rSN 20240001\r\r\r\r");
    constexpr int results = structfile::MaxRows - 1;
    // Rounded up, so 200 blocks hold every result and `block` stays within 1 to 200.
    constexpr int perBlock = (results + 199) / 200;
    for (int i = 0; i < results; ++i) {
        const int row = d.table.addRow();
        const int block = 1 + i / perBlock;
        // Spreads a block's rows over elements 1 to 9 in order; for example, with perBlock 10 the
        // remainders 0 to 9 give elements 1, 1, 2, 3, 4, 5, 6, 7, 8 and 9.
        const int element = 1 + (i % perBlock) * 9 / perBlock;
        d.table.setCell(1, row, "1\r" + std::to_string(block) + "\r" + std::to_string(element));
        d.table.setCell(2, row,
                        "\rDistribution board " + std::to_string(block) + "\rSocket circuit " +
                            std::to_string(element) + "\r6,13");
        d.table.setCell(3, row, "12\rRCD test");
        d.table.setCell(4, row, "001002>999\r004005 0.41!");
        d.table.setCell(5, row, "003004 230");
        d.table.setCell(6, row, "AAAPASS");
        d.table.setCell(7, row, "2024-05-01");
        d.table.setCell(8, row, "12:00");
    }
}

// Gives one string per node in the order allNodes returns: two spaces per depth level, then the
// text, kind, id and measures joined by '|'.
std::vector<std::string> describeTree(const InstallationTree& tree) {
    std::vector<std::string> out;
    for (NodeHandle h : tree.allNodes()) {
        const auto& info = tree.info(h);
        out.push_back(std::string(2 * static_cast<size_t>(tree.depth(h)), ' ') + tree.text(h) +
                      "|" + std::to_string(info.Kind) + "|" + std::to_string(info.Id) + "|" +
                      info.Measures);
    }
    return out;
}

// A row-major copy of every cell, starting at row 0 and covering all columns.
std::vector<std::vector<std::string>> tableCells(const ResultsTable& table) {
    std::vector<std::vector<std::string>> out;
    for (int r = 0; r < table.rowCount(); ++r) {
        out.emplace_back();
        for (int c = 0; c < table.colCount(); ++c)
            out.back().push_back(table.cell(c, r));
    }
    return out;
}

// Splits on CRLF only, so a lone CR or LF stays inside its line. A final CRLF adds no empty line:
// a CRLF b and a CRLF b CRLF both give {a, b}, while a CRLF CRLF gives {a, ""}. Empty input gives
// no lines.
std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(pos));
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Ends every line with CRLF, the last one too, so joinLines(splitLines(b)) gives back b whenever b
// is empty or ends in CRLF.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

std::string sampleFileBytes(const std::string& tag, int results) {
    return sampleFileBytes(tag, results, {});
}

std::string sampleFileBytes(const std::string& tag, int results,
                            const std::vector<SampleObjectPage>& objectPages) {
    TestDocument doc;
    // One root whose leaf count is rounded up so that two rows each cover the results; for
    // example, 5 results give 3 leaves and 6 rows before setRowCount fixes the count.
    fillSample(doc.tree, doc.table, {1, std::max(1, (results + 1) / 2), 2});
    doc.table.setRowCount(results + 1);
    // The tag marks the site, the operator and the first comment, so documents written with
    // different tags differ.
    doc.heading.setText(PrintoutHeading::Site1, "Site " + tag);
    doc.heading.setText(PrintoutHeading::Op1, "Operator " + tag);
    doc.comments.setLine(1, "Comment " + tag);
    for (const SampleObjectPage& p : objectPages) {
        doc.protocol.addObjectPage();
        // The page just added is the last object page, found at the current count of object pages.
        TObjPage* page = doc.protocol.objectPage(doc.protocol.countOf(PageKind::Object));
        page->setEdit(TObjPage::ProtocolNumberEdit, p.protocolNumber);
        page->setEdit(TObjPage::TestDateEdit, p.testDate);
        page->setEdit(TObjPage::NextTestEdit, p.nextTest);
    }
    return doc.write();
}

std::string siteInspectionBytes(const std::string& testDate, const std::string& nextTest,
                                const std::vector<HistoryCircuitResults>& circuits,
                                const char* typedRiso) {
    TestDocument doc;
    // One board with id 1, matching the block number written into each row's Ids.
    const NodeHandle board = addNode(doc.tree, NoNode, "DB", kind::Object, 1);
    for (const HistoryCircuitResults& c : circuits) {
        addNode(doc.tree, board, c.name, kind::Particular, c.number);
        // Each circuit gets an insulation row and then a loop impedance row, each value being a
        // fixed prefix followed by the circuit's figure.
        for (const auto& [function, value] :
             {std::pair{"3\rInsulation resistance", "004003" + c.riso},
              std::pair{"5\rLoop impedance", "006001" + c.zloop}}) {
            const int row = doc.table.addRow();
            doc.table.setCell(col::Ids, row, "1\r1\r" + std::to_string(c.number));
            doc.table.setCell(col::Names, row, "Object\rDB\r" + c.name + "\r6,13");
            doc.table.setCell(col::Function, row, function);
            doc.table.setCell(col::RValues, row, value);
            // Only the insulation row, recognised by the function's leading '3', carries the test
            // voltage, and only when one is given.
            if (function[0] == '3' && !c.testVoltage.empty())
                doc.table.setCell(col::PValues, row, "005005" + c.testVoltage);
        }
    }
    doc.heading.setText(PrintoutHeading::Site1, HistorySite);
    doc.protocol.addObjectPage();
    TObjPage* page = doc.protocol.objectPage(1);
    page->setEdit(TObjPage::TestDateEdit, testDate);
    page->setEdit(TObjPage::NextTestEdit, nextTest);
    // With typedRiso, the protocol is filled from the tree, table and heading, and then the Riso
    // cell in column 2 of the first block measurement page is overwritten with typedRiso.
    if (typedRiso) {
        const NamefTables namef;
        fillProtocol(doc.protocol, {doc.tree, doc.table, doc.heading, namef}, {});
        doc.protocol.blockMeasurementPage(1)->setTableCell(0, schedule::Riso, 2, typedRiso);
    }
    return doc.write();
}

// The same site inspected four times: the kitchen's insulation value falls at each visit and the
// circuit is renamed in the third; the garage first appears in the third; the bath moves from
// number 3 to number 5 in the fourth; the lights' loop impedance rises in the fourth.
std::vector<std::string> fourInspectionsOfASite() {
    return {
        siteInspectionBytes(
            "2. 5. 2019", "2. 5. 2023",
            {{1, "Kitchen", "250", "0.5"}, {2, "Lights", "300", "0.8"}, {3, "Bath", "200", "0.4"}}),
        siteInspectionBytes(
            "3. 5. 2021", "3. 5. 2025",
            {{1, "Kitchen", "40", "0.5"}, {2, "Lights", "300", "0.8"}, {3, "Bath", "210", "0.4"}}),
        siteInspectionBytes("2. 5. 2023", "2. 5. 2027",
                            {{1, "Kitchen sockets", "6", "0.5"},
                             {2, "Lights", "300", "0.8"},
                             {3, "Bath", "190", "0.4"},
                             {4, "Garage", "500", "0.6"}}),
        siteInspectionBytes("5. 5. 2025", "5. 5. 2029",
                            {{1, "Kitchen sockets", "2", "0.5"},
                             {2, "Lights", "300", "1.3"},
                             {4, "Garage", "480", "0.6"},
                             {5, "Bath", "205", "0.4"}}),
    };
}

} // namespace zarn::test
