// SPDX-License-Identifier: GPL-3.0-or-later
// The document's file flows as the desktop runs them: Open of files that cannot be taken
// (whole), and Save and Save As over them.
#include "core/base/AtomicFile.h"
#include "core/document/Document.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace zarn;
using namespace zarn::test;
namespace fs = std::filesystem;

namespace {

std::string bytesOf(const std::string& path) {
    std::string bytes;
    readWholeFile(path, bytes);
    return bytes;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class DocumentFlows : public testing::Test {
protected:
    void SetUp() override {
        TLStr& t = program_.texts();
        t.set("Noname_8", "untitled");
        t.set("ExtensionMini_3", "zrn");
        t.set("MainCaptionMini_20", "zarn");
        t.set("SaveResults_30", "Save results");
        t.set("FileNotExist_40", "File does not exist");
        program_.applyConfiguration();
        doc_.applyConfiguration();
        doc_.setInteraction(&ui_);
        doc_.setRememberProtocolDefaults(false);
        doc_.setFileWriter([this](const std::string& path) {
            ++writes_;
            return doc_.writeFile(path);
        });
    }

    // A file of the sample structure: 2 roots of 5 leaves, 200 results.
    std::string sampleFile(const std::string& name) {
        TestDocument d;
        fillSample(d.tree, d.table, {2, 5, 20});
        const std::string path = tmp_.file(name);
        writeBytes(path, writeStructure(d.parts, structfile::ProductFamily, {}));
        return path;
    }

    TempDir tmp_{"zarn-document"};
    ProgramContext program_{tmp_.path().string()};
    Document doc_{program_};
    ScriptedInteraction ui_;
    int writes_ = 0;
};

} // namespace

// A file that is no structure file, or cannot be read, leaves the document and its name as
// they were: a Save afterwards writes the file in use, never the one that failed to open.
TEST_F(DocumentFlows, FileThatIsNoStructureChangesNothing) {
    const std::string plan = sampleFile("plan.zrn");
    doc_.openFile(plan);
    ASSERT_EQ(doc_.tree().nodeCount(), 12u);
    doc_.results().setCell(0, 1, "changed");
    doc_.setSaved(false);

    const struct {
        const char* name;
        std::string bytes;
        bool opened;
    } cases[] = {
        {"junk.zrn", "junk\r\nmore junk\r\n", true},
        {"later.zrn", "*** INSTAL STRUCTURE v12\r\n16\r\n", true},
        {"empty.zrn", "", true},
        {"missing.zrn", {}, false},
    };
    for (const auto& c : cases) {
        const std::string path = tmp_.file(c.name);
        if (c.opened)
            writeBytes(path, c.bytes);
        ui_.messages.clear();
        const auto result = doc_.openFile(path);
        EXPECT_EQ(result.opened, c.opened) << c.name;
        EXPECT_EQ(result.version, 0) << c.name;
        ASSERT_EQ(ui_.messages.size(), 1u) << c.name;
        EXPECT_EQ(ui_.messages[0].type, DialogType::Error) << c.name;
        if (c.opened) {
            EXPECT_NE(ui_.messages[0].text.find("is not a structure file"), std::string::npos);
        }
        EXPECT_EQ(doc_.currentFileName(), plan) << c.name;
        EXPECT_EQ(doc_.caption(), "zarn: " + plan) << c.name;
        EXPECT_FALSE(doc_.saved()) << c.name;
        EXPECT_EQ(doc_.tree().nodeCount(), 12u) << c.name;
        EXPECT_EQ(doc_.results().cell(0, 1), "changed") << c.name;
    }
    EXPECT_TRUE(doc_.save(ui_));
    EXPECT_EQ(bytesOf(tmp_.file("junk.zrn")), "junk\r\nmore junk\r\n");
    EXPECT_EQ(bytesOf(tmp_.file("later.zrn")), "*** INSTAL STRUCTURE v12\r\n16\r\n");
    EXPECT_NE(bytesOf(plan).find("changed"), std::string::npos);
}

// A file cut short opens with what it holds, says what is missing, and the first Save over it
// asks before replacing it with less.
TEST_F(DocumentFlows, PartlyReadFileIsReportedAndNotReplacedUnasked) {
    const std::string full = sampleFile("full.zrn");
    std::string bytes = bytesOf(full);
    bytes.resize(bytes.size() * 2 / 5);
    const std::string cut = tmp_.file("cut.zrn");
    writeBytes(cut, bytes);

    const auto result = doc_.openFile(cut);
    ASSERT_FALSE(result.tookWholeFile());
    EXPECT_EQ(doc_.currentFileName(), cut);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].type, DialogType::Warning);
    for (const auto& missing : describeUnread(result))
        EXPECT_NE(ui_.messages[0].text.find(missing), std::string::npos) << missing;
    EXPECT_NE(ui_.messages[0].text.find("of 200 results were read"), std::string::npos);

    // No: the file stays byte for byte and the document unsaved.
    doc_.setSaved(false);
    ui_.messages.clear();
    ui_.answers = {modal::No};
    EXPECT_FALSE(doc_.save(ui_));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].buttons.bits(),
              (ButtonSet{DialogButton::Yes, DialogButton::No}.bits()));
    EXPECT_NE(ui_.messages[0].text.find(cut), std::string::npos);
    EXPECT_EQ(bytesOf(cut), bytes);
    EXPECT_FALSE(doc_.saved());

    // Through another name of the same file the question is the same.
    const std::string link = tmp_.file("link.zrn");
    fs::create_symlink(cut, link);
    ui_.messages.clear();
    ui_.saveFileAnswers = {link};
    ui_.answers = {modal::Yes, modal::No}; // replace the existing name; then keep the file
    EXPECT_FALSE(doc_.saveAs(ui_));
    EXPECT_EQ(bytesOf(cut), bytes);
    EXPECT_EQ(doc_.currentFileName(), cut);

    // Yes writes; later saves do not ask again.
    ui_.messages.clear();
    ui_.answers = {modal::Yes};
    EXPECT_TRUE(doc_.save(ui_));
    EXPECT_TRUE(doc_.saved());
    EXPECT_NE(bytesOf(cut), bytes);
    doc_.setSaved(false);
    ui_.messages.clear();
    EXPECT_TRUE(doc_.save(ui_));
    EXPECT_TRUE(ui_.messages.empty());

    // Saving elsewhere does not ask, nor does a Save over a whole file opened afterwards.
    const std::string cut2 = tmp_.file("cut2.zrn");
    writeBytes(cut2, bytes);
    doc_.openFile(cut2);
    ui_.messages.clear();
    ui_.saveFileAnswers = {tmp_.file("other.zrn")};
    EXPECT_TRUE(doc_.saveAs(ui_));
    EXPECT_TRUE(ui_.messages.empty());
    doc_.openFile(full);
    EXPECT_TRUE(ui_.messages.empty());
    doc_.setSaved(false);
    EXPECT_TRUE(doc_.save(ui_));
    EXPECT_TRUE(ui_.messages.empty());
}

// An inspection taken from its bytes (the archive) is a document without a file: named after
// the original, not saved, so that closing asks and Save asks where to write (proposing that
// name) instead of writing a file of that name wherever the program runs. The bytes Save would
// write are the bytes it was taken from.
TEST_F(DocumentFlows, InspectionFromBytesHasANameButNoFile) {
    const std::string bytes = bytesOf(sampleFile("plan.zrn"));
    const auto result = doc_.openBytes(bytes, "school.zrn");
    ASSERT_TRUE(result.tookWholeFile());
    EXPECT_EQ(doc_.tree().nodeCount(), 12u);
    EXPECT_EQ(doc_.caption(), "zarn: school.zrn");
    EXPECT_FALSE(doc_.saved());
    EXPECT_EQ(doc_.fileBytes().bytes, bytes);
    EXPECT_TRUE(doc_.fileBytes().refusal.empty());

    // A language that names the extension otherwise moves the name along.
    program_.texts().set("ExtensionMini_3", "zin");
    program_.applyConfiguration();
    doc_.applyConfiguration();
    EXPECT_EQ(doc_.currentFileName(), "school.zin");
    program_.texts().set("ExtensionMini_3", "zrn");
    program_.applyConfiguration();
    doc_.applyConfiguration();

    // Closing asks; Yes goes to Save As with the name proposed, and cancelling it writes
    // nothing and keeps asking.
    ui_.answers = {modal::Yes, modal::Cancel};
    ui_.saveFileAnswers = {std::nullopt};
    EXPECT_EQ(doc_.askToKeepData(ui_), modal::Cancel);
    ASSERT_EQ(ui_.saveFileRequests.size(), 1u);
    EXPECT_EQ(ui_.saveFileRequests[0].proposedName, "school.zrn");
    EXPECT_EQ(writes_, 0);
    EXPECT_FALSE(fs::exists("school.zrn"));

    // Save asks for the file too; once written there, it is the document's file.
    const std::string chosen = tmp_.file("chosen.zrn");
    ui_.saveFileAnswers = {chosen};
    EXPECT_TRUE(doc_.save(ui_));
    EXPECT_EQ(doc_.currentFileName(), chosen);
    EXPECT_TRUE(doc_.saved());
    EXPECT_EQ(bytesOf(chosen), bytes);
    doc_.setSaved(false);
    EXPECT_TRUE(doc_.save(ui_));
    EXPECT_EQ(ui_.saveFileRequests.size(), 2u);

    // Bytes that are no structure file change nothing.
    ui_.messages.clear();
    EXPECT_EQ(doc_.openBytes("junk\r\n", "junk.zrn").version, 0);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0].text.find("junk.zrn\ris not a structure file"), std::string::npos);
    EXPECT_EQ(doc_.currentFileName(), chosen);
}
