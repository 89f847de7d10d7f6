// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inspection/TextExport.h"

#include "core/base/TextRoutines.h"
#include "core/lang/TextEncoding.h"
#include "support/ExportDocument.h"
#include "support/ScriptedInteraction.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace zarn;

namespace {

// A small structure with every part the export reads: heading, a tree of three levels,
// result rows with and without a measurement code, and protocol pages with full and empty
// measurement tables.
struct ExportDoc : test::ExportDocument {
    // The texts cover what the layout test expects: "$Function$" is written as Function,
    // "Results$(R)" as Results,(R), ",Parameters," as Parameters and "Circuit\rname" as Circuit
    // name.
    ExportDoc() {
        texts.set("VGlava0_0", "No.");
        texts.set("VGlava1_0", "Place");
        texts.set("VGlava2_0", "$Function$");
        texts.set("VGlava3_0", "Results$(R)");
        texts.set("VGlava4_0", ",Parameters,");
        texts.set("Glava0_0", "No.");
        texts.set("Glava1_0", "Circuit\rname");
        texts.set("GlavaE1_0", "Ohm");
        texts.set("GlavaS20_0", "Point");
        texts.set("GlavaS21_0", "R\rearth");
        texts.set("GlavaS2E1_0", "Ohm");
        texts.set("ExportTo_40", "Export to");
        texts.set("TextFiles_12", "Text files");
        texts.set("AlreadyExists_40", "already exists.");
        texts.set("ReplaceIt_40", "Do you want to replace it?");
        texts.set("Error_30", "Error");
        texts.set("Wait_25", "Please wait...");
        // Function names are keyed by code, and quantities and units by three-digit numbers in the
        // value strings. "005005500" reads as quantity 5 (Um), unit 5 (V) and value 500, written
        // "Um = 500 V"; "012010312!" becomes "t = 312 ms !".
        namef.load({"funkcija3=Insulation$resistance", "funkcija14=Voltage$frequency",
                    "funkcija8=RCD$trip time", "velicina4=Riso", "velicina5=Um", "velicina23=U",
                    "velicina26=f", "velicina12=t", "velicina13=I\xCE\x94N", "enota3=M\xCE\xA9",
                    "enota5=V", "enota12=Hz", "enota10=ms", "enota7=mA"});

        // Op1 and Site1 make the first heading line and Op2 and Site2 the second. Footer2 is
        // unset, so its line stays empty between F1 and F3. The logo path appears nowhere in the
        // layout test's output.
        heading.setText(PrintoutHeading::Op1, "Tester");
        heading.setText(PrintoutHeading::Op2, "Street 5");
        heading.setText(PrintoutHeading::Site1, "Site one");
        heading.setText(PrintoutHeading::Site2, "Kranj");
        heading.setText(PrintoutHeading::Footer, "F1");
        heading.setText(PrintoutHeading::Footer3, "F3");
        heading.setText(PrintoutHeading::Logo, "/logo.bmp");

        // node takes the parent, the text and the id; Fuse 1 lies two levels down, so its line
        // starts with two delimiters.
        const NodeHandle b1 = node(NoNode, "Block 1", 1);
        node(b1, "Place 1.1", 1);
        const NodeHandle p12 = node(b1, "Place 1.2", 2);
        node(p12, "Fuse 1", 1);
        node(NoNode, "Block 2", 2);

        const std::string names1 = "Object\rBlock 1\r";
        // Of these six rows only those with codes 3, 14 and 8 are exported, numbered 1 to 3; "x",
        // the empty code and 0 are skipped without using a number.
        row("1\r1\r1", names1 + "Place 1.1\r6,13", "3\rInsulation resistance", "004003>1999",
            "005005500");
        row("1\r1\r1", names1 + "Place 1.1\r6,13", "x\r3", "AAAnot a code");
        row("1\r1\r2", names1 + "Place 1.2\r6,13", "14\rVoltage frequency",
            "023005231\r026012"
            "50.0");
        row("1\r1\r2", names1 + "Place 1.2\r6,13", "", "AAAno function");
        row("1\r1\r2", names1 + "Place 1.2\r6,13", "0\r14", "AAAcode zero");
        row("1\r2\r1", "Object\rBlock 2\rSocket\r6,13", "8\rRCD trip time", "012010312!",
            "013007"
            "30");

        // The object page adds no lines in the layout test. The second block table has only a name
        // and the first rod table only line feeds, so both are left out.
        protocol.addObjectPage();
        protocol.addBlockMeasurementPage();
        auto& block = protocol.blockMeasurementPage(1)->table(0);
        block.objectName = "Obj";
        block.blockName = "Block 1";
        TProtocol::setTableCell(block, 0, 2, "1");
        TProtocol::setTableCell(block, 1, 2, "L1\rL2");
        TProtocol::setTableCell(block, 2, 3, "0.35");
        protocol.blockMeasurementPage(1)->table(1).objectName = "empty, left out";
        protocol.addLightningRodMeasurementPage();
        auto& rodFirst = protocol.lightningRodMeasurementPage(1)->table(0);
        rodFirst.objectName = "only line feeds, left out";
        TProtocol::setTableCell(rodFirst, 1, 2, "\n\n");
        auto& rod = protocol.lightningRodMeasurementPage(1)->table(1);
        rod.objectName = "Rod obj";
        rod.blockName = "Rod 1";
        TProtocol::setTableCell(rod, 0, 2, "E1");
        TProtocol::setTableCell(rod, 1, 2, "12.5");
    }
};

// A build that gives no bytes fails the test and yields an empty string, so later comparisons fail
// instead of dereferencing nothing.
std::string build(const ExportDoc& d, ExportFormat format, const ExportProgress& progress = {}) {
    auto bytes = buildTextExport(d.source(), format, progress);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or("");
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A last piece without a delimiter is kept, and a trailing delimiter gives no empty last element.
std::vector<std::string> splitLines(const std::string& bytes, const std::string& delimiter) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = bytes.find(delimiter, start)) != std::string::npos;
         start = at + delimiter.size())
        lines.push_back(bytes.substr(start, at - start));
    if (start < bytes.size())
        lines.push_back(bytes.substr(start));
    return lines;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

// The whole layout with ";" and LF: the heading begins "Tester;;Site one", non-numeric and
// zero codes are skipped without using a number, empty measurement tables are left out.
TEST(TextExport, LayoutWithSemicolonAndLf) {
    ExportDoc d;
    // The delimiters are ";" and LF. Result rows are numbered 1 to 3, every table line has ten
    // delimiters, and each table's name line is followed by an empty line.
    const std::string expected =
        "\xEF\xBB\xBF" // UTF-8, said at the start for spreadsheets
        "Tester;;Site one\n"
        "Street 5;;Kranj\n"
        ";;\n"
        "F1\n"
        "\n"
        "F3\n"
        "\n\n"
        "Block 1\n"
        ";Place 1.1\n"
        ";Place 1.2\n"
        ";;Fuse 1\n"
        "Block 2\n"
        "\n\n"
        "No.;Place;Function;Results,(R);Parameters\n"
        "1;Place 1.1;Insulation-resistance;Riso > 1999 M\xCE\xA9;Um = 500 V\n"
        "2;Place 1.2;Voltage-frequency;U = 231 V,f = 50.0 Hz;\n"
        "3;Socket;RCD-trip time;t = 312 ms !;I\xCE\x94N = 30 mA\n"
        "\n"
        "Obj;Block 1\n\n"
        "No.;Circuit name;;;;;;;;;\n"
        ";Ohm;;;;;;;;;\n"
        "1;L1,L2;;;;;;;;;\n"
        ";;0.35;;;;;;;;\n"
        "\n"
        "Rod obj;Rod 1\n\n"
        "Point;R earth\n"
        ";Ohm\n"
        "E1;12.5\n";
    EXPECT_EQ(build(d, {ColumnDelimiter::Semicolon, RowDelimiter::Lf}), expected);
}

// Every delimiter pair gives the same file with only the delimiters changed.
class Delimiters : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Delimiters, OnlyTheDelimitersChange) {
    // Indexes 0 and 1 pick the column delimiter and 0 to 2 the row delimiter, six pairs in all.
    const auto column = *columnDelimiterAt(std::get<0>(GetParam()));
    const auto row = *rowDelimiterAt(std::get<1>(GetParam()));
    ExportDoc d;
    // The default format is tab and CR LF, which the ASSERT confirms by finding a CR LF pair. The
    // expectation only swaps delimiters, so it assumes no ExportDoc field contains a tab or a
    // semicolon, either of which would be quoted.
    const std::string reference = build(d, {});
    ASSERT_NE(reference.find("\r\n"), std::string::npos);
    std::string expected = replaceAll(reference, "\t", std::string(delimiterBytes(column)));
    expected = replaceAll(expected, "\r\n", std::string(delimiterBytes(row)));
    EXPECT_EQ(build(d, {column, row}), expected);
}

INSTANTIATE_TEST_SUITE_P(TextExport, Delimiters,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(0, 1, 2)));

// Typed names are kept in the language's code page, the units and the language files'
// texts are UTF-8: the export writes everything as UTF-8, as the screen shows it.
struct EncodingCase {
    int codePage;
    const char* stored; // bytes of a typed name
    const char* shown;  // the same name in UTF-8
};

class StoredText : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(StoredText, EveryFieldIsWrittenAsUtf8) {
    const EncodingCase& c = GetParam();
    ExportDoc d;
    // Typed texts are converted from this code page. The last case gives bytes that are already
    // UTF-8 under 1250 and expects them unchanged.
    d.codePage = c.codePage;
    const std::string stored = c.stored;
    const NodeHandle block = d.tree.firstNode();
    d.tree.setText(block, "Kitchen " + stored);
    d.heading.setText(PrintoutHeading::Site1, "Site " + stored);
    d.row("1\r1\r1", "Object\rBlock 1\rSocket " + stored + "\r6,13", "3\rInsulation resistance",
          "004003>1999");
    // The typed name now appears in the tree, the heading, a result's place and a table's block
    // name, the four places checked below.
    d.protocol.blockMeasurementPage(1)->table(0).blockName = "Board " + stored;

    const std::string out = build(d, {});
    // Besides each converted name being found, the whole output must be valid UTF-8.
    EXPECT_TRUE(isValidUtf8(out));
    for (const std::string expected : {"Kitchen ", "Site ", "Socket ", "Board "})
        EXPECT_NE(out.find(expected + c.shown), std::string::npos) << expected;
    // The units of the language files stay as they were.
    EXPECT_NE(out.find("Riso > 1999 M\xCE\xA9"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    TextExport, StoredText,
    ::testing::Values(EncodingCase{1250, "\xC8rna \x8A", "\xC4\x8Crna \xC5\xA0"}, // Črna Š
                      EncodingCase{1252,
                                   "K\xFC"
                                   "che",
                                   "K\xC3\xBC"
                                   "che"},                                            // Küche
                      EncodingCase{1251, "\xD9\xE8\xF2", "\xD0\xA9\xD0\xB8\xD1\x82"}, // Щит
                      EncodingCase{1250, "\xC4\x8Crna", "\xC4\x8Crna"})); // already UTF-8

TEST(TextExport, DelimiterIndexesOutsideTheGroupsAreRefused) {
    // Valid indexes are 0 and 1 for the column delimiter and 0 to 2 for the row delimiter; outside
    // them the optional is empty.
    EXPECT_FALSE(columnDelimiterAt(-1));
    EXPECT_FALSE(columnDelimiterAt(2));
    EXPECT_FALSE(rowDelimiterAt(3));
    EXPECT_EQ(delimiterBytes(RowDelimiter::Cr), "\r");
    EXPECT_EQ(delimiterBytes(ColumnDelimiter::Tab), "\t");
}

// A line break inside a name, a heading line or a table's name would start a new row in the
// spreadsheet; it becomes a blank. So do the breaks between D and T entries.
TEST(TextExport, LineBreaksInTextsNeverSplitARow) {
    ExportDoc d;
    // CR, CR LF and LF each become one blank, so "Op\r\nline" becomes "Op line", not "Op  line".
    d.tree.setText(d.tree.firstNode(), "Line\rtwo");
    d.heading.setText(PrintoutHeading::Op1, "Op\r\nline");
    d.heading.setText(PrintoutHeading::Footer2, "foot\nnote");
    d.protocol.blockMeasurementPage(1)->table(0).blockName = "Block\r1";
    d.results.setCell(col::DValues, 1, "d1\rd2");
    d.results.setCell(col::TValues, 1, "t1");
    ExportSource source = d.source();
    // With these roles the fourth column holds the D and T values; "d1\rd2" and "t1" join as
    // "d1,d2, t1".
    source.columnRoles = {ViewRole::Number, ViewRole::ElementName, ViewRole::Function,
                          ViewRole::DAndTValues};
    const std::string out = *buildTextExport(source, {});
    const auto lines = splitLines(out, "\r\n");
    for (const auto& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    // Index 0 is the first heading line with the UTF-8 mark, index 4 the Footer2 line between F1
    // and F3, and index 8 the first tree node after six heading lines and two empty ones.
    EXPECT_EQ(lines[0], std::string(Utf8ByteOrderMark) + "Op line\t\tSite one");
    EXPECT_EQ(lines[4], "foot note");
    EXPECT_EQ(lines[8], "Line two");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "1\tPlace 1.1\tInsulation-resistance\td1,d2, t1"),
        lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Obj\tBlock 1"), lines.end());
}

// A field that holds the column delimiter, a double quote or a line break is quoted with its
// quotes doubled, wherever the layout puts it; a text that a spreadsheet would take for a
// formula gets a leading apostrophe; any other text is written as it is. The delimiter that is
// not in use needs no quotes.
struct QuotingCase {
    const char* name;
    ColumnDelimiter column;
    const char* text;    // typed into every place below
    const char* written; // how each field of it is written
};

class Quoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(Quoting, EveryPlaceOfTheLayout) {
    const QuotingCase& c = GetParam();
    // Every place below gets the same text, so each must write it the same way, as w.
    const std::string t = c.text;
    const std::string w = c.written;
    const std::string C(delimiterBytes(c.column));
    ExportDoc d;
    d.heading.setText(PrintoutHeading::Op1, t);
    d.heading.setText(PrintoutHeading::Site1, t);
    d.heading.setText(PrintoutHeading::Footer2, t);
    d.tree.setText(d.tree.child(d.tree.firstNode(), 0), t);
    d.texts.set("VGlava1_0", t);
    d.results.setCell(col::Names, 1, "Object\rBlock 1\r" + t + "\r6,13");
    auto& table = d.protocol.blockMeasurementPage(1)->table(0);
    table.objectName = t;
    table.blockName = t;
    TProtocol::setTableCell(table, 2, 0, t);
    TProtocol::setTableCell(table, 3, 3, t);
    ExportSource source = d.source();
    source.columnRoles = {ViewRole::Number, ViewRole::ElementName, ViewRole::Function,
                          ViewRole::DAndTValues};

    const auto lines = splitLines(*buildTextExport(source, {c.column, RowDelimiter::CrLf}), "\r\n");
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Op1 and Site1 around an empty middle field, as in the layout test's "Tester;;Site one".
    EXPECT_EQ(lines[0], std::string(Utf8ByteOrderMark) + w + C + C + w);
    EXPECT_EQ(lines[4], w);
    // The first child of Block 1 is indented by one delimiter.
    EXPECT_TRUE(has(C + w)) << "tree node";
    EXPECT_TRUE(has("No." + C + w + C + "Function" + C)) << "column headings";
    EXPECT_TRUE(has("1" + C + w + C + "Insulation-resistance" + C + ", ")) << "result line";
    EXPECT_TRUE(has(w + C + w)) << "table names";
    EXPECT_TRUE(has("No." + C + "Circuit name" + C + w + std::string(8, C[0]))) << "table heading";
    EXPECT_TRUE(has(C + C + "0.35" + C + w + std::string(7, C[0]))) << "table row";
}

// Quotes are needed only for the delimiter in use. A leading =, +, -, @ or tab gets an apostrophe,
// placed inside the quotes when both apply. A signed number, a lone dash or an "=" inside the text
// stays as typed.
INSTANTIATE_TEST_SUITE_P(
    TextExport, Quoting,
    ::testing::Values(
        QuotingCase{"TabInTabExport", ColumnDelimiter::Tab, "a\tb", "\"a\tb\""},
        QuotingCase{"SemicolonInSemicolonExport", ColumnDelimiter::Semicolon, "a;b", "\"a;b\""},
        QuotingCase{"SemicolonInTabExport", ColumnDelimiter::Tab, "a;b", "a;b"},
        QuotingCase{"TabInSemicolonExport", ColumnDelimiter::Semicolon, "a\tb", "a\tb"},
        QuotingCase{"LeadingQuote", ColumnDelimiter::Tab, "\"Big\" hall", "\"\"\"Big\"\" hall\""},
        QuotingCase{"InnerQuote", ColumnDelimiter::Semicolon, "5\" pipe", "\"5\"\" pipe\""},
        QuotingCase{"LeadingEquals", ColumnDelimiter::Tab, "=SUM(A1:A9)", "'=SUM(A1:A9)"},
        QuotingCase{"LinkFormula", ColumnDelimiter::Semicolon,
                    "=HYPERLINK(\"http://x.invalid\";\"click\")",
                    "\"'=HYPERLINK(\"\"http://x.invalid\"\";\"\"click\"\")\""},
        QuotingCase{"LeadingPlus", ColumnDelimiter::Tab, "+1+1", "'+1+1"},
        QuotingCase{"LeadingMinus", ColumnDelimiter::Semicolon, "-2+3", "'-2+3"},
        QuotingCase{"LeadingAt", ColumnDelimiter::Tab, "@SUM(1,2)", "'@SUM(1,2)"},
        QuotingCase{"LeadingTabInTabExport", ColumnDelimiter::Tab, "\tx", "\"'\tx\""},
        QuotingCase{"LeadingTabInSemicolonExport", ColumnDelimiter::Semicolon, "\tx", "'\tx"},
        QuotingCase{"NegativeNumber", ColumnDelimiter::Tab, "-0,5", "-0,5"},
        QuotingCase{"SignedNumber", ColumnDelimiter::Semicolon, "+12.5", "+12.5"},
        QuotingCase{"LoneDash", ColumnDelimiter::Tab, "-", "-"},
        QuotingCase{"EqualsInside", ColumnDelimiter::Tab, "a=b", "a=b"},
        QuotingCase{"Plain", ColumnDelimiter::Semicolon, "Kitchen", "Kitchen"}),
    [](const auto& info) { return std::string(info.param.name); });

// Measured values are never changed, a leading sign included; only a text no measurement
// begins with ("=", "@") is kept from becoming a formula. A "$" after a hyphen in a function
// name does not double the hyphen.
TEST(TextExport, MeasuredValuesStayAndHyphenatedNamesKeepOneHyphen) {
    ExportDoc d;
    // The text after "AAA" is written as given, so "-5 V" keeps its sign, while "=1+1" in the
    // parameters gets an apostrophe.
    d.results.setCell(col::RValues, 1, "AAA-5 V");
    d.results.setCell(col::PValues, 1, "AAA=1+1");
    // Replaces the function names: "Isolations-$widerstand" must give one hyphen, just as
    // "Insulation$resistance" gives "Insulation-resistance".
    d.namef.load({"funkcija3=Isolations-$widerstand"});
    const auto lines = splitLines(build(d, {ColumnDelimiter::Tab, RowDelimiter::CrLf}), "\r\n");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "1\tPlace 1.1\tIsolations-widerstand\t-5 V\t'=1+1"),
        lines.end());
}

// Progress after each tree node at 100 * i / (n - 1), after each result row at 100 * j / m,
// each position once; a tree of one node shows 100 instead of dividing by zero.
struct ProgressCase {
    const char* name;
    int nodes;
    int rows;
    std::vector<int> positions;
};

class Progress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, FollowsTreeThenRows) {
    const ProgressCase& c = GetParam();
    ExportDoc d;
    // Empties the fixture, so only the nodes and rows added here count.
    d.tree.clear();
    d.results.clear();
    d.protocol.clearProtocol(nullptr);
    for (int i = 0; i < c.nodes; ++i)
        d.node(NoNode, "Block " + std::to_string(i), i + 1);
    for (int i = 0; i < c.rows; ++i)
        d.row("1\r1\r1", "\r\rPlace\r6,13", "3", "");
    std::vector<int> positions;
    const std::string out = build(d, {}, [&](int percent) {
        positions.push_back(percent);
        return true;
    });
    // A position equal to the one before it is not repeated. Three nodes give 0, 50, 100 for the
    // tree, then two rows give 50, 100. One node gives 100 instead of dividing by zero.
    EXPECT_EQ(positions, c.positions);
    // With the protocol cleared, the output is six heading lines, two empty, one per node, two
    // empty, the column headings and one per row: 16 for three nodes and two rows.
    EXPECT_EQ(static_cast<int>(splitLines(out, "\r\n").size()), 6 + 2 + c.nodes + 2 + 1 + c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    TextExport, Progress,
    ::testing::Values(ProgressCase{"single_node", 1, 4, {100, 25, 50, 75, 100}},
                      ProgressCase{"three_nodes", 3, 2, {0, 50, 100, 50, 100}},
                      ProgressCase{"empty", 0, 0, {}},
                      ProgressCase{"rows_only", 0, 3, {33, 66, 100}},
                      ProgressCase{"many_nodes_one_position_each", 401, 1,
                                   [] {
                                       // 100 * i / 400 over 401 nodes gives each percent four
                                       // times in a row (the last, 100, once). Only its first
                                       // appearance is reported, so 0 to 100 appear once each, and
                                       // the row's 100 adds nothing.
                                       std::vector<int> p;
                                       for (int i = 0; i <= 100; ++i)
                                           p.push_back(i);
                                       return p; // the row's 100 is no new position
                                   }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextExport, ProgressCanStopTheExport) {
    ExportDoc d;
    int calls = 0;
    // The callback answers true, true and then false. The third answer stops the build, which
    // returns no bytes, and no fourth call follows.
    EXPECT_FALSE(buildTextExport(d.source(), {}, [&](int) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
}

// The name the save dialog proposes, and the ".TXT" rule for the name chosen. Only a dot in
// the file's own name counts, not one in a folder name.
TEST(TextExport, FileNames) {
    // The proposed name is cut at the first dot of the file's own name, so "site.v2.zrn" gives
    // "site.TXT". A dot in a folder name is ignored, a name without a dot gets ".TXT", and an
    // empty name stays empty.
    const std::pair<const char*, const char*> proposed[] = {
        {"", ""},
        {"/data/site.zrn", "/data/site.TXT"},
        {"/data/site.v2.zrn", "/data/site.TXT"},
        {"/home/j.smith/site.zrn", "/home/j.smith/site.TXT"},
        {"/home/j.smith/site", "/home/j.smith/site.TXT"},
        {"untitled.zrn", "untitled.TXT"},
    };
    for (const auto& [file, name] : proposed)
        EXPECT_EQ(proposedExportName(file), name) << file;
    // A chosen name gets ".TXT" only when its own name has no dot, so "report." and "report.txt"
    // are kept as typed.
    const std::pair<const char*, const char*> chosen[] = {
        {"/data/report", "/data/report.TXT"},
        {"/data/report.csv", "/data/report.csv"},
        {"/data/report.", "/data/report."},
        {"/home/j.smith/report", "/home/j.smith/report.TXT"},
        {"report", "report.TXT"},
        {"report.txt", "report.txt"},
    };
    for (const auto& [name, used] : chosen)
        EXPECT_EQ(withExportExtension(name), used) << name;
}

// --- the File › Export flow -------------------------------------------------------------------

class ExportFlow : public ::testing::Test {
protected:
    // One directory per test, named after it and removed first, so files left by an earlier run
    // cannot decide an outcome.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("zarn_export_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Uses the default format; the structure file name, empty by default, is what the proposed
    // name comes from.
    ExportResult run(const std::string& structureFile = {}) {
        return exportToTextFile(doc_.source(), {}, structureFile, ui_);
    }
    // The bytes a written export must equal, built with the same default format.
    std::string expected() const { return *buildTextExport(doc_.source(), {}); }

    fs::path dir_;
    ExportDoc doc_;
    ScriptedInteraction ui_;
};

TEST_F(ExportFlow, NewFileGetsTxtAndIsWrittenUnderProgress) {
    // The scripted answer has no extension, so the file is written as report.TXT.
    ui_.saveFileAnswers = {path("report")};
    const ExportResult result = run(path("site.zrn"));
    EXPECT_EQ(result.outcome, ExportOutcome::Written);
    EXPECT_EQ(result.path, path("report.TXT"));
    EXPECT_EQ(readFile(result.path), expected());
    ASSERT_EQ(ui_.saveFileRequests.size(), 1u);
    const FileDialogRequest& request = ui_.saveFileRequests[0];
    EXPECT_EQ(request.title, "Export to");
    EXPECT_EQ(request.filterName, "Text files");
    EXPECT_EQ(request.extension, "TXT");
    // Proposed from the structure file site.zrn.
    EXPECT_EQ(request.proposedName, path("site.TXT"));
    EXPECT_TRUE(ui_.messages.empty());
    // The first label joins the wait text and the target path with "|"; the last position is 100,
    // and the progress dialog is hidden again at the end.
    EXPECT_EQ(ui_.labels.front(), "Please wait...|" + path("report.TXT"));
    EXPECT_EQ(ui_.positions.back(), 100);
    EXPECT_FALSE(ui_.progressVisible);
    EXPECT_TRUE(ui_.cancelButtonVisible);
}

// The answers to "already exists" in turn: Yes replaces, No shows the save dialog again,
// Cancel stops with the old file as it was.
struct ReplaceCase {
    const char* name;
    std::vector<ModalResult> answers;
    int dialogs;
    bool replaced;
    bool otherWritten;
};

class ReplaceQuestion : public ExportFlow, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceQuestion, AnswersDecide) {
    const ReplaceCase& c = GetParam();
    // The first answer names an existing file, which brings up the replace question. other.txt
    // does not exist, so choosing it asks nothing more.
    writeFile(path("old.txt"), "old bytes");
    ui_.saveFileAnswers = {path("old.txt"), path("other.txt")};
    ui_.answers = {c.answers.begin(), c.answers.end()};
    const ExportResult result = run();
    EXPECT_EQ(ui_.saveFileRequests.size(), static_cast<size_t>(c.dialogs));
    EXPECT_EQ(ui_.messages.front().text,
              path("old.txt") + "\ralready exists.\rDo you want to replace it?");
    EXPECT_EQ(ui_.messages.front().type, DialogType::Warning);
    EXPECT_EQ(readFile(path("old.txt")), c.replaced ? expected() : "old bytes");
    EXPECT_EQ(fs::exists(path("other.txt")), c.otherWritten);
    EXPECT_EQ(result.outcome,
              c.replaced || c.otherWritten ? ExportOutcome::Written : ExportOutcome::Cancelled);
}

INSTANTIATE_TEST_SUITE_P(TextExport, ReplaceQuestion,
                         ::testing::Values(ReplaceCase{"yes", {modal::Yes}, 1, true, false},
                                           ReplaceCase{
                                               "no_then_new_name", {modal::No}, 2, false, true},
                                           ReplaceCase{"cancel", {modal::Cancel}, 1, false, false},
                                           ReplaceCase{"closed", {modal::None}, 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder, a pipe, a device or the structure file itself is no file to export into: "Error"
// with the reason shows and the dialog comes back (cancelling it then exports nothing), and
// the thing chosen stays what it was.
class NotAFile : public ExportFlow, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotAFile, ShowsErrorAndAsksAgain) {
    const std::string chosen = path(GetParam());
    // The folder case creates a directory and the other case a FIFO with mode 0600.
    const std::string reason = GetParam() == std::string("folder.txt")
                                   ? "it is a folder"
                                   : "it is a device or FIFO, not a file";
    if (GetParam() == std::string("folder.txt"))
        fs::create_directories(chosen);
    else
        ASSERT_EQ(::mkfifo(chosen.c_str(), 0600), 0);
    // The second, empty answer cancels the repeated dialog.
    ui_.saveFileAnswers = {chosen, std::nullopt};
    EXPECT_EQ(run().outcome, ExportOutcome::Cancelled);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, chosen + "\rError: " + reason);
    EXPECT_EQ(ui_.messages[0].type, DialogType::Error);
    EXPECT_EQ(ui_.saveFileRequests.size(), 2u);
    // The repeated dialog proposes the name that was refused.
    EXPECT_EQ(ui_.saveFileRequests[1].proposedName, chosen);
    // The folder or FIFO is still there, with its type unchanged.
    EXPECT_EQ(fs::status(chosen).type(), GetParam() == std::string("folder.txt")
                                             ? fs::file_type::directory
                                             : fs::file_type::fifo);
}

INSTANTIATE_TEST_SUITE_P(TextExport, NotAFile, ::testing::Values("folder.txt", "pipe.txt"));

// Exporting over the structure file the export comes from (here through a link) is refused.
TEST_F(ExportFlow, TheStructureFileItselfIsRefused) {
    // site.TXT is a relative link to site.zrn in the same directory. The names differ, so the
    // refusal must come from where the link leads.
    writeFile(path("site.zrn"), "structure");
    fs::create_symlink("site.zrn", path("site.TXT"));
    ui_.saveFileAnswers = {path("site.TXT"), std::nullopt};
    EXPECT_EQ(run(path("site.zrn")).outcome, ExportOutcome::Cancelled);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0].text.find("it is the input file"), std::string::npos);
    EXPECT_EQ(readFile(path("site.zrn")), "structure");
}

// A file that cannot be written is reported, not passed over in silence.
TEST_F(ExportFlow, WriteFailureIsShown) {
    // The folder "missing" is never created, so the write fails.
    ui_.saveFileAnswers = {path("missing/out.txt")};
    const ExportResult result = run();
    EXPECT_EQ(result.outcome, ExportOutcome::Failed);
    EXPECT_FALSE(result.error.empty());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].type, DialogType::Error);
    EXPECT_NE(ui_.messages[0].text.find(path("missing/out.txt")), std::string::npos);
    // The shown message holds both the path and the error text returned in the result.
    EXPECT_NE(ui_.messages[0].text.find(result.error), std::string::npos);
    EXPECT_FALSE(ui_.progressVisible);
}

// Cancel in the progress dialog leaves the file that was there untouched.
TEST_F(ExportFlow, CancelDuringProgressWritesNothing) {
    writeFile(path("old.txt"), "old bytes");
    ui_.saveFileAnswers = {path("old.txt")};
    // The scripted cancel comes at the second progress check, during the build.
    ui_.cancelAtCheck = 2;
    EXPECT_EQ(run().outcome, ExportOutcome::Cancelled);
    EXPECT_EQ(readFile(path("old.txt")), "old bytes");
    EXPECT_FALSE(ui_.progressVisible);
    // The cancel request is cleared once the export has stopped.
    EXPECT_FALSE(ui_.cancelRequested());
    // The directory still holds only old.txt, so no partial or temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ExportFlow, CancelledSaveDialogExportsNothing) {
    // An empty structure file name makes the dialog propose an empty name. saveFileAnswers is left
    // empty, and the outcome must be Cancelled with no progress reported.
    EXPECT_EQ(run("").outcome, ExportOutcome::Cancelled);
    ASSERT_EQ(ui_.saveFileRequests.size(), 1u);
    EXPECT_EQ(ui_.saveFileRequests[0].proposedName, "");
    EXPECT_TRUE(ui_.positions.empty());
}

TEST_F(ExportFlow, WriteWithoutDialogs) {
    // Writes to exactly the path given, without dialogs and without adding ".TXT"; the file must
    // equal the build for the same format.
    const WriteResult written =
        writeTextExport(doc_.source(), {ColumnDelimiter::Semicolon, RowDelimiter::Cr}, path("a"));
    ASSERT_TRUE(written.ok) << written.message;
    EXPECT_EQ(readFile(path("a")),
              *buildTextExport(doc_.source(), {ColumnDelimiter::Semicolon, RowDelimiter::Cr}));
    // A path in a missing folder reports ok as false.
    EXPECT_FALSE(writeTextExport(doc_.source(), {}, path("missing/a")).ok);
}
