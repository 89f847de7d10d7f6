// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/AtomicFile.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>

using namespace zarn;
using namespace zarn::test;
namespace fs = std::filesystem;

namespace {

// Fixture giving each test a fresh temporary folder, with path_ naming plan.zs inside it.
class SaveTarget : public ::testing::Test {
protected:
    // Raw bytes now at path_, compared against writeStructure output or against the old contents
    // written before a failed save.
    std::string fileBytes() const {
        std::string bytes;
        readWholeFile(path_, bytes);
        return bytes;
    }
    // Lists only the top level of dir_, so a leftover temporary file beside plan.zs shows up as a
    // second name.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        return names;
    }

    // tmp_ must be declared before dir_ and path_, because both are initialized from it in
    // declaration order.
    TempDir tmp_{"zarn-save"};
    const fs::path dir_ = tmp_.path();
    const std::string path_ = tmp_.file("plan.zs");
};

// Makes every file write beyond `bytes` fail as on a full disk (EFBIG instead of a signal).
class FileSizeLimit {
public:
    // Only the soft limit changes; the hard limit is copied unchanged from old_, so the destructor
    // can raise the soft limit back.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // SIGXFSZ is ignored before the limit drops, so an oversized write fails with EFBIG
        // instead of ending the test process.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit first, so the signal handler is only put back once writes can no longer
    // exceed the test limit.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace

TEST_F(SaveTarget, WritesTheFileAndReadsItBack) {
    TestDocument d;
    fillRich(d);
    ScriptedInteraction ui;
    // A successful save through the scripted UI must show no message and leave no progress display
    // open.
    const auto saved = saveStructureFile(path_, d.parts, 16, {&ui, &d.texts, nullptr});
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(ui.progressVisible);
    // The file holds exactly writeStructure's output, so the file-level save adds no bytes of its
    // own.
    EXPECT_EQ(fileBytes(), writeStructure(d.parts, 16, {}));

    TestDocument back;
    // Reads into a separate document so the tree comparison cannot pass by sharing state with d.
    const auto read = readStructureFile(path_, back.parts, {&ui, &back.texts, nullptr});
    EXPECT_TRUE(read.opened);
    EXPECT_EQ(describeTree(back.tree), describeTree(d.tree));
}

// The disk fills up at the first piece of a small file, or in the middle of a large one that
// goes out in several pieces: either way the old file stays and no temporary file is left.
TEST_F(SaveTarget, FullDiskKeepsTheOldFileByteForByte) {
    // Written in binary so the \r\n pairs stay as they are for the byte-for-byte check.
    const std::string old = "*** INSTAL STRUCTURE v11\r\nprevious contents\r\n";
    // The small pass fails on the first write; the large pass fails after earlier pieces already
    // reached the disk.
    for (const bool large : {false, true}) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << old;
        TestDocument d;
        if (large) {
            fillLarge(d);
        } else {
            fillRich(d);
            // 300 rows of 100 bytes add at least 30000 bytes, far past the 4096-byte limit used
            // below.
            for (int i = 0; i < 300; ++i) // make it well above the limit below
                d.table.setCell(5, d.table.addRow(), std::string(100, 'x'));
        }
        ScriptedInteraction ui;
        StructureSaveResult saved;
        {
            // 3u << 20 is 3 MiB. The inner block lifts the limit before fileBytes and
            // folderEntries touch the disk.
            FileSizeLimit limit(large ? 3u << 20 : 4096);
            saved = saveStructureFile(path_, d.parts, 16, {&ui, &d.texts, nullptr});
        }
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(fileBytes(), old);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"plan.zs"}); // no temporary file
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].type, DialogType::Error);
        // The error text must name the file being saved.
        EXPECT_NE(ui.messages[0].text.find(path_), std::string::npos);
        EXPECT_FALSE(ui.progressVisible);
    }
}

// A large file reaches the disk in pieces as it is made: the file is the bytes writeStructure
// gives (which StructFile.LargestFileKeepsItsBytes holds to the earlier writer's).
TEST_F(SaveTarget, LargeFileSavedInPiecesHasTheWrittenBytes) {
    TestDocument d;
    fillLarge(d);
    ASSERT_TRUE(saveStructureFile(path_, d.parts, 16, {}).ok);
    EXPECT_EQ(fileBytes(), writeStructure(d.parts, 16, {}));
}

TEST_F(SaveTarget, OnlyTablesTheReaderTakesAreSaved) {
    struct Case {
        const char* name;
        int extraRows;
        int cols;
        bool saved;
    };
    // The first case is the largest table that may be saved. One more row, or one column above
    // MaxColumns, must be refused.
    const Case cases[] = {{"largest", 0, 10, true},
                          {"a row too many", 1, 10, false},
                          {"a column too many", 0, structfile::MaxColumns + 1, false}};
    for (const auto& c : cases) {
        const std::string old = "*** INSTAL STRUCTURE v11\r\nprevious contents\r\n";
        std::ofstream(path_, std::ios::binary) << old;
        TestDocument d;
        // The column case starts from the smaller rich document, so only the column count is over
        // the bound.
        if (c.cols > structfile::MaxColumns)
            fillRich(d);
        else
            fillLarge(d);
        for (int i = 0; i < c.extraRows; ++i)
            d.table.setCell(1, d.table.addRow(), "1\r200\r9");
        // Applies the case's column count after the rows are added: 10 for the row cases,
        // MaxColumns + 1 otherwise.
        d.table.setColCount(c.cols);
        ScriptedInteraction ui;
        const auto saved = saveStructureFile(path_, d.parts, 16, {&ui, &d.texts, nullptr});
        EXPECT_EQ(saved.ok, c.saved) << c.name;
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"plan.zs"}) << c.name;
        if (c.saved) {
            // Reopened whole, and written again to the same bytes.
            const std::string bytes = fileBytes();
            // The largest file is read by the bounded reader with room to spare.
            EXPECT_LT(bytes.size() * 4, MaxFileBytes) << bytes.size();
            EXPECT_TRUE(readRegularFile(path_).ok);
            TestDocument back;
            // It must read back whole and write again to identical bytes.
            EXPECT_TRUE(back.read(bytes).tookWholeFile()) << c.name;
            EXPECT_EQ(back.write(), bytes) << c.name;
            EXPECT_TRUE(ui.messages.empty());
            continue;
        }
        EXPECT_EQ(fileBytes(), old) << c.name;
        // The refusal names both bounds, so the user can see which one was exceeded.
        EXPECT_NE(saved.error.find("at most 65536 rows (65535 results) and 1000 columns"),
                  std::string::npos)
            << saved.error;
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        EXPECT_EQ(ui.messages[0].type, DialogType::Error);
        // The message must start with the path, not merely contain it.
        EXPECT_EQ(ui.messages[0].text.find(path_), 0u);
        EXPECT_FALSE(ui.progressVisible);
    }
}

TEST_F(SaveTarget, MissingFolderFailsWithMessage) {
    TestDocument d;
    ScriptedInteraction ui;
    // The parent folder "no" does not exist, so the save cannot create any file there.
    const auto saved =
        saveStructureFile((dir_ / "no" / "x.zs").string(), d.parts, 16, {&ui, &d.texts, nullptr});
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(SaveTarget, UnreadableFileShowsFileNotExistAndChangesNothing) {
    TestDocument d;
    fillRich(d);
    ScriptedInteraction ui;
    // A missing file and a directory are both refused, each with its own message.
    for (const std::string& name : {path_ + ".missing", dir_.string()}) {
        const auto read = readStructureFile(name, d.parts, {&ui, &d.texts, nullptr});
        EXPECT_FALSE(read.opened);
    }
    ASSERT_EQ(ui.messages.size(), 2u);
    // Only the first message is checked word for word.
    EXPECT_EQ(ui.messages[0].text, "File does not exist");
    // The counts are still 6 nodes and 4 rows, so the failed reads left the document as fillRich
    // built it.
    EXPECT_EQ(d.tree.nodeCount(), 6u);
    EXPECT_EQ(d.table.rowCount(), 4);
}

// Saving through a symbolic link writes the file at the end of the chain and keeps the links
// and the file's permission bits.
TEST_F(SaveTarget, SaveThroughLinkWritesTheTargetAndKeepsTheLink) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link (in dir) -> as written
        std::string target;                                     // relative to dir
        std::optional<fs::perms> existingMode;                  // nothing: target is missing
    };
    // The cases are one relative link, a two-hop chain mixing absolute and "../" forms, and a link
    // whose target does not exist yet.
    const Case cases[] = {
        {"relative link", {{"plan.zs", "real/plan.zs"}}, "real/plan.zs", fs::perms(0640)},
        {"chain",
         {{"plan.zs", "@hop"}, {"hop", "deep/../other/target.zs"}},
         "other/target.zs",
         fs::perms(0604)},
        {"dangling link", {{"plan.zs", "new.zs"}}, "new.zs", std::nullopt},
    };
    TestDocument d;
    fillRich(d);
    const std::string bytes = writeStructure(d.parts, 16, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the folder removes the previous case's links and files; the subfolders are then
        // made again. path_ is a link in every case.
        fs::remove_all(dir_);
        for (const char* sub : {"real", "other", "deep"})
            fs::create_directories(dir_ / sub);
        const fs::path target = dir_ / c.target;
        if (c.existingMode) {
            // The existing target gets placeholder contents and the case's mode. In the dangling
            // case it is left absent, and the save must create it.
            std::ofstream(target, std::ios::binary) << "old";
            fs::permissions(target, *c.existingMode);
        }
        for (const auto& [link, to] : c.links) // "@name" is an absolute link into dir
            fs::create_symlink(to[0] == '@' ? dir_ / to.substr(1) : fs::path(to), dir_ / link);

        ScriptedInteraction ui;
        const auto saved = saveStructureFile(path_, d.parts, 16, {&ui, &d.texts, nullptr});
        ASSERT_TRUE(saved.ok) << saved.error;
        for (const auto& [link, to] : c.links) {
            ASSERT_TRUE(fs::is_symlink(dir_ / link)) << link;
            // The link text must be exactly what was created, so the save replaced the target and
            // not the link.
            EXPECT_EQ(fs::read_symlink(dir_ / link),
                      to[0] == '@' ? dir_ / to.substr(1) : fs::path(to));
        }
        std::string written;
        ASSERT_TRUE(readWholeFile(target.string(), written));
        EXPECT_EQ(written, bytes);
        if (c.existingMode) {
            // Masking with perms::all compares only the permission bits, leaving out any other
            // bits status reports.
            EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, *c.existingMode);
        }
        // No temporary file is left beside the target.
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

TEST_F(SaveTarget, LinkLoopFailsAndChangesNothing) {
    // a and b point at each other, so resolving either never reaches a regular file.
    fs::create_symlink("b", dir_ / "a");
    fs::create_symlink("a", dir_ / "b");
    TestDocument d;
    ScriptedInteraction ui;
    const auto saved =
        saveStructureFile((dir_ / "a").string(), d.parts, 16, {&ui, &d.texts, nullptr});
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(ui.messages.size(), 1u);
    // A failed save must not replace either link with a regular file.
    EXPECT_TRUE(fs::is_symlink(dir_ / "a"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "b"));
}
