// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/document/Document.h"

#include "core/inspection/ProtocolDefaults.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarn;
namespace fs = std::filesystem;

namespace {

class DocumentTest : public testing::Test {
protected:
    void SetUp() override {
        program_ = std::make_unique<ProgramContext>(dir_.string());
        doc_ = std::make_unique<Document>(*program_);
        TLStr& t = program_->texts();
        t.set("Object_20", "OBJECT");
        t.set("Noname_8", "untitled");
        t.set("ExtensionMini_3", "zst");
        t.set("MainCaptionMini_20", "zarn");
        t.set("SaveResults_30", "Save results");
        t.set("SaveAs_30", "Save as");
        t.set("StructFiles_13", "Structure files");
        t.set("AlreadyExists_40", "already exists.");
        t.set("ReplaceIt_40", "Replace it?");
        program_->applyConfiguration();
        doc_->applyConfiguration();
        program_->loadDefaultNames();
        doc_->setFileWriter([this](const std::string& path) {
            written_.push_back(path);
            return writerWorks_;
        });
    }

    // A root with two leaves and rows for both leaves and one row of another block.
    void fillStructure() {
        InstallationTree& tree = doc_->tree();
        root_ = tree.createNode(NoNode);
        tree.initialiseNode(root_, kind::Object);
        tree.setText(root_, "001");
        tree.setId(root_, 2);
        for (int e : {1, 2}) {
            const NodeHandle leaf = tree.createNode(root_);
            tree.initialiseNode(leaf, kind::Particular);
            tree.setText(leaf, "00" + std::to_string(e));
            tree.setId(leaf, e);
            leaf_ = leaf;
        }
        ResultsTable& t = doc_->results();
        for (auto [b, e] : std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {3, 2}, {2, 2}}) {
            const int r = t.addRow();
            t.setCell(col::Ids, r, "1\r" + std::to_string(b) + "\r" + std::to_string(e));
            t.setCell(col::Names, r,
                      "001\r00" + std::to_string(b) + "\r00" + std::to_string(e) + "\r6,13");
        }
    }

    test::TempDir tmp_{"zarn-document"};
    const fs::path dir_ = tmp_.path();
    std::unique_ptr<ProgramContext> program_;
    std::unique_ptr<Document> doc_;
    std::vector<std::string> written_;
    bool writerWorks_ = true;
    NodeHandle root_ = NoNode;
    NodeHandle leaf_ = NoNode;
};

} // namespace

TEST_F(DocumentTest, RenamingARootRenamesField2OfItsBlockRows) {
    fillStructure();
    doc_->setSaved(true);
    doc_->renameNode(root_, "Main\tboard\n");
    EXPECT_EQ(doc_->tree().text(root_), "Main board ");
    EXPECT_FALSE(doc_->saved());
    const ResultsTable& t = doc_->results();
    EXPECT_EQ(t.cell(col::Names, 1), "001\rMain board \r001\r6,13");
    EXPECT_EQ(t.cell(col::Names, 2), "001\rMain board \r002\r6,13");
    EXPECT_EQ(t.cell(col::Names, 3), "001\r003\r002\r6,13"); // another block
    EXPECT_EQ(t.cell(col::Names, 4), "001\rMain board \r002\r6,13");

    doc_->renameNode(leaf_, "L2");
    EXPECT_EQ(t.cell(col::Names, 1), "001\rMain board \r001\r6,13");
    EXPECT_EQ(t.cell(col::Names, 2), "001\rMain board \rL2\r6,13");
    EXPECT_EQ(t.cell(col::Names, 3), "001\r003\r002\r6,13");
}

// Before a document has a name, the caption is the program's name alone (no ": " with
// nothing after it).
TEST_F(DocumentTest, CaptionIsTheProgramsNameBeforeAFileName) {
    EXPECT_EQ(program_->caption(""), "zarn");
    doc_->setCurrentFileName("/tmp/x/plant.zst");
    EXPECT_EQ(doc_->caption(), "zarn: /tmp/x/plant.zst");
}

TEST_F(DocumentTest, NewStructureAndDefaultNames) {
    fillStructure();
    ScriptedInteraction ui;
    ui.answers = {modal::Cancel};
    EXPECT_FALSE(doc_->newStructure(ui));
    EXPECT_EQ(doc_->tree().nodeCount(), 3u);

    program_->settings().write("DEFNAMES", "OBJECT", "Building");
    program_->loadDefaultNames();
    ui.answers = {modal::No};
    EXPECT_TRUE(doc_->newStructure(ui));
    EXPECT_EQ(doc_->tree().nodeCount(), 1u);
    EXPECT_EQ(doc_->results().rowCount(), 1);
    EXPECT_EQ(doc_->tree().text(doc_->tree().selected()), "Building1");
    EXPECT_TRUE(doc_->saved());
    EXPECT_EQ(doc_->currentFileName(), "untitled.zst");

    // An empty value takes the language's name; a language change resets the keys.
    program_->settings().write("DEFNAMES", "OBJECT", "");
    program_->settings().write("DEFNAMES", "FUSE", "F");
    program_->loadDefaultNames();
    EXPECT_EQ(program_->defaultNames().name(kind::Object), "OBJECT");
    EXPECT_EQ(program_->defaultNames().name(kind::Fuse), "F");
    program_->texts().set("FUSE_20", "Sicherung");
    program_->resetDefaultNames();
    EXPECT_EQ(program_->defaultNames().name(kind::Fuse), "Sicherung");
    EXPECT_EQ(program_->settings().read("DEFNAMES", "FUSE", "x"), "");
    EXPECT_EQ(program_->settings().read("DEFNAMES", "EATHING", "x"), "");
}

// What "Save results?" leads to, answered as each row says: the flow's answer, how often it
// asked, what was written. A Save As cancelled after Yes cancels the whole flow, without
// asking again (asked again, a user who cancels it would never get out) and without a change.
struct KeepDataCase {
    const char* name;
    const char* chosenFile; // null: the default name
    bool writerWorks;
    std::deque<ModalResult> answers;
    std::deque<std::optional<std::string>> saveAs; // the names chosen in Save As, in turn
    ModalResult result;
    size_t questions;
    size_t writes;
};

class AskToKeepDataTest : public DocumentTest, public testing::WithParamInterface<KeepDataCase> {};

TEST_P(AskToKeepDataTest, AnswersAsTheUserChose) {
    const KeepDataCase& c = GetParam();
    fillStructure();
    if (c.chosenFile)
        doc_->setCurrentFileName(c.chosenFile);
    doc_->setSaved(false);
    const std::string nameBefore = doc_->currentFileName();
    writerWorks_ = c.writerWorks;
    ScriptedInteraction ui;
    ui.answers = c.answers;
    ui.saveFileAnswers = c.saveAs;
    EXPECT_EQ(doc_->askToKeepData(ui), c.result);
    EXPECT_EQ(ui.messages.size(), c.questions);
    EXPECT_EQ(written_.size(), c.writes);
    EXPECT_EQ(doc_->saved(), c.result == modal::Yes);
    if (c.result != modal::Yes) {
        EXPECT_EQ(doc_->currentFileName(), nameBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flows, AskToKeepDataTest,
    testing::Values(
        KeepDataCase{"NoDiscards", nullptr, true, {modal::No}, {}, modal::No, 1, 0},
        KeepDataCase{"CancelStops", nullptr, true, {modal::Cancel}, {}, modal::Cancel, 1, 0},
        KeepDataCase{"SaveAsCancelledAfterYesCancels",
                     nullptr,
                     true,
                     {modal::Yes},
                     {std::nullopt},
                     modal::Cancel,
                     1,
                     0},
        // No script left: each question is answered by its default, Yes, as Enter would.
        KeepDataCase{"SaveAsCancelledAfterEnterCancels",
                     nullptr,
                     true,
                     {},
                     {std::nullopt},
                     modal::Cancel,
                     1,
                     0},
        KeepDataCase{"FailedWriteThenSaveAsCancelledCancels",
                     "/tmp/x/plant.zst",
                     false,
                     {modal::Yes, modal::Yes},
                     {std::nullopt},
                     modal::Cancel,
                     2,
                     1},
        // A Save As that could not write asks again.
        KeepDataCase{"SaveAsUnwrittenAsksAgain",
                     nullptr,
                     false,
                     {modal::Yes, modal::No},
                     {"/tmp/x/other.zst"},
                     modal::No,
                     2,
                     1}),
    [](const testing::TestParamInfo<KeepDataCase>& info) { return info.param.name; });

// Closing with unsaved results under the default name: Yes opens Save As.
TEST_F(DocumentTest, AskToKeepDataUnderDefaultName) {
    fillStructure();
    ASSERT_FALSE(doc_->saved());
    ScriptedInteraction ui;
    // Yes, then a name without a dot: the extension is appended and the file written.
    ui.answers = {modal::Yes};
    ui.saveFileAnswers = {(dir_ / "site").string()};
    EXPECT_EQ(doc_->askToKeepData(ui), modal::Yes);
    EXPECT_EQ(written_, (std::vector<std::string>{(dir_ / "site.zst").string()}));
    EXPECT_TRUE(doc_->saved());
    EXPECT_EQ(doc_->caption(), "zarn: " + (dir_ / "site.zst").string());
}

TEST_F(DocumentTest, AskToKeepDataWithChosenFile) {
    fillStructure();
    doc_->setCurrentFileName("/tmp/x/plant.zst");
    doc_->results().setCell(0, 1, "changed");
    ScriptedInteraction ui;
    writerWorks_ = false; // a failed write asks again
    ui.answers = {modal::Yes, modal::Cancel};
    EXPECT_EQ(doc_->askToKeepData(ui), modal::Cancel);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Save results\r/tmp/x/plant.zst ?");
    EXPECT_EQ(written_.size(), 1u);

    writerWorks_ = true;
    ui.answers = {modal::Yes};
    EXPECT_EQ(doc_->askToKeepData(ui), modal::Yes);
    EXPECT_EQ(written_.back(), "/tmp/x/plant.zst");

    // Nothing to lose: no question at all.
    ProgramContext emptyProgram(dir_.string());
    Document empty(emptyProgram);
    ScriptedInteraction quiet;
    empty.setSaved(false);
    EXPECT_EQ(empty.askToKeepData(quiet), modal::Yes);
    EXPECT_TRUE(quiet.messages.empty());
}

TEST_F(DocumentTest, SaveAsAsksBeforeReplacing) {
    const std::string existing = (dir_ / "old.zst").string();
    std::ofstream(existing) << "x";
    ScriptedInteraction ui;
    // No: choose again; then Cancel on the second question stops without writing.
    ui.saveFileAnswers = {existing, existing};
    ui.answers = {modal::No, modal::Cancel};
    EXPECT_FALSE(doc_->saveAs(ui));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, existing + "\ralready exists.\rReplace it?");
    EXPECT_EQ(ui.messages[0].type, DialogType::Warning);
    EXPECT_TRUE(written_.empty());
    EXPECT_EQ(doc_->currentFileName(), "untitled.zst");

    ui.saveFileAnswers = {existing};
    ui.answers = {modal::Yes};
    EXPECT_TRUE(doc_->saveAs(ui));
    EXPECT_EQ(written_, (std::vector<std::string>{existing}));
    EXPECT_EQ(doc_->currentFileName(), existing);

    // Save to the chosen file needs no dialog.
    EXPECT_TRUE(doc_->save(ui));
    EXPECT_EQ(written_.size(), 2u);
    EXPECT_EQ(doc_->saveFilter(), "Structure files (*.zst)|*.zst");
}

// The one check of a chosen file: a folder or a FIFO is refused with its reason and the name is
// asked again; looking at the FIFO does not wait for a writer, and nothing is offered to be
// replaced.
TEST_F(DocumentTest, SaveAsRefusesAFolderOrFifoWithoutWaiting) {
    const std::string folder = (dir_ / "folder.zst").string();
    const std::string fifo = (dir_ / "pipe.zst").string();
    fs::create_directory(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    program_->texts().set("Error_30", "Error");
    ScriptedInteraction ui;
    ui.saveFileAnswers = {folder, fifo, std::nullopt};
    EXPECT_FALSE(doc_->saveAs(ui));
    ASSERT_EQ(ui.messages.size(), 2u);
    // The refusal reads as every file dialog's refusal reads (Export, Save as PDF).
    EXPECT_EQ(ui.messages[0].text, folder + "\rError: it is a folder");
    EXPECT_EQ(ui.messages[0].type, DialogType::Error);
    EXPECT_EQ(ui.messages[1].text, fifo + "\rError: it is a device or FIFO, not a file");
    EXPECT_EQ(ui.saveFileRequests.size(), 3u);
    EXPECT_EQ(ui.saveFileRequests[1].proposedName, folder);
    EXPECT_TRUE(written_.empty());
    EXPECT_TRUE(fs::is_directory(folder));
}

// A language whose extension text is empty saves a name as typed, without a bare dot.
TEST_F(DocumentTest, SaveAsAddsNoBareDotForAnEmptyExtension) {
    program_->texts().set("ExtensionMini_3", "");
    doc_->applyConfiguration();
    ScriptedInteraction ui;
    ui.saveFileAnswers = {(dir_ / "plan").string()};
    EXPECT_TRUE(doc_->saveAs(ui));
    EXPECT_EQ(written_, std::vector<std::string>{(dir_ / "plan").string()});
}

// A file the user may not write is asked about first, as editors do, by Save As and by Save:
// No asks for another name, Yes lets it be replaced. Run as an ordinary user, for whom the
// permission bits hold.
TEST_F(DocumentTest, AWriteProtectedFileIsAskedAboutFirst) {
    program_->texts().set("WriteProtected_40", "is write-protected.");
    fs::permissions(dir_, fs::perms::all);
    const std::string prot = (dir_ / "prot.zst").string();
    const std::string other = (dir_ / "other.zst").string();
    std::ofstream(prot) << "earlier";
    ::chmod(prot.c_str(), 0444);
    int failed = 0;
    const std::string why = test::asOrdinaryUser(
        [&] {
            const std::string question = prot + "\ris write-protected.\rReplace it?";
            ScriptedInteraction ui;
            // Save As: No, then the other name.
            ui.saveFileAnswers = {prot, other};
            ui.answers = {modal::No};
            if (!doc_->saveAs(ui) || written_ != std::vector<std::string>{other} ||
                ui.messages.size() != 1 || ui.messages[0].text != question)
                return 1;
            // Save of a document whose file became write-protected: Cancel writes nothing,
            // Yes replaces it.
            doc_->setCurrentFileName(prot);
            ui.messages.clear();
            ui.answers = {modal::Cancel};
            if (doc_->save(ui) || written_.size() != 1 || ui.messages.size() != 1 ||
                ui.messages[0].text != question)
                return 2;
            ui.answers = {modal::Yes};
            if (!doc_->save(ui) || written_.back() != prot)
                return 3;
            // Once agreed, the file is replaced without asking again, in this run.
            ui.messages.clear();
            if (!doc_->save(ui) || !ui.messages.empty())
                return 4;
            return 0;
        },
        failed);
    if (!why.empty())
        GTEST_SKIP() << why;
    EXPECT_EQ(failed, 0) << "the step that failed";
}

// A Save As that fails keeps the name in use (caption, target of Save); closing after a
// failed save offers another name instead of failing on the same file again and again.
TEST_F(DocumentTest, FailedSaveKeepsTheNameAndOffersAnother) {
    fillStructure();
    const std::string plant = (dir_ / "plant.zst").string();
    doc_->setCurrentFileName(plant);
    ScriptedInteraction ui;
    writerWorks_ = false;
    ui.saveFileAnswers = {(dir_ / "new.zst").string()};
    EXPECT_FALSE(doc_->saveAs(ui));
    EXPECT_EQ(doc_->currentFileName(), plant);
    EXPECT_EQ(doc_->caption(), "zarn: " + plant);
    EXPECT_FALSE(doc_->save(ui));
    EXPECT_EQ(written_.back(), plant);

    // Exit: Yes fails on the file in use; the next Yes offers Save As, which fails too; the
    // question comes back until the user gives up, here by cancelling Save As.
    written_.clear();
    ui.messages.clear();
    ui.answers = {modal::Yes, modal::Yes, modal::Yes};
    ui.saveFileAnswers = {(dir_ / "a.zst").string(), std::nullopt};
    EXPECT_EQ(doc_->askToKeepData(ui), modal::Cancel);
    EXPECT_EQ(written_, (std::vector<std::string>{plant, (dir_ / "a.zst").string()}));
    EXPECT_EQ(ui.saveFileRequests.size(), 3u); // one above, two here
    EXPECT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(doc_->currentFileName(), plant);

    // A name that works becomes the document's.
    writerWorks_ = true;
    ui.saveFileAnswers = {(dir_ / "good.zst").string()};
    EXPECT_TRUE(doc_->saveAs(ui));
    EXPECT_EQ(doc_->currentFileName(), (dir_ / "good.zst").string());
}

TEST(Document, ApplyingTheConfigurationFollowsTheLanguage) {
    ProgramContext program("/opt/zarn");
    Document doc(program);
    TLStr& t = program.texts();
    t.set("Noname_8", "untitled");
    t.set("ExtensionMini_3", "zst");
    t.set("HelpFileMini_12", "zarn_en.htm");
    t.set("Version_20", "Version");
    program.applyConfiguration();
    doc.applyConfiguration();
    EXPECT_EQ(doc.defaultFileName(), "untitled.zst");
    EXPECT_EQ(doc.currentFileName(), "untitled.zst"); // it was the old (empty) default
    EXPECT_EQ(program.helpFileName(), "/opt/zarn/ZARN_EN.HTM");
    EXPECT_EQ(program.versionLine2(), "Version 4.03-QZ");

    t.set("Noname_8", "neu");
    t.set("ExtensionMini_3", "zsd");
    doc.applyConfiguration();
    EXPECT_EQ(doc.currentFileName(), "neu.zsd");
    doc.setCurrentFileName("/home/a.b/site.zsd");
    t.set("ExtensionMini_3", "zs1");
    doc.applyConfiguration();
    EXPECT_EQ(doc.currentFileName(), "/home/a.b/site.zs1");
    doc.setCurrentFileName("/home/a.b/site");
    doc.applyConfiguration();
    EXPECT_EQ(doc.currentFileName(), "/home/a.b/site");
}

// The extension is compared without regard to case: a name whose extension already matches
// keeps its own spelling, so Save writes the file that was opened and not one beside it.
TEST_F(DocumentTest, OpenedNameWithUpperCaseExtensionIsSavedToItself) {
    struct {
        const char* name;
        const char* current;
    } cases[] = {{"PLAN.ZST", "PLAN.ZST"},        {"plan.Zst", "plan.Zst"},
                 {"plan.zst", "plan.zst"},        {"plan.txt", "plan.zst"},
                 {"a.ZST.bak", "a.ZST.zst"},      {"plan.ZS", "plan.zst"},
                 {"dir.ZST/plan", "dir.ZST/plan"}};
    ScriptedInteraction ui;
    for (const auto& c : cases) {
        const std::string path = (dir_ / c.name).string();
        doc_->setCurrentFileName(path);
        program_->applyConfiguration();
        doc_->applyConfiguration(); // as after reading the file
        EXPECT_EQ(doc_->currentFileName(), (dir_ / c.current).string()) << c.name;
        written_.clear();
        EXPECT_TRUE(doc_->save(ui));
        EXPECT_EQ(written_, std::vector<std::string>{(dir_ / c.current).string()}) << c.name;
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DocumentTest, ViewFontAndMenus) {
    const ViewFont current{"Courier New", 10, false};
    EXPECT_EQ(readViewFont(program_->settings(), current), current);
    program_->settings().write("TabFONTS", "FontName", "DejaVu Sans Mono");
    program_->settings().write("TabFONTS", "FontSize", "12");
    program_->settings().write("TabFONTS", "FontBold", "1");
    EXPECT_EQ(readViewFont(program_->settings(), current),
              (ViewFont{"DejaVu Sans Mono", 12, true}));
    program_->settings().write("TabFONTS", "FontSize", "big");
    program_->settings().write("TabFONTS", "FontBold", "yes");
    EXPECT_EQ(readViewFont(program_->settings(), current),
              (ViewFont{"DejaVu Sans Mono", 10, false}));

    const MenuVisibility v = menuVisibility();
    ASSERT_EQ(v.toolbar.size(), 4u);
    EXPECT_EQ(v.toolbar[2], ToolButton::ReceiveResults);
    EXPECT_EQ(v.hiddenToolButtons.size(), 3u);
}

// Protocol pages typed into a document without results are data: they are not lost unasked.
TEST_F(DocumentTest, ProtocolPagesAloneAreAskedAbout) {
    ASSERT_TRUE(doc_->nothingToKeep());
    addNewPage(doc_->protocol(), PageKind::Object, nullptr);
    doc_->setSaved(false); // as a step of the protocol window does
    EXPECT_FALSE(doc_->saved());
    EXPECT_FALSE(doc_->nothingToKeep());
    ScriptedInteraction ui;
    ui.answers = {modal::Cancel};
    EXPECT_EQ(doc_->askToKeepData(ui), modal::Cancel);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Save results ?");
}

// The archive dates an inspection by its file only when the document is that file unchanged.
TEST_F(DocumentTest, TheFilesTimeIsTheDocumentsOnlyWhenItIsThatFileUnchanged) {
    constexpr int64_t FileTime = 1700000000;
    struct Case {
        const char* name;
        bool saved;
        const char* onDisk; // nullptr: no file
        std::optional<int64_t> expected;
    };
    const Case cases[] = {
        {"the file unchanged", true, "abc", FileTime},
        {"changes not saved", false, "abc", std::nullopt},
        {"the file changed since", true, "abd", std::nullopt},
        {"a longer file", true, "abcd", std::nullopt},
        {"no file", true, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / "plan.zst";
        fs::remove(file);
        if (c.onDisk) {
            std::ofstream(file, std::ios::binary) << c.onDisk;
            const timespec times[2] = {{FileTime, 0}, {FileTime, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        doc_->setCurrentFileName(file.string());
        doc_->setSaved(c.saved);
        EXPECT_EQ(doc_->unchangedFileTime("abc"), c.expected);
    }
}

// An undo history follows the saved flag as it changes and forgets its steps whenever the
// parts are replaced as a whole: New, Open, a file that could not be read (nothing), closing.
TEST_F(DocumentTest, TheHistoryHearsEverySavedChangeAndEveryReplacement) {
    std::vector<std::string> heard;
    doc_->setHistoryHandler([&heard](Document::HistoryEvent event, bool saved) {
        heard.push_back(
            std::string(event == Document::HistoryEvent::Replaced ? "replaced" : "saved-flag") +
            (saved ? " saved" : " changed"));
    });
    fillStructure();
    EXPECT_EQ(heard, (std::vector<std::string>{"saved-flag changed"}));
    doc_->tree().setText(leaf_, "again"); // already changed: nothing new
    EXPECT_EQ(heard.size(), 1u);
    ScriptedInteraction ui;
    const std::string path = (dir_ / "a.zst").string();
    ui.saveFileAnswers = {path};
    doc_->setFileWriter(nullptr);
    ASSERT_TRUE(doc_->saveAs(ui));
    EXPECT_EQ(heard.back(), "saved-flag saved");
    heard.clear();
    doc_->openFile((dir_ / "missing.zst").string());
    EXPECT_TRUE(heard.empty());
    doc_->openFile(path);
    EXPECT_EQ(heard, (std::vector<std::string>{"saved-flag changed", "saved-flag saved",
                                               "replaced saved"}));
    heard.clear();
    doc_->resetToNewStructure();
    EXPECT_EQ(heard.back(), "replaced saved");
    heard.clear();
    doc_->close();
    EXPECT_EQ(heard, (std::vector<std::string>{"replaced saved"}));
}
