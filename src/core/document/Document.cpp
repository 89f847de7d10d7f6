// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/document/Document.h"

#include "core/app/FileToWrite.h"
#include "core/base/AtomicFile.h"
#include "core/base/TextRoutines.h"
#include "core/inspection/ProtocolFill.h"
#include "core/lang/TextCapacity.h"

#include <filesystem>

namespace zarn {

Document::Document(ProgramContext& program) : program_(program), protocol_(program.texts()) {
    tree_.setChangeHandler([this] { setSaved(false); });
    results_.setChangeHandler([this] { setSaved(false); });
}

StructureParts Document::parts() {
    return {tree_, results_, heading_, comments_, protocol_};
}

StructureEnvironment Document::environment() const {
    return {ui_, &program_.texts(), rememberDefaults_ ? &program_.settings() : nullptr};
}

void Document::loadPrintoutSettings() {
    heading_.load(program_.settings());
    comments_.load(program_.settings());
}

void Document::takeFamilyCode(const StructureReadResult& result) {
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
    nameOnly_ = false;
    changed();
}

void Document::setUnsavedName(std::string name) {
    current_ = std::move(name);
    nameOnly_ = true;
    changed();
}

void Document::renameCurrent(std::string name) {
    current_ = std::move(name);
    changed();
}

void Document::setSaved(bool saved) {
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
    return typeName_ + " (*." + extension_ + ")|*." + extension_;
}

void Document::applyConfiguration() {
    const TLStr& texts = program_.texts();
    const std::string oldDefault = default_;
    extension_ = cutToCapacity(texts.text("ExtensionMini_3"), NameCapacity);
    typeName_ = texts.text("StructFiles_13");
    default_ = cutToCapacity(texts.text("Noname_8") + "." + extension_, NameCapacity);
    if (current_ == oldDefault)
        current_ = default_;
    // Only a dot in the file's own name starts an extension, not one in a directory name. The
    // extension matches whatever its case, as the file system the format comes from has it, so
    // "PLAN.ZRN" stays the file that was opened.
    const size_t slash = current_.rfind('/');
    const size_t dot = current_.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        !text::equalsIgnoreCase(std::string_view(current_).substr(dot + 1), extension_))
        current_ = current_.substr(0, dot + 1) + extension_;
    changed();
}

// --- flows ----------------------------------------------------------------------------------

bool Document::nothingToKeep() const {
    return results_.rowCount() <= 1 && tree_.nodeCount() <= 1 && protocol_.pageCount() == 0;
}

bool Document::write(const std::string& path) {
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
    while (!saved_) {
        std::string question = texts.text("SaveResults_30");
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
        // offers another name rather than failing on the same file again.
        if (hasChosenFile() && !writeFailed)
            writeFailed = !write(current_);
        else
            saveAs(ui);
    }
    return modal::Yes;
}

bool Document::save(UserInteraction& ui) {
    if (!hasChosenFile())
        return saveAs(ui);
    // A file made write-protected since it was opened is replaced only when the user says so;
    // No chooses another name.
    if (ChosenFile chosen = checkChosenFile(current_); chosen.writeProtected) {
        const ModalResult answer = askBeforeReplacing(ui, program_.texts(), current_, chosen);
        if (answer == modal::No)
            return saveAs(ui);
        if (answer != modal::Yes)
            return false;
    }
    return write(current_);
}

bool Document::saveAs(UserInteraction& ui) {
    FileDialogRequest request;
    request.title = program_.texts().text("SaveAs_30");
    request.filterName = typeName_;
    request.extension = extension_;
    request.proposedName = current_;
    const auto name = chooseFileToWrite(ui, program_.texts(), request);
    // The name becomes the document's only once the file is written there: a name that could
    // not be written must not be the target of the next Save.
    if (!name || !write(*name)) {
        changed();
        return false;
    }
    setCurrentFileName(*name);
    return true;
}

bool Document::newStructure(UserInteraction& ui) {
    if (!saved_ && !nothingToKeep() && askToKeepData(ui) == modal::Cancel)
        return false;
    resetToNewStructure();
    return true;
}

void Document::resetToNewStructure() {
    tree_.clear();
    results_.clear();
    const NodeHandle root = tree_.createNode(NoNode);
    tree_.initialiseNode(root, Configuration::RootKind,
                         &program_.defaultNames().name(Configuration::RootKind));
    tree_.setSelected(root);
    setCurrentFileName(default_);
    setSaved(true);
    partsReplaced();
}

void Document::renameNode(NodeHandle node, std::string_view newName) {
    if (!tree_.isValid(node))
        return;
    const std::string name = sanitiseNodeName(newName);
    // The protocol's pages and rows follow the place: a page of an earlier version, found by
    // the old name, takes its numbers first, and then every page and row the new name.
    const ProtocolSource source{tree_, results_, heading_, program_.namef()};
    FillOptions follow;
    follow.namesOnly = true;
    follow.texts = &program_.texts();
    const bool hasPages = protocol_.pageCount() > 0;
    if (hasPages)
        fillProtocol(protocol_, source, follow);
    const NodeIds ids = nodeIds(node);
    const int fieldIndex = std::min(ids.level, 2); // names cell field 0..2
    for (int r = 1; r < results_.rowCount(); ++r) {
        const RowIds& row = results_.ids(r);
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
    if (!ui_)
        return std::nullopt;
    if (askToKeepData(*ui_) == modal::Cancel)
        return std::nullopt;
    FileDialogRequest request;
    request.title = program_.texts().text("Open_30");
    request.filterName = typeName_;
    request.extension = extension_;
    auto chosen = ui_->chooseOpenFile(request);
    if (!chosen)
        return std::nullopt;
    return openFile(*chosen);
}

namespace {

std::string bulleted(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += "\r- " + line;
    return out;
}

// A read that opened something other than a structure file is reported; true for a structure
// file.
bool isStructure(const StructureReadResult& result, const std::string& name, UserInteraction* ui) {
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

StructureReadResult Document::openFile(const std::string& path) {
    const auto result = readStructureFile(path, parts(), environment());
    if (!result.opened || !isStructure(result, path, ui_))
        return result;
    setCurrentFileName(path);
    setSaved(true);
    tookRead(result, path);
    partsReplaced();
    return result;
}

StructureReadResult Document::openBytes(std::string_view bytes, const std::string& name) {
    const auto result = readStructure(bytes, parts(), environment(), name);
    if (!result.opened || !isStructure(result, name, ui_))
        return result;
    setUnsavedName(name);
    setSaved(false);
    tookRead(result, name);
    partsReplaced();
    return result;
}

StructureReadResult Document::readQuietly(const std::string& path) {
    const auto result = readStructureFile(path, parts(), {nullptr, &program_.texts(), nullptr});
    takeFamilyCode(result);
    if (result.opened)
        partsReplaced();
    return result;
}

void Document::tookRead(const StructureReadResult& result, const std::string& shownName) {
    takeFamilyCode(result);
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
    quiet.ui = nullptr;
    if (!save(path, quiet))
        return false;
    setSaved(true);
    return true;
}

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
    protocol_.clearProtocol(rememberDefaults_ ? &program_.settings() : nullptr);
    partsReplaced();
}

} // namespace zarn
