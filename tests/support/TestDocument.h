// SPDX-License-Identifier: GPL-3.0-or-later
// Documents for tests and benchmarks: the parts of one structure file, a rich example with
// every kind of content, a structure as received from an instrument, and the largest
// structure a file may hold.
#pragma once

#include "core/document/Document.h"
#include "core/lang/LStr.h"
#include "core/structfile/StructFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace zarn::test {

// Everything a structure file holds, with the few texts that reading and writing use.
struct TestDocument {
    TLStr texts;
    InstallationTree tree;
    ResultsTable table;
    PrintoutHeading heading;
    PrintoutComments comments;
    TProtocol protocol{texts};
    StructureParts parts{tree, table, heading, comments, protocol};

    TestDocument();
    // `parts` refers to the members: a copy would refer to the original.
    TestDocument(const TestDocument&) = delete;
    TestDocument& operator=(const TestDocument&) = delete;

    StructureReadResult read(std::string_view bytes) { return readStructure(bytes, parts, {}); }
    std::string write() const { return writeStructure(parts, structfile::ProductFamily, {}); }
};

// Adds a node as the last child of `parent` (NoNode: a root).
NodeHandle addNode(InstallationTree& tree, NodeHandle parent, const std::string& name, uint8_t kind,
                   int32_t id, const std::string& measures = {});

// Fills `doc` with every kind of content: a tree of roots and leaves, multi-line cells, bytes
// of a legacy code page, heading, comments and one page of each kind.
void fillRich(TestDocument& doc);

struct SampleSizes {
    int roots = 2;
    int leavesPerRoot = 3;
    int rowsPerLeaf = 2;
};

// A structure as received from an instrument: roots for the blocks, leaves for the places
// and result rows in id order. Row kinds cycle: insulation (one value), voltage and
// frequency (two values, one line each), RCD trip time with a warning ("!").
void fillSample(InstallationTree& tree, ResultsTable& table, SampleSizes sizes = {});
inline void fillSample(Document& document, SampleSizes sizes = {}) {
    fillSample(document.tree(), document.results(), sizes);
}

// The bytes of a sample structure with `results` result rows, whose site, operator and first
// comment line carry `tag`: every tag gives other bytes.
std::string sampleFileBytes(const std::string& tag, int results);

// An object page of a sample file: protocol number, test date and the date of the next test,
// as typed.
struct SampleObjectPage {
    std::string protocolNumber;
    std::string testDate;
    std::string nextTest;
};
// As above, with these object pages in its protocol.
std::string sampleFileBytes(const std::string& tag, int results,
                            const std::vector<SampleObjectPage>& objectPages);

// The test site of the circuit-history files below: "Hiša Šmarje".
inline constexpr const char* HistorySite = "Hi\xC5\xA1"
                                           "a \xC5\xA0marje";

// A circuit of a circuit-history file: its number (element id), name, insulation resistance
// (MΩ) and loop impedance (Ω) as the instrument gives them, and the insulation test's voltage
// (V; empty: none given).
struct HistoryCircuitResults {
    int number;
    std::string name;
    std::string riso;
    std::string zloop;
    std::string testVoltage = {};
};

// A structure file of HistorySite: one board "DB" (block 1) with the circuits' insulation and
// loop results, and an object page with the test date and the next test as typed. With
// `typedRiso` the protocol's schedule is filled and the first circuit's Riso typed over.
std::string siteInspectionBytes(const std::string& testDate, const std::string& nextTest,
                                const std::vector<HistoryCircuitResults>& circuits,
                                const char* typedRiso = nullptr);

// Four inspections of HistorySite two years apart (2019 to 2025; the next test four years
// on). Kitchen (1) is renamed in the third and its insulation drifts towards 1 MΩ (250, 40,
// 6, 2); the loop impedance of Lights (2) steps up 1.625 times in the fourth; Bath (3) is
// steady, and numbered 5 in the fourth; Garage (4) comes in the third.
std::vector<std::string> fourInspectionsOfASite();

// The largest structure a file may hold: 200 roots of 9 leaves (2,000 nodes), the
// identification row and 65,535 results (65,536 rows of 10 columns).
void fillLarge(TestDocument& doc);

// "name|kind|id|measures" per node in pre-order, with "  " per depth level in front.
std::vector<std::string> describeTree(const InstallationTree& tree);
// Every cell, row by row.
std::vector<std::vector<std::string>> tableCells(const ResultsTable& table);

// The lines of the bytes (split at CR LF).
std::vector<std::string> splitLines(const std::string& bytes);
std::string joinLines(const std::vector<std::string>& lines);

} // namespace zarn::test
