// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/structfile/LineReader.h"
#include "core/structfile/StoredText.h"
#include "core/structfile/StructChecksum.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

using namespace zarn;
using namespace zarn::test;

namespace {

// The rich document's bytes as the writer makes them, for the product family and with no progress
// shown.
std::string writeRich() {
    TestDocument d;
    fillRich(d);
    return writeStructure(d.parts, structfile::ProductFamily, {});
}

// Reads the bytes into a fresh document on construction, with a scripted interaction and the
// document's texts, so a test can then look at the document, the messages and the result together;
// "file.zs" is the name shown in the progress.
struct Read {
    TestDocument doc;
    ScriptedInteraction ui;
    StructureReadResult result;
    explicit Read(const std::string& bytes) {
        result = readStructure(bytes, doc.parts, {&ui, &doc.texts, nullptr}, "file.zs");
    }
};

// Index of the first line equal to `text`.
size_t lineIndex(const std::vector<std::string>& lines, const std::string& text) {
    // Gives lines.size() when no line matches.
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), text) - lines.begin());
}

} // namespace

// The values here fit one rule: only the fourth '\r'-separated field counts, each byte adding its
// position from 1 times its unsigned value to a fixed start. For "abc": 1×97 + 2×98 + 3×99 = 590,
// and 28374623 + 590 = 28375213; fewer than four fields leave the start unchanged.
TEST(StructChecksum, ExamplesAndWrapAround) {
    EXPECT_EQ(structureChecksum(16, "a\rb\rc\rabc\re\rf\rg\rh"), 28375213);
    EXPECT_EQ(structureChecksum(16, ""), 28374623);
    EXPECT_EQ(structureChecksum(16, "only one field"), 28374623);
    // A long field wraps around in 32 bits instead of overflowing.
    const std::string longField(200000, '\xFF');
    // With 200000 bytes of 0xFF the sum is 255 × 200000 × 200001 / 2 = 5,100,025,500,000, far over
    // 32 bits; the expected value keeps its low 32 bits read as a signed number.
    uint64_t expected = 28374623;
    for (uint64_t k = 1; k <= longField.size(); ++k)
        expected += k * 255;
    EXPECT_EQ(structureChecksum(16, "\r\r\r" + longField),
              static_cast<int32_t>(static_cast<uint32_t>(expected)));
}

// CRLF and LF both end a line, a lone CR stays inside the line, and a CR that is the last byte
// ends the last line; lineNumber counts the five lines returned, not the final empty call.
TEST(LineReader, AcceptsCrLfAndLfAndKeepsInnerCr) {
    LineReader r("a\r\nb\nc\rd\r\n\r\ne\r");
    std::vector<std::string> got;
    while (auto l = r.next())
        got.emplace_back(*l);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c\rd", "", "e"}));
    EXPECT_EQ(r.lineNumber(), 5u);
}

TEST(StructFile, RichDocumentRoundTripsByteForByte) {
    TestDocument original;
    fillRich(original);
    const std::string first = writeStructure(original.parts, structfile::ProductFamily, {});

    Read back(first);
    ASSERT_TRUE(back.result.opened);
    // The version comes from the header, and trusted says whether the results are kept.
    EXPECT_EQ(back.result.version, 11);
    EXPECT_TRUE(back.result.trusted);
    EXPECT_FALSE(back.result.protocolError);
    EXPECT_EQ(describeTree(back.doc.tree), describeTree(original.tree));
    EXPECT_EQ(tableCells(back.doc.table), tableCells(original.table));
    EXPECT_EQ(back.doc.heading, original.heading);
    EXPECT_EQ(back.doc.comments, original.comments);
    ASSERT_EQ(back.doc.protocol.directory(), original.protocol.directory());
    EXPECT_EQ(back.doc.protocol.blockPage(1)->checksText(),
              original.protocol.blockPage(1)->checksText());
    // Only the picture's path is read back; no picture is loaded from it.
    EXPECT_EQ(back.doc.protocol.floorPlanPage(1)->pictureFile, "/nonexistent/plan \xE8.jpg");
    EXPECT_EQ(back.doc.protocol.floorPlanPage(1)->picture, nullptr);
    const auto& m = back.doc.protocol.blockMeasurementPage(1)->table(0);
    // The stored 0x02 between a cell's lines comes back as '\r'.
    EXPECT_EQ(m.cell(3, 4), "0.35\r0.36");
    EXPECT_EQ(m.subText(2), "sub two");
    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_EQ(m.colCount(), 13);
    // The first node is selected after reading.
    EXPECT_EQ(back.doc.tree.selected(), back.doc.tree.firstNode());

    // The second write compares whole, length included.
    const std::string second = writeStructure(back.doc.parts, back.result.family, {});
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(second, first);

    // A two-line cell is one line with 0x02 between its lines.
    EXPECT_NE(first.find("\r\n001002>999\r\n"), std::string::npos);
    EXPECT_NE(first.find("\r\nAAAPASS\x02"
                         "001003 0.41!\r\n"),
              std::string::npos);
    const auto lines = splitLines(first);
    EXPECT_EQ(lines[0], "*** INSTAL STRUCTURE v11");
    EXPECT_EQ(lines[1], "16");
    EXPECT_EQ(lines[12], "1");
    EXPECT_EQ(lines[13], "comment 1");
    EXPECT_EQ(lines[40], "011");
    EXPECT_EQ(lines[46], "*** COMMENTS2");
    EXPECT_EQ(lines[246], "last \x9A");
    EXPECT_EQ(lines[247], "*** STRUCTURE DATA");
    EXPECT_EQ(lines[249], "Block A\t1\t1\t");
    EXPECT_EQ(lines[251], "Line\x02two\t13\t2\t0000000000000001");
    EXPECT_EQ(lines.back(), "*** KONEC");
    // The last line ends with CRLF too.
    EXPECT_EQ(first.substr(first.size() - 2), "\r\n");
}

// The sample file that the program and window tests open is the rich document as written
// here, so the two cannot drift apart.
TEST(StructFile, SampleRichFileIsTheRichDocument) {
    // ZARN_SOURCE_DIR is a compile-time macro. Any change to fillRich or to the writer means
    // writing this file anew, and its fingerprint in StoredFiles changes with it.
    std::ifstream in(ZARN_SOURCE_DIR "/tests/data/structfile/rich.zrn", std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(file, writeRich());
}

TEST(StructFile, LfOnlyLineEndsReadTheSame) {
    const std::string crlf = writeRich();
    std::string lf;
    // Drops each CR that comes right before an LF; a CR not followed by LF would be kept.
    for (size_t i = 0; i < crlf.size(); ++i) {
        if (!(crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n'))
            lf += crlf[i];
    }
    Read back(lf);
    EXPECT_TRUE(back.result.trusted);
    // The writer always ends lines with CRLF, so reading the LF form and writing gives the CRLF
    // bytes.
    EXPECT_EQ(writeStructure(back.doc.parts, back.result.family, {}), crlf);
}

TEST(StructFile, Version10LeavesTheFourNewerHeadingTextsEmpty) {
    auto lines = splitLines(writeRich());
    // Version 10 carries OP1, OP2, FOOTER, site1, site2, Logo: drop OP3, FOOTER2, FOOTER3, site3.
    lines[0] = "*** INSTAL STRUCTURE";
    for (int i : {10, 7, 6, 4}) // site3, FOOTER3, FOOTER2, OP3 (line index = 2 + text)
        lines.erase(lines.begin() + i);
    // Without " v11" the header is read as version 10.
    Read back(joinLines(lines));
    EXPECT_EQ(back.result.version, 10);
    const auto& h = back.doc.heading;
    EXPECT_EQ(h.text(PrintoutHeading::Op1), "head 0 \xDE");
    EXPECT_EQ(h.text(PrintoutHeading::Op2), "head 1 \xDE");
    EXPECT_EQ(h.text(PrintoutHeading::Footer), "head 3 \xDE");
    EXPECT_EQ(h.text(PrintoutHeading::Site2), "head 7 \xDE");
    EXPECT_EQ(h.text(PrintoutHeading::Logo), "head 9 \xDE");
    for (auto t : {PrintoutHeading::Op3, PrintoutHeading::Footer2, PrintoutHeading::Footer3,
                   PrintoutHeading::Site3})
        EXPECT_EQ(h.text(t), "");
    EXPECT_EQ(h.logoMode(), 1);
    // What follows the heading is found in its place although the file is four lines shorter.
    EXPECT_EQ(back.doc.comments.line(200), "last \x9A");
    EXPECT_TRUE(back.result.trusted);
    EXPECT_EQ(back.doc.table.cell(4, 1), "001002>999");
    EXPECT_EQ(back.doc.protocol.pageCount(), 7);

    // Converting writes version 11 with the texts in their places.
    TestDocument original;
    fillRich(original);
    for (auto t : {PrintoutHeading::Op3, PrintoutHeading::Footer2, PrintoutHeading::Footer3,
                   PrintoutHeading::Site3})
        original.heading.setText(t, "");
    // Family 16 is given as a number here, the same as the file's.
    EXPECT_EQ(writeStructure(back.doc.parts, 16, {}), writeStructure(original.parts, 16, {}));
}

TEST(StructFile, ChangedIdentificationEmptiesEveryResultCellButKeepsTree) {
    TestDocument original;
    fillRich(original);
    std::string bytes = writeStructure(original.parts, 16, {});
    // The identification text is in the file; turning its first letter into lower case makes the
    // read untrusted.
    const auto at = bytes.find("Serial\xA9 42");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 's';
    Read back(bytes);
    EXPECT_FALSE(back.result.trusted);
    EXPECT_EQ(describeTree(back.doc.tree), describeTree(original.tree));
    ASSERT_EQ(back.doc.table.rowCount(), original.table.rowCount());
    // Every cell is emptied, the identification row too, but the row count stays.
    for (const auto& row : tableCells(back.doc.table))
        for (const auto& cell : row)
            EXPECT_EQ(cell, "");
    // Only the results are distrusted.
    EXPECT_EQ(back.doc.protocol.pageCount(), 7);
}

TEST(StructFile, TableOverTheLimitsKeepsTreeAndReadsNoResultsOrPages) {
    // Digits too long for 32 bits are over any limit, not 0.
    for (const char* counts :
         {"65537\r\n10", "3\r\n1001", "2147483648\r\n10", "99999999999999999999\r\n10",
          "4294967300\r\n10", "3\r\n4294967296"}) {
        // The counts replace "4\r\n10", the five bytes right after the 16 of "*** TABLE DATA\r\n":
        // rows, then columns. 65537 rows and 1001 columns are one over the largest counts read,
        // 65536 and 1000; the others do not fit in 32 bits.
        std::string bytes = writeRich();
        const auto at = bytes.find("*** TABLE DATA\r\n4\r\n10");
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at + 16, 5, counts);
        Read back(bytes);
        EXPECT_FALSE(back.result.tableRead) << counts;
        // The six nodes are read in each case; the table goes back to one empty row and no page is
        // read.
        EXPECT_EQ(back.doc.tree.nodeCount(), 6u);
        EXPECT_EQ(back.doc.table.rowCount(), 1);
        EXPECT_EQ(back.doc.table.cell(1, 0), "");
        EXPECT_EQ(back.doc.protocol.pageCount(), 0);
    }
}

TEST(StructFile, RowCountsUpToWhatAReceptionMakesAreRead) {
    // The rich file with a table of `rows` rows: its identification row, then generated cells.
    const auto lines = splitLines(writeRich());
    // table is the marker's line; the two counts follow it, then the cells row by row.
    const size_t table = lineIndex(lines, "*** TABLE DATA");
    const size_t afterTable = table + 3 + 4 * 10; // counts, then 4 rows of 10 cells
    ASSERT_EQ(lines[table + 1], "4");
    ASSERT_EQ(lines[table + 2], "10");
    // Each generated cell holds two lines joined by 0x02, read back with '\r' between them.
    auto cellText = [](int c, int r) {
        return "r" + std::to_string(r) +
               "\x02"
               "c" +
               std::to_string(c);
    };
    auto withRows = [&](int rows) {
        // Copies the file up to the marker, the new row count, the 10 cells of row 0, the
        // generated cells of rows 1 on, and everything after the original 40 cells.
        std::vector<std::string> l(lines.begin(), lines.begin() + static_cast<long>(table) + 1);
        l.push_back(std::to_string(rows));
        l.push_back("10");
        l.insert(l.end(), lines.begin() + static_cast<long>(table) + 3,
                 lines.begin() + static_cast<long>(table) + 13);
        for (int r = 1; r < rows; ++r)
            for (int c = 0; c < 10; ++c)
                l.push_back(cellText(c, r));
        l.insert(l.end(), lines.begin() + static_cast<long>(afterTable), lines.end());
        return joinLines(l);
    };
    TestDocument rich;
    fillRich(rich);
    struct Case {
        int rows;
        bool read;
    };
    // 10001 rows, MaxRows and one more; only the last is refused.
    for (const Case c : {Case{10001, true}, Case{structfile::MaxRows, true},
                         Case{structfile::MaxRows + 1, false}}) {
        const std::string bytes = withRows(c.rows);
        Read back(bytes);
        EXPECT_EQ(back.result.tableRead, c.read) << c.rows;
        EXPECT_EQ(describeTree(back.doc.tree), describeTree(rich.tree)) << c.rows;
        if (!c.read) {
            // The refusal is the only reason reported, and the document gets one empty row and no
            // pages.
            EXPECT_EQ(back.result.unread, std::vector<Unread>{Unread::TableOverLimits});
            EXPECT_EQ(back.doc.table.rowCount(), 1);
            EXPECT_EQ(back.doc.table.cell(1, 0), "");
            EXPECT_EQ(back.doc.protocol.pageCount(), 0);
            continue;
        }
        EXPECT_TRUE(back.result.tookWholeFile()) << c.rows;
        EXPECT_TRUE(back.result.trusted);
        EXPECT_EQ(back.doc.protocol.pageCount(), 7);
        ASSERT_EQ(back.doc.table.rowCount(), c.rows);
        for (int col = 0; col < 10; ++col)
            ASSERT_EQ(back.doc.table.cell(col, 0), rich.table.cell(col, 0));
        for (int r = 1; r < c.rows; ++r)
            for (int col = 0; col < 10; ++col)
                ASSERT_EQ(back.doc.table.cell(col, r),
                          "r" + std::to_string(r) + "\rc" + std::to_string(col))
                    << r;
        // And it is written back as it was read.
        EXPECT_EQ(back.doc.write(), bytes) << c.rows;
    }
}

TEST(StructFile, NodeLinesWithoutTabOrUnknownKindBecomeRoots) {
    auto lines = splitLines(writeRich());
    // first is the line of the first node, after the marker and the checksum line.
    const size_t first = lineIndex(lines, "*** STRUCTURE DATA") + 2;
    // Three lines are put after the first two nodes.
    lines.insert(lines.begin() + static_cast<long>(first) + 2, "plain name without tab");
    lines.insert(lines.begin() + static_cast<long>(first) + 3, "odd\t99\t5\tx");
    lines.insert(lines.begin() + static_cast<long>(first) + 4, "leaf\t13\t9\t1");
    Read back(joinLines(lines));
    const auto tree = describeTree(back.doc.tree);
    ASSERT_GE(tree.size(), 6u);
    EXPECT_EQ(tree[0], "Block A|1|1|");
    EXPECT_EQ(tree[1], "  Socket \xE8rna|13|1|1101");
    // A line without a tab becomes a root named by the whole line, with 0 in both number fields
    // and nothing after.
    EXPECT_EQ(tree[2], "plain name without tab|0|0|");
    // Kind 99 is unknown, so the line becomes a root with its fields kept.
    EXPECT_EQ(tree[3], "odd|99|5|x");
    EXPECT_EQ(tree[4], "  leaf|13|9|1"); // a leaf goes under the last node placed
    // child(NoNode, 1) is the second root, the line without a tab, which gets no image (-1).
    EXPECT_EQ(back.doc.tree.image(back.doc.tree.child(NoNode, 1)), -1);
}

TEST(StructFile, PageKindOrIndexNotANumberStopsThePages) {
    struct Case {
        const char* kind;
        const char* index;
        int pagesKept;
        bool error;
    };
    // The third page (lightning rod) is changed; 7 pages in all.
    const Case cases[] = {{"x", "1", 2, true},  {"3", "", 2, true},   {"3", "1.0", 2, true},
                          {"9", "1", 6, false}, {"0", "1", 6, false}, {" 3", "1 ", 7, false}};
    // A kind or index that is no number ends the pages at that page, keeping the two before it,
    // and gives one message; an unknown kind skips only that page; spaces around a number are
    // accepted.
    for (const auto& c : cases) {
        auto lines = splitLines(writeRich());
        size_t at = 0;
        // Each search starts one line after the last hit, so after three rounds at is the third
        // page's marker; its kind and index are the two lines after it.
        for (int n = 0; n < 3; ++n)
            at = static_cast<size_t>(std::find(lines.begin() + static_cast<long>(at) + 1,
                                               lines.end(), "*** PROTOCOL DATA") -
                                     lines.begin());
        lines[at + 1] = c.kind;
        lines[at + 2] = c.index;
        Read back(joinLines(lines));
        EXPECT_EQ(back.doc.protocol.pageCount(), c.pagesKept) << c.kind << "/" << c.index;
        EXPECT_EQ(back.result.protocolError, c.error);
        EXPECT_EQ(back.ui.messages.size(), c.error ? 1u : 0u);
        // Damaged pages touch neither the results nor the trust.
        EXPECT_TRUE(back.result.trusted);
        EXPECT_EQ(back.doc.table.rowCount(), 4);
    }
}

TEST(StructFile, TruncatedAtEveryLineKeepsWhatWasRead) {
    TestDocument original;
    fillRich(original);
    const std::string full = writeStructure(original.parts, 16, {});
    const auto fullTree = describeTree(original.tree);
    size_t previousNodes = 0;
    // end runs over every '\n'; each file is cut right after the line end and, where there is one,
    // a byte into the next line. The first round cuts at 0 and 1, so empty input is read too.
    for (size_t end = 0; end <= full.size(); end = full.find('\n', end + 1)) {
        for (size_t cut : {end, end + 1 < full.size() ? end + 1 : end}) {
            Read back(full.substr(0, cut));
            const auto tree = describeTree(back.doc.tree);
            ASSERT_LE(tree.size(), fullTree.size());
            // Whatever nodes were read are the file's first nodes, in order.
            for (size_t i = 0; i < tree.size(); ++i)
                EXPECT_EQ(tree[i].substr(0, fullTree[i].size() - 0), fullTree[i]) << cut;
            // A longer cut never gives fewer nodes.
            EXPECT_GE(tree.size(), previousNodes);
            previousNodes = tree.size();
            EXPECT_LE(back.doc.protocol.pageCount(), 7);
        }
        // Stops after the last line end; npos means there is no further '\n'.
        if (end == std::string::npos || end + 1 >= full.size())
            break;
    }
    // The last cut is the whole file, which gives every node.
    EXPECT_EQ(previousNodes, fullTree.size());
}

TEST(StructFile, DeclaredCountsDoNotAllocateAheadOfContent) {
    // A short version 11 head: family 16, eleven empty lines, the two markers, a checksum line and
    // one node, then the table marker.
    std::string head = "*** INSTAL STRUCTURE v11\r\n16\r\n";
    for (int i = 0; i < 11; ++i)
        head += "\r\n";
    head += "*** COMMENTS2\r\n*** STRUCTURE DATA\r\n28374623\r\nA\t1\t1\t\r\n*** TABLE DATA\r\n";
    // The largest counts read: a table is only as large as the cells the file holds.
    for (int cells : {2, 1000, 2500}) {
        // Declares 65536 rows of 1000 cells but supplies only `cells` lines: "only", "cells", then
        // empty ones. The table gets as many rows as these lines fill: 2 and 1000 cells make 1
        // row, 2500 make 3 (1000 + 1000 + 500).
        std::string bytes = head + "65536\r\n1000\r\nonly\r\ncells\r\n";
        for (int i = 2; i < cells; ++i)
            bytes += "\r\n";
        Read back(bytes);
        EXPECT_TRUE(back.result.tableRead);
        EXPECT_EQ(back.doc.table.rowCount(), (cells + 999) / 1000) << cells;
        // The second cell line is column 1 of row 0.
        EXPECT_EQ(back.doc.table.cell(1, 0), "cells");
    }

    // Zero rows declared, then twenty pages of kind 5 and index 1, each declaring 2147483647 in
    // two counts.
    std::string pages = head + "0\r\n10\r\n";
    for (int i = 0; i < 20; ++i)
        pages += "*** PROTOCOL DATA\r\n5\r\n1\r\no\r\nb\r\n2147483647\r\n2147483647\r\n"
                 "s\r\ns\r\nx\r\n";
    Read hostile(pages);
    // The twenty pages with the same kind and index leave one page, and its table stays within 200
    // columns and 3 rows whatever the counts say.
    ASSERT_EQ(hostile.doc.protocol.pageCount(), 1);
    const auto& t = hostile.doc.protocol.blockMeasurementPage(1)->table(0);
    EXPECT_LE(t.colCount(), 200);
    EXPECT_LE(t.rowCount(), 3);
}

TEST(StructFile, OtherFamilyOrHeaderReadsNothingMore) {
    TestDocument keep;
    fillRich(keep);
    // Another family replaces tree and results by nothing; bytes that are no structure file
    // (a later version, junk, nothing) leave the document in memory whole.
    struct {
        const char* header;
        const char* family;
        int version;
    } cases[] = {{"*** INSTAL STRUCTURE v11", "17", 11},
                 {"*** INSTAL STRUCTURE v12", "16", 0},
                 {"INSTAL STRUCTURE", "16", 0},
                 {"", "", 0}};
    // Family 17 under a v11 header is read as version 11 of another family; a v12 header, a header
    // without "***" and empty input give version 0.
    for (const auto& c : cases) {
        auto lines = splitLines(writeRich());
        lines[0] = c.header;
        lines[1] = c.family;
        TestDocument d;
        fillRich(d);
        ScriptedInteraction ui;
        // The empty case passes an empty string rather than the joined lines, which would still
        // hold line breaks.
        const auto result = readStructure(c.header[0] ? joinLines(lines) : std::string(), d.parts,
                                          {&ui, &d.texts, nullptr}, "x");
        EXPECT_EQ(result.version, c.version) << c.header;
        // A version read with family 17 is never the product family.
        EXPECT_FALSE(result.productFamily() && c.version);
        if (c.version) {
            // Another family empties the tree and leaves the table with one row.
            EXPECT_TRUE(d.tree.empty());
            EXPECT_EQ(d.table.rowCount(), 1);
        } else {
            EXPECT_EQ(d.tree.nodeCount(), keep.tree.nodeCount()) << c.header;
            EXPECT_EQ(d.table.rowCount(), keep.table.rowCount()) << c.header;
            EXPECT_EQ(d.table.cell(1, 0), keep.table.cell(1, 0)) << c.header;
            EXPECT_TRUE(ui.labels.empty()) << "no progress for what is not read";
        }
        // Heading, comments and pages stay those of the document in memory.
        EXPECT_EQ(d.heading, keep.heading);
        EXPECT_EQ(d.comments, keep.comments);
        EXPECT_EQ(d.protocol.pageCount(), 7);
    }
}

// Three roots, written with a progress interaction.
TEST(StructFile, ProgressShowsWaitTextFileNameAndFormula) {
    TestDocument d;
    addNode(d.tree, NoNode, "A", kind::Object, 1);
    addNode(d.tree, NoNode, "B", kind::Object, 2);
    addNode(d.tree, NoNode, "C", kind::Object, 3);
    ScriptedInteraction ui;
    const auto bytes = writeStructure(d.parts, 16, {&ui, &d.texts, nullptr}, "plan.zs");
    EXPECT_EQ(ui.caption, "");
    // The label holds the wait text and the file name as the interaction records them; no caption
    // is set and writing cannot be cancelled.
    EXPECT_EQ(ui.labels, (std::vector<std::string>{"Please wait|plan.zs"}));
    EXPECT_FALSE(ui.cancelButtonVisible);
    // Nodes 0, 50, 100; the one-row table gives 0 again.
    EXPECT_EQ(ui.positions, (std::vector<int>{0, 50, 100, 0}));

    ScriptedInteraction readUi;
    TestDocument r;
    readStructure(bytes, r.parts, {&readUi, &r.texts, nullptr}, "plan.zs");
    EXPECT_EQ(readUi.labels, (std::vector<std::string>{"Please wait|plan.zs"}));
    // Reading keeps the bar hidden, shows the cancel button and starts at position 0.
    EXPECT_FALSE(readUi.progressVisible);
    EXPECT_TRUE(readUi.cancelButtonVisible);
    ASSERT_FALSE(readUi.positions.empty());
    EXPECT_EQ(readUi.positions.front(), 0);
}

namespace {

// Which comment field a marker text is put in.
enum class Field { Comment, Autotest, Switches };

struct MarkerLine {
    Field field;
    int n; // line number; unused for the switches
    std::string text;
};

struct MarkerCase {
    const char* name;
    std::vector<MarkerLine> lines;
};

// Puts the text in the comment line, the autotest line or the switches; n is not used for the
// switches.
void setField(PrintoutComments& c, const MarkerLine& l, const std::string& text) {
    switch (l.field) {
    case Field::Comment:
        c.setLine(l.n, text);
        break;
    case Field::Autotest:
        c.setAutotestLine(l.n, text);
        break;
    case Field::Switches:
        c.setSwitches(text);
        break;
    }
}

// gtest finds PrintTo beside the type and prints a case by its name instead of its bytes.
void PrintTo(const MarkerCase& c, std::ostream* os) {
    *os << c.name;
}

class MarkerComments : public ::testing::TestWithParam<MarkerCase> {};

} // namespace

// The format has no escaping: comment lines equal to a section marker must still come back,
// with the tree, table and pages after them, and a second save must give the same bytes.
TEST_P(MarkerComments, SurviveSaveAndReopen) {
    TestDocument original;
    fillRich(original);
    // The values the reader must give back: those of original, except where the writer has to
    // change a text.
    PrintoutComments expected = original.comments;
    for (const auto& l : GetParam().lines) {
        setField(original.comments, l, l.text);
        // Only "*** STRUCTURE DATA" cannot be held by a comment line; the autotest lines and
        // the switches stand before "*** COMMENTS2" too.
        const bool unstorable = l.text == structfile::StructureData ||
                                (l.field != Field::Comment && l.text == structfile::Comments2);
        // Such a text comes back with one space after it, so the reader cannot take it for the
        // marker.
        setField(expected, l, unstorable ? l.text + " " : l.text);
    }
    const std::string first = writeStructure(original.parts, structfile::ProductFamily, {});
    Read back(first);
    EXPECT_EQ(describeTree(back.doc.tree), describeTree(original.tree));
    EXPECT_EQ(tableCells(back.doc.table), tableCells(original.table));
    EXPECT_TRUE(back.result.trusted);
    EXPECT_EQ(back.doc.protocol.pageCount(), original.protocol.pageCount());
    EXPECT_EQ(back.doc.heading, original.heading);
    // Compared field by field so a failure names the line.
    for (int n = 1; n <= PrintoutComments::LineCount; ++n)
        EXPECT_EQ(back.doc.comments.line(n), expected.line(n)) << "comment " << n;
    for (int n = 1; n <= PrintoutComments::AutotestLineCount; ++n)
        EXPECT_EQ(back.doc.comments.autotestLine(n), expected.autotestLine(n)) << "autotest " << n;
    EXPECT_EQ(back.doc.comments.storedSwitches(), expected.storedSwitches());

    // Written with the family read, so the bytes must match the first write.
    const std::string second = writeStructure(back.doc.parts, back.result.family, {});
    EXPECT_EQ(second.size(), first.size());
    EXPECT_EQ(second, first);
}

// The last row checks that texts near a marker but not equal to it (a trailing space, a trailing
// '\r', a leading space) are stored unchanged.
INSTANTIATE_TEST_SUITE_P(
    StructFile, MarkerComments,
    ::testing::Values(
        MarkerCase{"Comments2ThenKonec",
                   {{Field::Comment, 5, "*** COMMENTS2"}, {Field::Comment, 30, "*** KONEC"}}},
        MarkerCase{"Comments2WithoutKonec", {{Field::Comment, 1, "*** COMMENTS2"}}},
        MarkerCase{"Comments2AsLine20", {{Field::Comment, 20, "*** COMMENTS2"}}},
        MarkerCase{"StructureDataInFirstCopy", {{Field::Comment, 3, "*** STRUCTURE DATA"}}},
        MarkerCase{"StructureDataInSecondCopyOnly", {{Field::Comment, 150, "*** STRUCTURE DATA"}}},
        MarkerCase{"OtherMarkers",
                   {{Field::Comment, 2, "*** TABLE DATA"},
                    {Field::Comment, 4, "*** PROTOCOL DATA"},
                    {Field::Comment, 6, "*** INSTAL STRUCTURE v11"},
                    {Field::Comment, 21, "*** COMMENTS2"},
                    {Field::Comment, 200, "*** KONEC"}}},
        MarkerCase{"AutotestLines",
                   {{Field::Autotest, 1, "*** COMMENTS2"},
                    {Field::Autotest, 3, "*** STRUCTURE DATA"},
                    {Field::Autotest, 5, "*** KONEC"}}},
        MarkerCase{"SwitchesComments2", {{Field::Switches, 0, "*** COMMENTS2"}}},
        MarkerCase{"SwitchesStructureData", {{Field::Switches, 0, "*** STRUCTURE DATA"}}},
        MarkerCase{"NearMarkersStayAsTheyAre",
                   {{Field::Comment, 1, "*** STRUCTURE DATA "},
                    {Field::Comment, 2, "*** COMMENTS2\r"},
                    {Field::Comment, 3, " *** COMMENTS2"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StructFile, StorableCommentTextChangesOnlyWhatTheReaderWouldMisread) {
    using structfile::CommentField;
    struct {
        CommentField field;
        const char* text;
        const char* stored;
    } cases[] = {
        {CommentField::Comment, "*** STRUCTURE DATA", "*** STRUCTURE DATA "},
        {CommentField::Comment, "*** COMMENTS2", "*** COMMENTS2"},
        {CommentField::Comment, "*** KONEC", "*** KONEC"},
        {CommentField::Comment, "*** STRUCTURE\nDATA", "*** STRUCTURE DATA "},
        {CommentField::Comment, "two\nlines", "two lines"},
        {CommentField::Comment, "", ""},
        {CommentField::Autotest, "*** COMMENTS2", "*** COMMENTS2 "},
        {CommentField::Autotest, "*** STRUCTURE DATA", "*** STRUCTURE DATA "},
        {CommentField::Switches, "*** COMMENTS2", "*** COMMENTS2 "},
        {CommentField::Switches, "101", "101"},
    };
    // A space is appended only to text that would equal a marker where it stands; a line break
    // becomes a space first, so "*** STRUCTURE\nDATA" turns into the marker and then gets the
    // space. COMMENTS2 and KONEC stay as they are in a comment line but not in the autotest lines
    // or switches.
    for (const auto& c : cases) {
        EXPECT_EQ(structfile::storableCommentText(c.field, c.text), c.stored) << c.text;
        // Applying the rule twice changes nothing more.
        EXPECT_EQ(structfile::storableCommentText(c.field, c.stored), c.stored) << c.text;
    }
}

TEST(StructFile, ReportsWhatItDidNotTake) {
    using Lines = std::vector<std::string>;
    // The kind line of the n-th page (from 1).
    auto pageKindLine = [](const Lines& l, int page) {
        // Finds the page's marker, each search after the first starting one line past the previous
        // hit, and returns the line after it, its kind.
        auto at = l.begin();
        for (int n = 0; n < page; ++n)
            at = std::find(n ? at + 1 : at, l.end(), "*** PROTOCOL DATA");
        return static_cast<size_t>(at - l.begin()) + 1;
    };
    struct Case {
        const char* name;
        std::function<void(Lines&)> change;
        std::vector<Unread> unread;
    };
    // Each change to the rich file gives exactly the one reason listed, and the whole file gives
    // none.
    const Case cases[] = {
        {"whole file", [](Lines&) {}, {}},
        {"cut before the end", [](Lines& l) { l.resize(l.size() - 3); }, {Unread::EndedEarly}},
        {"cut in the nodes",
         [](Lines& l) { l.resize(lineIndex(l, "*** STRUCTURE DATA") + 3); },
         {Unread::EndedEarly}},
        {"rows over the limit",
         [](Lines& l) { l[lineIndex(l, "*** TABLE DATA") + 1] = "65537"; },
         {Unread::TableOverLimits}},
        {"rows too long for 32 bits",
         [](Lines& l) { l[lineIndex(l, "*** TABLE DATA") + 1] = "4294967296"; },
         {Unread::TableOverLimits}},
        {"checksum",
         [](Lines& l) { l[lineIndex(l, "*** STRUCTURE DATA") + 1] = "1"; },
         {Unread::ResultsEmptied}},
        {"damaged page", [&](Lines& l) { l[pageKindLine(l, 2)] = "x"; }, {Unread::DamagedPage}},
        {"unknown page kind",
         [&](Lines& l) { l[pageKindLine(l, 2)] = "9"; },
         {Unread::SkippedLines}},
        {"text after the end", [](Lines& l) { l.push_back("more"); }, {Unread::SkippedLines}},
        {"text between sections",
         [](Lines& l) { l[lineIndex(l, "*** COMMENTS2") - 1] = "stray"; },
         {Unread::SkippedLines}},
        {"separator line not empty", [](Lines& l) { l[33] = "x"; }, {Unread::SkippedLines}},
        // What an earlier writer made of the comments "*** COMMENTS2" and "*** KONEC": reading
        // ends in the comments, before the nodes.
        {"end marker among the comments",
         [](Lines& l) {
             l[13] = "*** COMMENTS2";
             l[lineIndex(l, "*** COMMENTS2") + 10] = "*** KONEC";
         },
         {Unread::SkippedLines}},
    };
    for (const auto& c : cases) {
        auto lines = splitLines(writeRich());
        c.change(lines);
        Read back(joinLines(lines));
        // tookWholeFile holds exactly when no reason is given, and describeUnread gives one text
        // per reason.
        EXPECT_EQ(back.result.unread, c.unread) << c.name;
        EXPECT_EQ(back.result.tookWholeFile(), c.unread.empty()) << c.name;
        EXPECT_EQ(describeUnread(back.result).size(), c.unread.size()) << c.name;
    }
}

namespace {

// FNV-1a, 64 bits: a fingerprint of a written file, so that a test can hold a file of many
// megabytes to the bytes an earlier writer produced.
uint64_t fingerprint(std::string_view bytes) {
    // FNV-1a's 64-bit offset basis and prime: each byte is XORed in and the product wraps modulo
    // 2^64.
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

struct StoredFile {
    const char* name;
    uint64_t written; // fingerprint of write(read(file))
    bool canonical;   // the file is what the writer makes of it
};

class StoredFiles : public ::testing::TestWithParam<StoredFile> {};

} // namespace

// Whatever a file holds, writing what was read gives the bytes the writer always gave, and
// writing that again changes nothing.
TEST_P(StoredFiles, WriteOfReadIsAFixedPoint) {
    // The file is read from the source tree and must not be empty.
    const auto& p = GetParam();
    std::ifstream in(std::string(ZARN_SOURCE_DIR "/tests/data/structfile/") + p.name,
                     std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(file.empty());
    Read first(file);
    const std::string written = writeStructure(first.doc.parts, first.result.family, {});
    // A changed writer changes these fingerprints; only canonical files are also compared byte for
    // byte with what was written.
    EXPECT_EQ(fingerprint(written), p.written);
    if (p.canonical) {
        EXPECT_EQ(written, file);
    }
    // Reading the written bytes and writing again must give them unchanged.
    Read second(written);
    EXPECT_EQ(writeStructure(second.doc.parts, second.result.family, {}), written);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, StoredFiles,
    ::testing::Values(StoredFile{"autotest_marker.zrn", 0x48222d63e00067aeull, false},
                      StoredFile{"lf_truncated.zrn", 0xbb990aec4b644f29ull, false},
                      StoredFile{"marker_comments.zrn", 0xbc2cd1842298501aull, false},
                      StoredFile{"rich.zrn", 0x06910a5520bd55b8ull, true},
                      StoredFile{"rows_beyond_32_bits.zrn", 0x0ef7bc630575f312ull, false},
                      StoredFile{"small.zrn", 0xefab712d60b4e611ull, true},
                      StoredFile{"version10.zrn", 0x2291833913b72403ull, false}),
    [](const auto& info) {
        // The test name is the file name up to its first '.', so "rich.zrn" becomes "rich".
        std::string name = info.param.name;
        name.resize(name.find('.'));
        return name;
    });

// The largest file (65,536 rows): the bytes are those of the earlier writer, and reading and
// writing them again gives them back.
TEST(StructFile, LargestFileKeepsItsBytes) {
    TestDocument large;
    fillLarge(large);
    const std::string written = writeStructure(large.parts, structfile::ProductFamily, {});
    // The size and fingerprint hold the writer's bytes for 65,536 rows fixed.
    EXPECT_EQ(written.size(), 9051723u);
    EXPECT_EQ(fingerprint(written), 0x1af7f34e37b403a3ull);
    TestDocument back;
    // Read with no interaction and no texts.
    const auto result = readStructure(written, back.parts, {});
    EXPECT_TRUE(result.trusted);
    EXPECT_TRUE(result.tookWholeFile());
    EXPECT_EQ(back.table.rowCount(), structfile::MaxRows);
    EXPECT_EQ(writeStructure(back.parts, result.family, {}), written);
}

// A file cut inside its results says how many of the results it declares were read.
TEST(StructFile, CutResultsAreCounted) {
    TestDocument d;
    // 2 × 5 × 20 = 200 results.
    fillSample(d.tree, d.table, {2, 5, 20}); // 200 results
    auto lines = splitLines(writeStructure(d.parts, structfile::ProductFamily, {}));
    const size_t firstCell = lineIndex(lines, "*** TABLE DATA") + 3;
    const size_t cols = static_cast<size_t>(d.table.colCount());
    // firstCell plus 86 rows of cols cells keeps row 0 and 85 results; the two further lines are
    // part of the next row.
    lines.resize(firstCell + cols * 86 + 2); // row 0, 85 results and a part of the next
    Read back(joinLines(lines));
    // declaredRows counts row 0 too (200 + 1) and rowsRead the 86 whole rows; the message counts
    // results only: 86 − 1 = 85 of 201 − 1 = 200.
    EXPECT_EQ(back.result.declaredRows, 201);
    EXPECT_EQ(back.result.rowsRead, 86);
    ASSERT_EQ(back.result.unread, std::vector<Unread>{Unread::EndedEarly});
    EXPECT_EQ(describeUnread(back.result),
              std::vector<std::string>{"the file ends before its end marker: whatever should "
                                       "follow is missing (85 of 200 results were read)"});
}

// Opening replaces a document whose table may be larger, wider or hold longer texts: the rows
// read take over its strings, and what they held must never show through. Whatever the file
// (whole, cut anywhere in its results, or of another family), the document read is the one a
// fresh document gets.
TEST(StructFile, ReadingOverAnOpenDocumentGivesWhatAFreshOneGets) {
    // Shape 0 is the rich document; shapes 1 and 2 have 60 rows of 14 or 3 columns whose cells are
    // 10 to 99 letters long: row 1, column 2 holds 10 + (7 + 2) % 90 = 19 letters 'c'.
    auto fillUsed = [](TestDocument& d, int shape) {
        if (shape == 0) {
            fillRich(d);
            return;
        }
        // Wider than any file here, with texts longer than theirs in every cell.
        d.table.setColCount(shape == 1 ? 14 : 3);
        for (int r = 0; r < 60; ++r) {
            // Row 0 is there already; the others are added.
            const int row = r == 0 ? 0 : d.table.addRow();
            for (int c = 0; c < d.table.colCount(); ++c)
                d.table.setCell(c, row, std::string(10 + (r * 7 + c) % 90, char('a' + c)));
        }
    };
    // Compares up to the wider column count, then the row ids and whether the table counts as
    // sorted.
    auto same = [](const TestDocument& a, const TestDocument& b, const std::string& what) {
        EXPECT_EQ(describeTree(a.tree), describeTree(b.tree)) << what;
        // A table keeps its columns when it is emptied, so the used one may be wider: its
        // further columns are empty.
        ASSERT_EQ(a.table.rowCount(), b.table.rowCount()) << what;
        for (int r = 0; r < a.table.rowCount(); ++r) {
            for (int c = 0; c < std::max(a.table.colCount(), b.table.colCount()); ++c)
                EXPECT_EQ(a.table.cell(c, r), b.table.cell(c, r)) << what << " " << c << "," << r;
            EXPECT_EQ(a.table.ids(r), b.table.ids(r)) << what << " row " << r;
        }
        EXPECT_EQ(a.table.isSorted(), b.table.isSorted()) << what;
    };
    // A file of another family replaces only tree and results.
    auto samePages = [](const TestDocument& a, const TestDocument& b, const std::string& what) {
        EXPECT_EQ(a.heading, b.heading) << what;
        EXPECT_EQ(a.comments, b.comments) << what;
        EXPECT_EQ(a.protocol.directory(), b.protocol.directory()) << what;
    };
    const std::string rich = writeRich();
    // The other-family file has a v11 header with family 15.
    std::vector<std::pair<std::string, std::string>> files{
        {"rich", rich}, {"other family", "*** INSTAL STRUCTURE v11\r\n15\r\nrest\r\n"}};
    // Cut at every line end of the results, and inside the line after it.
    const size_t table = rich.find("*** TABLE DATA");
    const size_t pages = rich.find("*** PROTOCOL DATA");
    // end is each '\n' from the table marker to the first page; end + 1 cuts after the line end,
    // end + 3 two bytes into the next line.
    for (size_t end = rich.find('\n', table); end < pages; end = rich.find('\n', end + 1)) {
        files.emplace_back("cut at " + std::to_string(end + 1), rich.substr(0, end + 1));
        files.emplace_back("cut at " + std::to_string(end + 3), rich.substr(0, end + 3));
    }
    for (const auto& [name, bytes] : files) {
        TestDocument fresh;
        // The fresh document gives the expected result and content for these bytes.
        const auto expected = fresh.read(bytes);
        for (int shape : {0, 1, 2}) {
            TestDocument used;
            fillUsed(used, shape);
            const auto got = used.read(bytes);
            const std::string what = name + " over shape " + std::to_string(shape);
            EXPECT_EQ(got.unread, expected.unread) << what;
            EXPECT_EQ(got.rowsRead, expected.rowsRead) << what;
            same(used, fresh, what);
            // Heading, comments and pages are compared only for the product family, since another
            // family leaves those of the used document.
            if (expected.productFamily())
                samePages(used, fresh, what);
        }
    }
    // The largest table, read over a smaller one and over itself, and a small one over it
    // (compared whole without a diff of megabytes on failure).
    TestDocument large;
    fillLarge(large);
    // write() gives the bytes the document holds.
    const std::string largest = large.write();
    for (int shape : {0, 2}) {
        TestDocument used;
        fillUsed(used, shape);
        // Read twice over the same document, so the second read replaces a table of the same size.
        used.read(largest);
        EXPECT_TRUE(used.write() == largest) << shape;
        used.read(largest);
        EXPECT_TRUE(used.write() == largest) << shape;
        // Then the small rich file is read over the largest table.
        used.read(rich);
        EXPECT_TRUE(used.write() == rich) << shape;
    }
}

// The copies between stored and text form work on words of several sizes, the last of which
// may overlap the one before: every length, and every place of the changed bytes in it, gives
// what a byte-by-byte copy gives, in a separate target and in place.
TEST(StoredText, WordCopiesMatchTheByteRule) {
    // n runs from 0 to 40 and at over each place; for n = 0 the inner loop still runs once.
    for (size_t n = 0; n <= 40; ++n) {
        for (size_t at = 0; at < std::max<size_t>(n, 1); ++at) {
            for (const char special : {'\r', '\x02', '\n'}) {
                std::string text;
                // The byte at `at` and wherever (i + at) % 11 == 3 is the special one; the others
                // are 0x20 + (i × 37) % 200, from 0x20 to 0xE7, so never one of the three.
                for (size_t i = 0; i < n; ++i)
                    text += static_cast<char>(
                        i == at || (i + at) % 11 == 3 ? special : 0x20 + (i * 37) % 200);
                std::string toStored = text, toText = text, wantStored = text, wantText = text;
                bool wantLineFeed = false;
                // The byte rule: text to stored turns '\r' into 0x02, stored to text turns 0x02
                // into '\r', '\n' stays both ways, and textToStored reports whether any '\n' was
                // seen.
                for (size_t i = 0; i < n; ++i) {
                    wantLineFeed |= text[i] == '\n';
                    if (text[i] == '\r')
                        wantStored[i] = '\x02';
                    if (text[i] == '\x02')
                        wantText[i] = '\r';
                }
                // Filled with '?' so any byte left unwritten shows.
                std::string apart(n, '?');
                EXPECT_EQ(structfile::textToStored(apart.data(), text.data(), n), wantLineFeed);
                EXPECT_EQ(apart, wantStored) << n << " " << at;
                // In place: source and target are the same buffer.
                EXPECT_EQ(structfile::textToStored(toStored.data(), toStored.data(), n),
                          wantLineFeed);
                EXPECT_EQ(toStored, wantStored) << n << " " << at;
                structfile::storedToText(apart.data(), text.data(), n);
                EXPECT_EQ(apart, wantText) << n << " " << at;
                structfile::storedToText(toText.data(), toText.data(), n);
                EXPECT_EQ(toText, wantText) << n << " " << at;
            }
        }
    }
}
