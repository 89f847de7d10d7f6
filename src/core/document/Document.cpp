// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/document/Document.h"

#include "core/app/FileToWrite.h"
#include "core/base/AtomicFile.h"
#include "core/base/TextRoutines.h"
#include "core/inspection/ProtocolFill.h"
#include "core/lang/TextCapacity.h"

#include <filesystem>

namespace zarn {

// Any change of the tree or the results marks the document unsaved through these handlers.
Document::Document(ProgramContext& program) : program_(program), protocol_(program.texts()) {
    tree_.setChangeHandler([this] { setSaved(false); });
    results_.setChangeHandler([this] { setSaved(false); });
}

StructureParts Document::parts() {
    return {tree_, results_, heading_, comments_, protocol_};
}

// The settings are handed on only while remembered defaults are on; otherwise the pointer is null.
StructureEnvironment Document::environment() const {
    return {ui_, &program_.texts(), rememberDefaults_ ? &program_.settings() : nullptr};
}

void Document::loadPrintoutSettings() {
    heading_.load(program_.settings());
    comments_.load(program_.settings());
}

void Document::takeFamilyCode(const StructureReadResult& result) {
    // Only a read that opened a recognised structure file (version not 0) sets the family code. A
    // failed or foreign read keeps the previous one.
    if (result.opened && result.version != 0)
        setDataFamilyCode(result.family);
}

// --- its file -------------------------------------------------------------------------------

void Document::changed() {
    if (onChange_)
        onChange_();
}

void Document::setCurrentFileName(std::string name) {
    current_ = std::move(name);
    // nameOnly_ false marks current_ as a real file. setUnsavedName sets it true for a name given
    // to data not read from a file.
    nameOnly_ = false;
    changed();
}

void Document::setUnsavedName(std::string name) {
    current_ = std::move(name);
    nameOnly_ = true;
    changed();
}

// Unlike the two setters above, this leaves nameOnly_ as it was.
void Document::renameCurrent(std::string name) {
    current_ = std::move(name);
    changed();
}

void Document::setSaved(bool saved) {
    // History and change listeners are told only when the flag actually flips, so repeated
    // setSaved(false) calls from the change handlers notify once.
    if (saved_ == saved)
        return;
    saved_ = saved;
    if (onHistory_)
        onHistory_(HistoryEvent::SavedChanged, saved_);
    changed();
}

void Document::partsReplaced() {
    if (onHistory_)
        onHistory_(HistoryEvent::Replaced, saved_);
}

std::string Document::saveFilter() const {
    // Example: typeName_ "T" and extension_ "abc" give "T (*.abc)|*.abc".
    return typeName_ + " (*." + extension_ + ")|*." + extension_;
}

void Document::applyConfiguration() {
    const TLStr& texts = program_.texts();
    const std::string oldDefault = default_;
    extension_ = cutToCapacity(texts.text("ExtensionMini_3"), NameCapacity);
    typeName_ = texts.text("StructFiles_13");
    default_ = cutToCapacity(texts.text("Noname_8") + "." + extension_, NameCapacity);
    // A document still carrying the old default name follows the new default.
    if (current_ == oldDefault)
        current_ = default_;
    // Only a dot in the file's own name starts an extension, not one in a directory name. The
    // extension matches whatever its case, as the file system the format comes from has it, so
    // "PLAN.ZRN" stays the file that was opened.
    const size_t slash = current_.rfind('/');
    const size_t dot = current_.rfind('.');
    // Example with extension "abc": "plan.txt" becomes "plan.abc", "PLAN.ABC" stays as it is, and
    // "dir.v2/plan" has no dot after the slash, so it is left alone. A name without a dot gets no
    // extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        !text::equalsIgnoreCase(std::string_view(current_).substr(dot + 1), extension_))
        current_ = current_.substr(0, dot + 1) + extension_;
    changed();
}

// --- flows ----------------------------------------------------------------------------------

bool Document::nothingToKeep() const {
    // At most one results row and at most one tree node, with no protocol pages, counts as empty.
    // A fresh structure from startNewStructure has only its root.
    return results_.rowCount() <= 1 && tree_.nodeCount() <= 1 && protocol_.pageCount() == 0;
}

bool Document::write(const std::string& path) {
    // When a writer_ is set it replaces the file write. The document becomes saved only when the
    // write succeeds.
    const bool written = writer_ ? writer_(path) : writeFile(path);
    if (!written)
        return false;
    setSaved(true);
    return true;
}

ModalResult Document::askToKeepData(UserInteraction& ui) {
    if (nothingToKeep())
        return modal::Yes;
    const TLStr& texts = program_.texts();
    bool writeFailed = false;
    // The question is repeated until the document is saved or the user gives an answer other than
    // Yes.
    while (!saved_) {
        std::string question = texts.text("SaveResults_30");
        // A chosen file's name is put on its own line in the question. An unnamed document gets a
        // bare " ?".
        question += hasChosenFile() ? std::string("\r") + current_ + " ?" : std::string(" ?");
        const ModalResult answer =
            ui.messageDlg(question, DialogType::Confirmation,
                          {DialogButton::Yes, DialogButton::No, DialogButton::Cancel});
        if (answer == modal::Cancel)
            return modal::Cancel;
        if (answer == modal::No)
            return modal::No;
        if (answer != modal::Yes)
            return modal::Cancel; // a dialog closed some other way keeps the data
        // A failed write leaves the flag clear, so the question comes again; the next Yes
        // offers another name rather than failing on the same file again. Save As cancelled
        // is the user's Cancel of the whole flow: asking again would never end.
        if (hasChosenFile() && !writeFailed) {
            writeFailed = !write(current_);
        } else if (const auto pending = prepareSaveAs(ui)) {
            // finishSave's result is not checked here: a failed save leaves saved_ false, so the
            // loop asks again.
            finishSave(pending, ui);
        } else {
            return modal::Cancel;
        }
    }
    return modal::Yes;
}

bool Document::save(UserInteraction& ui) {
    return finishSave(prepareSave(ui), ui);
}

bool Document::saveAs(UserInteraction& ui) {
    return finishSave(prepareSaveAs(ui), ui);
}

bool Document::finishSave(const std::optional<PendingSave>& save, UserInteraction& ui) {
    if (!save)
        return false;
    // With a writer_ set, only its success is reported and the error text is empty.
    if (writer_)
        return tookSave(*save, {writer_(save->path), {}});
    return tookSave(*save, writeSave(*save, &ui));
}

std::optional<PendingSave> Document::prepareSave(UserInteraction& ui) {
    // A document without a chosen file is saved through the Save As dialog.
    if (!hasChosenFile())
        return prepareSaveAs(ui);
    // A file made write-protected since it was opened is replaced only when the user says so;
    // No chooses another name.
    if (ChosenFile chosen = checkChosenFile(current_); chosen.writeProtected) {
        const ModalResult answer = askBeforeReplacing(ui, program_.texts(), current_, chosen);
        if (answer == modal::No)
            return prepareSaveAs(ui);
        if (answer != modal::Yes)
            return std::nullopt;
    }
    return pendingSave(current_, false);
}

std::optional<PendingSave> Document::prepareSaveAs(UserInteraction& ui) {
    FileDialogRequest request;
    request.title = program_.texts().text("SaveAs_30");
    request.filterName = typeName_;
    request.extension = extension_;
    request.proposedName = current_;
    const auto name = chooseFileToWrite(ui, program_.texts(), request);
    auto save = name ? pendingSave(*name, true) : std::nullopt;
    // When the dialog is cancelled, or the partly-read check refuses, listeners are still told so
    // they can refresh.
    if (!save)
        changed();
    return save;
}

std::optional<PendingSave> Document::pendingSave(const std::string& path, bool rename) {
    // Only real file writes are checked against a partly read file. The snapshot is taken here, so
    // the write stores the content as of this moment.
    if (!writer_ && !mayReplacePartlyRead(path)) {
        writeError_ = "not replaced: it was not read whole";
        return std::nullopt;
    }
    return PendingSave{path, rename, snapshot(), dataFamily_, &program_.texts()};
}

// The write works only on the snapshot, the dialog pointer and the texts, with no settings. It
// does not touch the Document.
StructureSaveResult writeSave(const PendingSave& save, UserInteraction* ui) {
    return saveStructureFile(save.path, save.snapshot->parts(), save.family,
                             {ui, save.texts, nullptr});
}

bool Document::tookSave(const PendingSave& save, const StructureSaveResult& written) {
    // writeError_ is replaced on every attempt, successful or not.
    writeError_ = written.error;
    // The name becomes the document's only once the file is written there: a name that could
    // not be written must not be the target of the next Save.
    if (!written.ok) {
        if (save.rename)
            changed();
        return false;
    }
    // The file now holds what the document holds.
    std::error_code error;
    // With the error_code overload, equivalent does not throw; a failed check counts as a
    // different file.
    if (partlyRead_ && (save.path == partlyRead_->path ||
                        std::filesystem::equivalent(save.path, partlyRead_->path, error)))
        partlyRead_.reset();
    setSaved(true);
    if (save.rename)
        setCurrentFileName(save.path);
    return true;
}

std::shared_ptr<DocumentParts> Document::emptyParts() const {
    auto parts = std::make_shared<DocumentParts>();
    // The protocol is made empty like the current one, so a read fills parts shaped for this
    // program.
    parts->protocol = protocol_.emptyLike();
    return parts;
}

std::shared_ptr<DocumentParts> Document::snapshot() const {
    auto parts = std::make_shared<DocumentParts>();
    tree_.copyInto(parts->tree);
    parts->results = results_.copy();
    parts->heading = heading_;
    parts->comments = comments_;
    parts->protocol = protocol_.copy();
    return parts;
}

// Everything is swapped rather than assigned, so a second call with the same parts restores the
// previous state. The family code is swapped even when the parts are not whole.
void Document::exchange(ReplacedParts& parts) {
    std::swap(dataFamily_, parts.familyCode);
    if (!parts.whole)
        return;
    const bool wasSaved = saved_;
    tree_.exchange(parts.tree);
    results_.exchange(parts.results);
    std::swap(current_, parts.fileName);
    std::swap(nameOnly_, parts.unsavedName);
    for (ReplacedParts::PageDates& d : parts.dates) {
        // Pages outside 1..pageCount, or pages that are not form pages, are skipped. Their dates
        // stay in the parts unchanged.
        if (d.page < 1 || d.page > protocol_.pageCount())
            continue;
        TFormPage* page = protocol_.formPage(protocol_.entry(d.page));
        if (!page)
            continue;
        std::string test = page->edit(TObjPage::TestDateEdit);
        std::string next = page->edit(TObjPage::NextTestEdit);
        page->setEdit(TObjPage::TestDateEdit, std::move(d.testDate));
        page->setEdit(TObjPage::NextTestEdit, std::move(d.nextTest));
        d.testDate = std::move(test);
        d.nextTest = std::move(next);
    }
    for (ReplacedParts::PageTables& t : parts.tables)
        if (t.page >= 1 && t.page <= protocol_.pageCount())
            if (TMeasurementPage* page = protocol_.measurementPage(protocol_.entry(t.page)))
                page->exchangeTables(t.tables);
    // The saved flag is swapped directly, without setSaved, so no history event is sent.
    // applyConfiguration then re-derives the extension of the name just swapped in.
    saved_ = parts.saved;
    parts.saved = wasSaved;
    applyConfiguration();
}

bool Document::newStructure(UserInteraction& ui) {
    // The user is asked only when there is unsaved data worth keeping. Both Yes and No go on to
    // the new structure; only Cancel stops it.
    if (!saved_ && !nothingToKeep() && askToKeepData(ui) == modal::Cancel)
        return false;
    resetToNewStructure();
    return true;
}

void startNewStructure(InstallationTree& tree, ResultsTable& results,
                       const ProgramContext& program) {
    tree.clear();
    results.clear();
    // The new tree has a single root of the root kind, named with its default name and selected.
    const NodeHandle root = tree.createNode(NoNode);
    tree.initialiseNode(root, Configuration::RootKind,
                        &program.defaultNames().name(Configuration::RootKind));
    tree.setSelected(root);
}

void Document::resetToNewStructure() {
    startNewStructure(tree_, results_, program_);
    setCurrentFileName(default_);
    // A fresh structure counts as saved because there is nothing to keep.
    setSaved(true);
    partsReplaced();
}

void Document::renameNode(NodeHandle node, std::string_view newName) {
    if (!tree_.isValid(node))
        return;
    // Changes of an invalid handle are ignored. The name is sanitised before it is stored
    // anywhere.
    const std::string name = sanitiseNodeName(newName);
    // The protocol's pages and rows follow the place: a page of an earlier version, found by
    // the old name, takes its numbers first, and then every page and row the new name.
    const ProtocolSource source{tree_, results_, heading_, program_.namef()};
    FillOptions follow;
    follow.namesOnly = true;
    follow.texts = &program_.texts();
    const bool hasPages = protocol_.pageCount() > 0;
    // The protocol is filled once before the rename, so pages of an earlier version are still
    // found by the old name and take their numbers. It is filled again afterwards so every page
    // and row takes the new name.
    if (hasPages)
        fillProtocol(protocol_, source, follow);
    const NodeIds ids = nodeIds(node);
    // The level is capped at 2, and field fieldIndex + 1 (1 to 3) of the names cell is rewritten.
    const int fieldIndex = std::min(ids.level, 2); // names cell field 0..2
    for (int r = 1; r < results_.rowCount(); ++r) {
        const RowIds& row = results_.ids(r);
        // A row must share the object; from level 1 it must also share the block, and from level 2
        // the element. Example: renaming a level-1 node rewrites field 2 of every row of that
        // block, element rows included.
        if (row.object != ids.object)
            continue;
        if (ids.level >= 1 && row.block != ids.block)
            continue;
        if (ids.level >= 2 && row.element != ids.element)
            continue;
        results_.setCell(col::Names, r,
                         withNameField(results_.cell(col::Names, r), fieldIndex + 1, name));
    }
    tree_.setText(node, name);
    if (hasPages)
        fillProtocol(protocol_, source, follow);
}

ResultsViewContent Document::resultsView(NodeHandle node) const {
    return buildResultsView(results_, tree_, node, Configuration::NamingMode, program_.namef(),
                            program_.texts(), defaultColumnRoles());
}

// --- reading and writing the structure file -------------------------------------------------

std::optional<StructureReadResult> Document::open() {
    const auto chosen = chooseFileToOpen();
    if (!chosen)
        return std::nullopt;
    return openFile(*chosen);
}

std::optional<std::string> Document::chooseFileToOpen() {
    // Without a user interface nothing is chosen. A Cancel to the keep-data question also stops
    // the open.
    if (!ui_)
        return std::nullopt;
    if (askToKeepData(*ui_) == modal::Cancel)
        return std::nullopt;
    FileDialogRequest request;
    request.title = program_.texts().text("Open_30");
    request.filterName = typeName_;
    request.extension = extension_;
    return ui_->chooseOpenFile(request);
}

namespace {

std::string bulleted(const std::vector<std::string>& lines) {
    std::string out;
    // Example: {"a", "b"} gives "\r- a\r- b", each line starting on a line of its own.
    for (const auto& line : lines)
        out += "\r- " + line;
    return out;
}

// A read that opened something other than a structure file is reported; true for a structure
// file.
bool isStructure(const StructureReadResult& result, const std::string& name, UserInteraction* ui) {
    // A version of 0 means the reader recognised no structure-file header.
    if (result.version != 0)
        return true;
    if (ui)
        ui->messageDlg(name +
                           "\ris not a structure file this program can read (its first "
                           "line is neither \"" +
                           std::string(structfile::HeaderV11) + "\" nor \"" +
                           std::string(structfile::HeaderV10) + "\").\rNothing was opened.",
                       DialogType::Error, {DialogButton::Ok});
    return false;
}

} // namespace

Document::ReadJob Document::readFileJob(std::string path) const {
    // The job reads into its own empty parts and touches no document member. The document changes
    // only when takeRead takes the result.
    return [parts = emptyParts(), texts = &program_.texts(),
            path = std::move(path)](UserInteraction* ui) {
        auto result = readStructureFile(path, parts->parts(), {ui, texts, nullptr});
        return StructureRead{std::move(result), parts, path, true};
    };
}

Document::ReadJob Document::readBytesJob(std::string bytes, std::string name) const {
    return [parts = emptyParts(), texts = &program_.texts(), bytes = std::move(bytes),
            name = std::move(name)](UserInteraction* ui) {
        auto result = readStructure(bytes, parts->parts(), {ui, texts, nullptr}, name);
        // The final false marks the data as not from a file, so takeRead gives it an unsaved name
        // and leaves it unsaved.
        return StructureRead{std::move(result), parts, name, false};
    };
}

StructureReadResult Document::takeRead(StructureRead read) {
    const StructureReadResult& result = read.result;
    // A failed read or a foreign file returns without touching the document.
    if (!result.opened || !isStructure(result, read.name, ui_))
        return result;
    // What the reader replaced: the tree and the results always; the heading, the comments
    // and the protocol of a file of the product's family (the previous pages leave their
    // remembered values first).
    DocumentParts& parts = *read.parts;
    if (result.productFamily()) {
        // The old pages are cleared first, storing their remembered values while that is on, and
        // only then swapped for the pages that were read.
        protocol_.clearProtocol(rememberDefaults_ ? &program_.settings() : nullptr);
        protocol_.exchangePages(*parts.protocol);
        heading_ = parts.heading;
        comments_ = parts.comments;
    }
    tree_.exchange(parts.tree);
    results_.exchange(parts.results);
    // File contents start saved under the file's name. Bytes read from elsewhere start unsaved
    // under a name only.
    if (read.file) {
        setCurrentFileName(read.name);
        setSaved(true);
    } else {
        setUnsavedName(read.name);
        setSaved(false);
    }
    tookRead(result, read.name);
    partsReplaced();
    return result;
}

StructureReadResult Document::openFile(const std::string& path) {
    return takeRead(readFileJob(path)(ui_));
}

StructureReadResult Document::openBytes(std::string_view bytes, const std::string& name) {
    return takeRead(readBytesJob(std::string(bytes), name)(ui_));
}

StructureReadResult Document::readQuietly(const std::string& path) {
    // The read goes straight into the document's own parts, with no dialogs. Name, saved flag and
    // partly-read state stay as they were.
    const auto result = readStructureFile(path, parts(), {nullptr, &program_.texts(), nullptr});
    takeFamilyCode(result);
    if (result.opened)
        partsReplaced();
    return result;
}

void Document::tookRead(const StructureReadResult& result, const std::string& shownName) {
    takeFamilyCode(result);
    // applyConfiguration runs first because it may correct current_'s extension, and partlyRead_
    // records current_ after that correction.
    applyConfiguration();
    partlyRead_.reset();
    if (result.productFamily() && !result.tookWholeFile()) {
        partlyRead_ = PartlyRead{current_, describeUnread(result)};
        if (ui_)
            ui_->messageDlg(shownName + "\rwas not read whole; what is shown lacks this:" +
                                bulleted(partlyRead_->missing),
                            DialogType::Warning, {DialogButton::Ok});
    }
}

std::optional<int64_t> Document::unchangedFileTime(std::string_view bytes) const {
    // A time is given only when the document is saved, has a name, and the file on disk holds
    // exactly these bytes.
    if (!saved_ || current_.empty())
        return std::nullopt;
    const zarn::FileBytes file = readRegularFile(current_);
    if (!file.ok || file.bytes != bytes)
        return std::nullopt;
    return file.modified;
}

Document::FileBytes Document::fileBytes() {
    FileBytes out;
    out.refusal = unreadableTableReason(results_);
    // When a refusal reason is set, no bytes are produced.
    if (!out.refusal.empty())
        return out;
    out.bytes = writeStructure(parts(), dataFamily_, environment(), current_);
    if (ui_) {
        ui_->progressHide();
        ui_->progressCancelVisible(true);
    }
    return out;
}

bool Document::mayReplacePartlyRead(const std::string& path) {
    // Only while the document is still the one read from that file.
    if (!partlyRead_ || current_ != partlyRead_->path)
        return true;
    std::error_code error;
    if (path != partlyRead_->path && !std::filesystem::equivalent(path, partlyRead_->path, error))
        return true;
    // Without a user interface to ask, replacing the partly read file is refused.
    if (!ui_)
        return false;
    const std::string question = path +
                                 "\rwas not read whole, and saving replaces it with what was read. "
                                 "It would lose this:" +
                                 bulleted(partlyRead_->missing) + "\rSave anyway?";
    return ui_->messageDlg(question, DialogType::Warning, {DialogButton::Yes, DialogButton::No}) ==
           modal::Yes;
}

bool Document::writeFile(const std::string& path) {
    return save(path, environment());
}

bool Document::writeTo(const std::string& path) {
    // No dialogs: the caller says what failed, once (writeError()).
    StructureEnvironment quiet = environment();
    // The user interface is removed from the environment, so the structure writer shows no
    // dialogs.
    quiet.ui = nullptr;
    if (!save(path, quiet))
        return false;
    setSaved(true);
    return true;
}

// This does not set the saved flag; write and writeTo do that after it succeeds.
bool Document::save(const std::string& path, const StructureEnvironment& env) {
    if (!mayReplacePartlyRead(path)) {
        writeError_ = "not replaced: it was not read whole";
        return false;
    }
    StructureSaveResult saved = saveStructureFile(path, parts(), dataFamily_, env);
    writeError_ = std::move(saved.error);
    if (!saved.ok)
        return false;
    // The file now holds what the document holds.
    std::error_code error;
    if (partlyRead_ &&
        (path == partlyRead_->path || std::filesystem::equivalent(path, partlyRead_->path, error)))
        partlyRead_.reset();
    return true;
}

void Document::close() {
    // Only the protocol is cleared, storing its remembered values while that is on. The tree and
    // the results stay as they are.
    protocol_.clearProtocol(rememberDefaults_ ? &program_.settings() : nullptr);
    partsReplaced();
}

} // namespace zarn
