// SPDX-License-Identifier: GPL-3.0-or-later
// The document: everything Save writes and Open reads — the installation tree, the results
// table, the printout heading, the comments and the protocol pages — with its file name, its
// saved flag, the data family of its results and the code page of its texts, and the flows that
// read and write it (New, Open, the start-up file, Save, Save As, and the question before unsaved
// data is lost).
//
// The saved flag is the document's own: every change of the tree or the results clears it;
// New, Open and a written file set it. The desktop keeps an undo history beside it (its
// history handler), whose clean state sets the flag for the edits it makes. The desktop and
// zarnctl drive the same object; every question goes through UserInteraction.
#pragma once

#include "core/app/Configuration.h"
#include "core/app/InstallationTree.h"
#include "core/app/ProgramContext.h"
#include "core/app/ResultsTable.h"
#include "core/app/ResultsView.h"
#include "core/base/UserInteraction.h"
#include "core/structfile/StructFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

// The parts of a structure held apart from the document: what a job reads or writes on a
// worker while the window thread keeps the document. The document makes them (emptyParts,
// snapshot), so that their protocol has its settings.
struct DocumentParts {
    InstallationTree tree;
    ResultsTable results;
    PrintoutHeading heading;
    PrintoutComments comments;
    std::unique_ptr<TProtocol> protocol;
    StructureParts parts() { return {tree, results, heading, comments, *protocol}; }
};

// A structure read apart from the document (File › Open, the start-up file, an archived
// inspection): a job reads it, and the window thread gives it to the document (takeRead).
struct StructureRead {
    StructureReadResult result;
    std::shared_ptr<DocumentParts> parts;
    std::string name; // the path, or the name of an inspection that has no file
    bool file = true; // false: bytes from elsewhere (the archive)
};

// A save decided on the window thread (the file chosen, the questions answered) with a
// snapshot of what to write: a job writes it (writeSave), and the window thread gives the
// outcome to the document (tookSave).
struct PendingSave {
    std::string path;
    bool rename = false; // Save As: the file becomes the document's once written
    std::shared_ptr<DocumentParts> snapshot;
    int32_t family = 0;
    const TLStr* texts = nullptr;
};
StructureSaveResult writeSave(const PendingSave& save, UserInteraction* ui);

// The parts of a document that a reception replaces (core/instrument ResultsReception).
// Exchanged with the document's, they go in; exchanged again, what was there comes back.
struct ReplacedParts {
    int32_t familyCode = 0;
    // The tree, the results, the file name and the saved flag are replaced too, not only the
    // family code.
    bool whole = false;
    InstallationTree tree;
    ResultsTable results;
    std::string fileName;
    bool unsavedName = false;
    bool saved = false;
    // A re-inspection: the test date and next test of these object pages (by page number).
    struct PageDates {
        int page = 0;
        std::string testDate;
        std::string nextTest;
    };
    std::vector<PageDates> dates;
    // A re-inspection: the tables of these measurement pages (by page number), last time's
    // measured values emptied.
    struct PageTables {
        int page = 0;
        TMeasurementPage::Tables tables;
    };
    std::vector<PageTables> tables;
};

// A new structure in `tree` and `results`: no result, and one root named automatically,
// selected.
void startNewStructure(InstallationTree& tree, ResultsTable& results,
                       const ProgramContext& program);

class Document {
public:
    static constexpr size_t NameCapacity = 100; // default file name and extension

    // Writes the structure file to the path; false when it failed (the writer reports why).
    using FileWriter = std::function<bool(const std::string& path)>;

    explicit Document(ProgramContext& program);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The texts, settings and default names the document's flows use.
    ProgramContext& program() { return program_; }
    const ProgramContext& program() const { return program_; }

    // --- what the file holds --------------------------------------------------------------
    InstallationTree& tree() { return tree_; }
    const InstallationTree& tree() const { return tree_; }
    ResultsTable& results() { return results_; }
    const ResultsTable& results() const { return results_; }
    PrintoutHeading& heading() { return heading_; }
    const PrintoutHeading& heading() const { return heading_; }
    PrintoutComments& comments() { return comments_; }
    const PrintoutComments& comments() const { return comments_; }
    TProtocol& protocol() { return protocol_; }
    const TProtocol& protocol() const { return protocol_; }
    StructureParts parts();
    // The user saved the printout's margins: the document counts as changed, as what it
    // prints changed.
    void printoutEdited() { setSaved(false); }

    // Data family code of the results: the product's until a structure file or an
    // instrument's identification says otherwise. Saving writes it as the file's family line.
    int32_t dataFamilyCode() const { return dataFamily_; }
    void setDataFamilyCode(int32_t code) { dataFamily_ = code; }
    // After a read: the file's code when its first line was a structure header; any other
    // file leaves the code of the results in memory as it was.
    void takeFamilyCode(const StructureReadResult& result);

    // The code page of the language the document is read in: its bytes that are not UTF-8 are
    // decoded from it wherever they are shown or written as text (the windows, the export, the
    // report, the archive's search keys). ProgramSession sets it from the language in use, in
    // one place (codePageForLcid); a document outside a session keeps 1252.
    int codePage() const { return codePage_; }
    void setCodePage(int codePage) { codePage_ = codePage; }

    // --- its file ---------------------------------------------------------------------------
    const std::string& currentFileName() const { return current_; }
    void setCurrentFileName(std::string name);
    // A document that came from elsewhere (the archive) and has no file yet: the caption and
    // Save As show `name`, and Save asks where to write, as for a new document.
    void setUnsavedName(std::string name);
    // The same document under a changed name (a language's extension): an unsaved name stays
    // one.
    void renameCurrent(std::string name);
    const std::string& defaultFileName() const { return default_; }
    const std::string& extension() const { return extension_; }
    const std::string& structFilesTypeName() const { return typeName_; }
    // The save dialog's filter: "<type name> (*.<ext>)|*.<ext>".
    std::string saveFilter() const;
    // The window caption: the program's caption text + ": " + current file name (the caption
    // text alone before there is one).
    std::string caption() const { return program_.caption(current_); }

    bool saved() const { return saved_; }
    // Sets the flag as it is after a start-up; the document keeps it itself on every change.
    void setSaved(bool saved);

    // Called whenever the caption or the saved flag may have changed.
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }
    // What an undo history follows: the saved flag set or cleared, and the parts replaced as a
    // whole (New, Open, a reception's new tree, closing), after which no earlier edit applies.
    // Called on the thread that changed the document, with the saved flag as it then is.
    enum class HistoryEvent : uint8_t { SavedChanged, Replaced };
    using HistoryHandler = std::function<void(HistoryEvent, bool saved)>;
    void setHistoryHandler(HistoryHandler handler) { onHistory_ = std::move(handler); }
    // The tree, the results or the pages were replaced as a whole outside the flows here (a
    // reception's rebuild): the history handler hears of it.
    void partsReplaced();
    // Replaces the structure-file writer of Save, Save As and the question before data is
    // lost (tests).
    void setFileWriter(FileWriter writer) { writer_ = std::move(writer); }
    // Where the file flows ask, report and show progress. `ui` must outlive its use here.
    void setInteraction(UserInteraction* ui) { ui_ = ui; }
    // Whether teardowns leave the protocol's remembered values in ZARN.INI (the desktop does,
    // batch tools do not).
    void setRememberProtocolDefaults(bool on) { rememberDefaults_ = on; }

    // Takes the language's texts for the extension and file names, rebuilds the default file
    // name (Noname_8 + "." + extension) and moves the current file name along: the old default
    // becomes the new default, and a name with a dot gets the new extension.
    void applyConfiguration();
    // The OPERATOR, SITE and COMMENTS settings (start-up).
    void loadPrintoutSettings();

    // --- flows ------------------------------------------------------------------------------
    // True when there is nothing that could be lost: only the identification row, at most one
    // node and no protocol page.
    bool nothingToKeep() const;
    // Before data would be lost. Returns modal::Yes (go on, saved or nothing to save),
    // modal::No (go on, discard) or modal::Cancel (stop; also a Save As the user cancelled
    // after Yes).
    ModalResult askToKeepData(UserInteraction& ui);
    // File › Save: to the current file when it has been chosen, else Save As. True when the
    // file was written.
    bool save(UserInteraction& ui);
    // File › Save As: choose a name (asking before replacing a file), write and make it current.
    // True when the file was written; otherwise the previous name stays.
    bool saveAs(UserInteraction& ui);

    // Starts a structure with one automatically named root (asking first when unsaved data
    // would be lost; false when the user cancels). The root is selected, the file name becomes
    // the default one and the document counts as saved.
    bool newStructure(UserInteraction& ui);
    // The same without asking: used when received results yield no node.
    void resetToNewStructure();

    // Renames a node after an in-place edit, and with it every result row of the node: field 1,
    // 2 or 3 of the names cell, by the node's level. TAB, CR and LF in the name become spaces,
    // as they would break the cell and file formats. The saved flag is cleared.
    void renameNode(NodeHandle node, std::string_view newName);

    // Node ids with this product's naming mode.
    NodeIds nodeIds(NodeHandle node) const {
        return tree_.nodeIds(node, Configuration::NamingMode);
    }

    // The results view for a node (the selected one by default).
    ResultsViewContent resultsView(NodeHandle node) const;
    ResultsViewContent resultsView() const { return resultsView(tree_.selected()); }
    std::vector<std::string> viewHeadings() const {
        return zarn::viewHeadings(program_.texts(), defaultColumnRoles());
    }

    // File › Open: asks to keep data, lets the user choose a file and reads it. Nothing when
    // the user cancelled.
    std::optional<StructureReadResult> open();
    // File › Open's questions: whether data may be lost, and which file; nothing when the user
    // cancelled.
    std::optional<std::string> chooseFileToOpen();

    // --- the same flows as jobs: questions and the change on the caller's thread, the work
    // apart from the document -------------------------------------------------------------------
    // Empty parts with the document's protocol settings; a snapshot of its own parts.
    std::shared_ptr<DocumentParts> emptyParts() const;
    std::shared_ptr<DocumentParts> snapshot() const;
    // Reading a file, or the bytes of an inspection kept elsewhere, into parts of their own;
    // the returned job touches nothing of the document.
    using ReadJob = std::function<StructureRead(UserInteraction*)>;
    ReadJob readFileJob(std::string path) const;
    ReadJob readBytesJob(std::string bytes, std::string name) const;
    // Gives the document what was read, as openFile and openBytes do (they are these two
    // steps): a file that could not be read or is no structure file changes nothing.
    StructureReadResult takeRead(StructureRead read);
    // Save's and Save As's questions; nothing when the user cancelled or nothing is to be
    // written.
    std::optional<PendingSave> prepareSave(UserInteraction& ui);
    std::optional<PendingSave> prepareSaveAs(UserInteraction& ui);
    // The outcome of writeSave: the saved flag, and for Save As the file name. True when
    // written.
    bool tookSave(const PendingSave& save, const StructureSaveResult& written);
    // Exchanges the parts a reception replaces (see ReplacedParts).
    void exchange(ReplacedParts& parts);
    // Reads the named file (the start-up parameter, or a chosen one): it becomes the current
    // file, the configuration is applied again and the document counts as saved. A file that
    // cannot be read or is no structure file is reported and changes nothing, its name
    // included; one that was not read whole is opened and the user is told what is missing.
    StructureReadResult openFile(const std::string& path);
    // Reads an inspection kept elsewhere (the archive) from its bytes, as openFile reads a
    // file, except that the document has no file yet: it is named `name` and counts as not
    // saved, so that closing asks and Save asks where to write. Asks nothing beforehand.
    StructureReadResult openBytes(std::string_view bytes, const std::string& name);
    // Reads a file as a command line does: no questions, no remembered protocol values, and
    // the name and saved flag stay as they are; the family code follows the file.
    StructureReadResult readQuietly(const std::string& path);
    // The bytes Save would write now; none, with the reason, when the results table is over
    // what a file holds (a file of them would not open whole).
    struct FileBytes {
        std::string bytes;
        std::string refusal;
    };
    FileBytes fileBytes();
    // The modification time of the document's file when the document is that file unchanged:
    // saved, and the file holds `bytes` (what fileBytes gave). Nothing otherwise.
    std::optional<int64_t> unchangedFileTime(std::string_view bytes) const;
    // Writes the document to a file now, without dialogs or progress: a failure is only kept
    // in writeError(); true when written (the saved flag is then set).
    bool writeTo(const std::string& path);
    // Writes the file, or shows why it failed and keeps the old file; the saved flag is left
    // to the caller. Writing over the file in use when it was not read whole asks first.
    bool writeFile(const std::string& path);
    // Why the last writeTo() or writeFile() failed ("write: No space left on device").
    const std::string& writeError() const { return writeError_; }

    // Closing: the protocol is torn down.
    void close();

private:
    bool hasChosenFile() const { return !nameOnly_ && !current_.empty() && current_ != default_; }
    // Writes through the writer and sets the saved flag when it worked.
    bool write(const std::string& path);
    std::optional<PendingSave> pendingSave(const std::string& path, bool rename);
    bool finishSave(const std::optional<PendingSave>& save, UserInteraction& ui);
    void changed();
    StructureEnvironment environment() const;
    // writeFile() and writeTo(): the file written with `env`'s dialogs.
    bool save(const std::string& path, const StructureEnvironment& env);
    // Whether the user lets a save replace the file in use that was not read whole; true when
    // `path` is not that file.
    bool mayReplacePartlyRead(const std::string& path);
    // After a read that opened a structure file: family, configuration, and what is missing
    // when it was not read whole.
    void tookRead(const StructureReadResult& result, const std::string& shownName);

    ProgramContext& program_;
    InstallationTree tree_;
    ResultsTable results_;
    PrintoutHeading heading_;
    PrintoutComments comments_;
    TProtocol protocol_;

    std::string current_;
    std::string default_;
    std::string extension_;
    std::string typeName_;
    bool saved_ = true;
    bool nameOnly_ = false; // current_ names no file (setUnsavedName)
    int32_t dataFamily_ = Configuration::FamilyCode;
    int codePage_ = 1252;

    FileWriter writer_;
    std::function<void()> onChange_;
    HistoryHandler onHistory_;
    UserInteraction* ui_ = nullptr;
    bool rememberDefaults_ = true;
    std::string writeError_;
    // The file last opened, when it was not read whole: what is missing from it.
    struct PartlyRead {
        std::string path;
        std::vector<std::string> missing;
    };
    std::optional<PartlyRead> partlyRead_;
};

} // namespace zarn
