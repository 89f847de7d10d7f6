// SPDX-License-Identifier: GPL-3.0-or-later
// The export of whole structure files, with the shipped English texts: open a file, export
// it, and every result row with a measurement code is there exactly once, in order.
#include "core/base/TextRoutines.h"
#include "core/document/Document.h"
#include "core/inspection/ProtLanguage.h"
#include "core/inspection/TextExport.h"
#include "core/lang/LanguageFixture.h"
#include "core/lang/TextEncoding.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace zarn;

namespace {

// Reads the whole file in binary mode, so the CR LF pairs the export writes reach the line
// splitting below unchanged.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits on CR LF only and keeps nothing after the last pair: "a\r\nb\r\n" gives {"a", "b"}, while
// "a\r\nb" gives just {"a"}, so an unterminated last line is never checked.
std::vector<std::string> lines(const std::string& bytes) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2)
        out.push_back(bytes.substr(start, at - start));
    return out;
}

// Searching again from one past each match also counts overlapping matches: "aa" occurs twice in
// "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Field 1 of the Function cell is the measurement code. The test takes a result of 0 as a row the
// export leaves out, and the "x", empty and zero codes must all give 0.
int codeOf(const ResultsTable& t, int row) {
    return text::digitsToInt(text::field(t.cell(col::Function, row), 1));
}

// The program as zarnctl runs it: English texts, a structure document, no dialogs.
class ExportWholeFlow : public ::testing::TestWithParam<std::string> {
protected:
    // The English texts must be started before a document is made from them; an ASSERT failing
    // here ends the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(english_.start());
        document_ = english_.makeDocument();
        ASSERT_TRUE(document_);
    }

    // The source is built again at each call, so the export after the reopen at the end reads the
    // document as it is then.
    ExportSource source() {
        return {document_->tree(),     document_->results(), document_->heading(),
                document_->protocol(), program_->texts(),    program_->namef(),
                document_->codePage()};
    }

    // Three blocks of four places with five rows each; every row carries a token of its own,
    // and the codes cycle through named functions, a non-numeric code and none at all.
    std::string writeGenerated() {
        // n numbers the rows across all blocks, 3 × 4 × 5 = 60 in all. Each place has five rows,
        // so every place gets the codes 3, 14, x, 8 and none, in that order, and 36 of the 60 rows
        // carry a numeric code.
        InstallationTree& tree = document_->tree();
        ResultsTable& table = document_->results();
        static const char* const codes[] = {"3", "14", "x", "8", ""};
        int n = 0;
        for (int b = 1; b <= 3; ++b) {
            const NodeHandle root = tree.createNode(NoNode);
            tree.initialiseNode(root, kind::Object);
            tree.setText(root, "Block " + std::to_string(b));
            tree.setId(root, b);
            for (int e = 1; e <= 4; ++e) {
                const NodeHandle leaf = tree.createNode(root);
                tree.initialiseNode(leaf, kind::Particular);
                const std::string place = "Place " + std::to_string(b) + "." + std::to_string(e);
                tree.setText(leaf, place);
                tree.setId(leaf, e);
                for (int k = 0; k < 5; ++k, ++n) {
                    // The token check at the end looks for token r - 1 in table row r, so row n is
                    // taken to be table row n + 1.
                    const int row = table.addRow();
                    table.setCell(col::Ids, row,
                                  "1\r" + std::to_string(b) + "\r" + std::to_string(e));
                    table.setCell(col::Names, row,
                                  "Object\rBlock " + std::to_string(b) + "\r" + place + "\r6,13");
                    table.setCell(col::Function, row, codes[n % 5]);
                    // The "#" closes each token, so "token-1#" cannot match inside "token-10#" and
                    // each token is counted only for its own row.
                    table.setCell(col::RValues, row,
                                  "AAAtoken-" + std::to_string(n) + "#\r004003>1999");
                    table.setCell(col::PValues, row, "005005500");
                }
            }
        }
        document_->protocol().addBlockMeasurementPage();
        TProtocol::setTableCell(document_->protocol().blockMeasurementPage(1)->table(0), 1, 2,
                                "0.35");
        // EXPECT rather than ASSERT, so the path is still returned after a failed write; the
        // openFile in the test then fails its own ASSERT.
        const std::string path = dir_.path() + "generated.zrn";
        EXPECT_TRUE(document_->writeTo(path));
        return path;
    }

    // The "generated" case writes its file first; every other parameter names a shipped file under
    // the source tree.
    std::string fixture() {
        if (GetParam() == "generated")
            return writeGenerated();
        return std::string(ZARN_SOURCE_DIR) + "/tests/data/structfile/" + GetParam();
    }

    zarn::testing::ShippedEnglish english_;
    zarn::testing::ProgramDir& dir_ = english_.dir;
    ScriptedInteraction& ui_ = english_.ui;
    std::unique_ptr<ProgramContext>& program_ = english_.program;
    std::unique_ptr<TLanguage>& language_ = english_.language;
    std::unique_ptr<Document> document_;
};

TEST_P(ExportWholeFlow, EveryResultRowOnceAndTheSameAfterSaveAndReopen) {
    const std::string path = fixture();
    const StructureReadResult read = document_->openFile(path);
    ASSERT_TRUE(read.opened && read.trusted && read.productFamily());
    const ResultsTable& table = document_->results();
    ASSERT_GT(table.resultCount(), 0);

    // The scripted answer has no extension, and the export is read back as export.TXT, so ".TXT"
    // must have been added.
    ui_.saveFileAnswers = {dir_.path() + "export"};
    const ExportResult result = exportToTextFile(source(), {}, document_->currentFileName(), ui_);
    ASSERT_EQ(result.outcome, ExportOutcome::Written) << result.error;
    // Takes the text between the last "/" and the last "."; for ".../structfile/rich.zrn" the stem
    // is "rich", and the proposed name must end in "/rich.TXT".
    const std::string stem =
        path.substr(path.rfind('/') + 1, path.rfind('.') - path.rfind('/') - 1);
    EXPECT_TRUE(ui_.saveFileRequests.at(0).proposedName.ends_with("/" + stem + ".TXT"))
        << ui_.saveFileRequests.at(0).proposedName;
    const std::string exported = readFile(dir_.path() + "export.TXT");
    const auto all = lines(exported);

    // Heading (6 lines), 2 empty lines, the tree, 2 empty lines, the column headings.
    const size_t headings = 6 + 2 + document_->tree().nodeCount() + 2;
    // For a tree of 3 nodes the column headings are at index 6 + 2 + 3 + 2 = 13; the ASSERT keeps
    // that index inside the file before it is read.
    ASSERT_LT(headings, all.size());
    EXPECT_EQ(all[headings], "No.\tPlace\tFunction\tResults\tParameters");
    std::vector<int> shown;
    // Row 0 is skipped, and rows with a zero code are not exported, so the export numbers only the
    // kept rows: 1, 2, 3 and so on, with no gaps.
    for (int r = 1; r < table.rowCount(); ++r)
        if (codeOf(table, r) != 0)
            shown.push_back(r);
    ASSERT_FALSE(shown.empty());
    for (size_t k = 0; k < shown.size(); ++k) {
        const int r = shown[k];
        const std::string& line = all.at(headings + 1 + k);
        // rfind from position 0 returning 0 is a prefix test: the line must begin with its number,
        // a tab, field 3 of the Names cell (the place) and a tab.
        EXPECT_EQ(line.rfind(std::to_string(k + 1) + "\t" +
                                 text::field(table.cell(col::Names, r), 3) + "\t",
                             0),
                  0u)
            << line;
    }
    const size_t after = headings + 1 + shown.size();
    // After the last result line the file either ends or has an empty line, so no extra result row
    // may follow.
    EXPECT_TRUE(after == all.size() || all[after].empty());
    if (GetParam() == "generated") {
        // Only the generated file has tokens. Each kept row's token must occur once, and each
        // skipped row's token never.
        for (int r = 1; r < table.rowCount(); ++r)
            EXPECT_EQ(occurrences(exported, "token-" + std::to_string(r - 1) + "#"),
                      codeOf(table, r) != 0 ? 1u : 0u)
                << r;
    }

    // What is saved and opened again exports to the same bytes.
    ASSERT_TRUE(document_->writeTo(dir_.path() + "again.zrn"));
    // Reopens the copy just written; a rebuild with the same default format as the export above
    // must give the same bytes.
    ASSERT_TRUE(document_->openFile(dir_.path() + "again.zrn").trusted);
    EXPECT_EQ(buildTextExport(source(), {}), exported);
}

// Test names keep the part before the first dot: generated, rich and version10.
INSTANTIATE_TEST_SUITE_P(TextExport, ExportWholeFlow,
                         ::testing::Values("generated", "rich.zrn", "version10.zrn"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
