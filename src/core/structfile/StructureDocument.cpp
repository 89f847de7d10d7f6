// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/structfile/StructureDocument.h"

#include <filesystem>

namespace zarn {

// The protocol is built on the workspace's texts at construction. workspace_ is a reference, so
// the workspace must outlive this document.
StructureDocument::StructureDocument(Workspace& workspace)
    : workspace_(workspace), protocol_(workspace.texts()) {}

StructureParts StructureDocument::parts() {
    // Bundles the workspace's tree and results with this document's heading, comments and
    // protocol. Every read and write fills or takes these parts, and the bundle is built fresh on
    // each call.
    return {workspace_.tree(), workspace_.results(), heading_, comments_, protocol_};
}

StructureEnvironment StructureDocument::environment() const {
    // Settings are passed on only while protocol defaults are remembered; otherwise reads and
    // writes get a null settings pointer. ui_ may be null, which leaves the file routines without
    // dialogs.
    return {ui_, &workspace_.texts(), rememberDefaults_ ? &workspace_.settings() : nullptr};
}

// Both take their values from the workspace settings, so they must be loaded before a printout
// uses the heading or comments.
void StructureDocument::loadPrintoutSettings() {
    heading_.load(workspace_.settings());
    comments_.load(workspace_.settings());
}

std::optional<StructureReadResult> StructureDocument::open() {
    // Without an interaction there is no one to ask or to choose a file, so no result is returned.
    if (!ui_)
        return std::nullopt;
    // Cancel on keeping the current data stops before the file dialog; any other answer goes on to
    // the file choice.
    if (workspace_.askToKeepData(*ui_) == modal::Cancel)
        return std::nullopt;
    auto& doc = workspace_.document();
    FileDialogRequest request;
    request.title = workspace_.texts().text("Open_30");
    request.filterName = doc.structFilesTypeName();
    request.extension = doc.extension();
    // No path, as when the dialog is closed, ends with no result, as the Cancel above does.
    auto chosen = ui_->chooseOpenFile(request);
    if (!chosen)
        return std::nullopt;
    return openFile(*chosen);
}

namespace {

// Each line is preceded by a carriage return and a dash, so {"a","b"} gives "\r- a\r- b", which
// follows straight on from the message text.
std::string bulleted(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += "\r- " + line;
    return out;
}

// A read that opened something other than a structure file is reported; true for a structure
// file.
bool isStructure(const StructureReadResult& result, const std::string& name, UserInteraction* ui) {
    // Version 0 marks a read whose first line was neither header; any other version counts as a
    // structure file.
    if (result.version != 0)
        return true;
    // Without ui the refusal is silent; the caller still gets false.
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

StructureReadResult StructureDocument::openFile(const std::string& path) {
    auto& doc = workspace_.document();
    // Reads straight into the live parts. A failed or non-structure read returns below before the
    // file name, the saved flag and the family code are touched.
    const auto result = readStructureFile(path, parts(), environment());
    // isStructure, and its error dialog, is reached only for a read that opened.
    if (!result.opened || !isStructure(result, path, ui_))
        return result;
    // The name is set before tookRead, because tookRead records the current file name as the
    // partly-read path.
    doc.setCurrentFileName(path);
    doc.setSaved(true);
    tookRead(result, path);
    return result;
}

StructureReadResult StructureDocument::openBytes(std::string_view bytes, const std::string& name) {
    auto& doc = workspace_.document();
    // Same flow as openFile, with `name` used for the messages and the document's name.
    const auto result = readStructure(bytes, parts(), environment(), name);
    if (!result.opened || !isStructure(result, name, ui_))
        return result;
    // No file backs these bytes, so the unsaved flag makes closing and Save ask.
    doc.setUnsavedName(name);
    doc.setSaved(false);
    tookRead(result, name);
    return result;
}

void StructureDocument::tookRead(const StructureReadResult& result, const std::string& shownName) {
    auto& doc = workspace_.document();
    // Order: the family code, then the configuration is applied again, then the partly-read
    // record.
    takeFamilyCode(result);
    workspace_.applyConfiguration();
    // Drops any record left by an earlier file, so a whole read leaves nothing to warn about on
    // save.
    partlyRead_.reset();
    // A read is recorded only when it names a product family and did not take the whole file. The
    // path kept is the current file name, which mayReplacePartlyRead and save compare against.
    if (result.productFamily() && !result.tookWholeFile()) {
        partlyRead_ = PartlyRead{doc.currentFileName(), describeUnread(result)};
        if (ui_)
            ui_->messageDlg(shownName + "\rwas not read whole; what is shown lacks this:" +
                                bulleted(partlyRead_->missing),
                            DialogType::Warning, {DialogButton::Ok});
    }
}

StructureDocument::FileBytes StructureDocument::fileBytes() {
    FileBytes out;
    // A non-empty reason stops here: bytes stay empty and the caller gets only the refusal.
    out.refusal = unreadableTableReason(workspace_.results());
    if (!out.refusal.empty())
        return out;
    out.bytes = writeStructure(parts(), familyCode(), environment(),
                               workspace_.document().currentFileName());
    if (ui_) {
        // After writing, the progress display is hidden and its cancel control is set visible.
        ui_->progressHide();
        ui_->progressCancelVisible(true);
    }
    return out;
}

void StructureDocument::takeFamilyCode(const StructureReadResult& result) {
    // A read that did not open, or that had version 0, keeps the family code already in memory.
    if (result.opened && result.version != 0)
        setFamilyCode(result.family);
}

bool StructureDocument::mayReplacePartlyRead(const std::string& path) {
    // Only while the document is still the one read from that file.
    if (!partlyRead_ || workspace_.document().currentFileName() != partlyRead_->path)
        return true;
    // With an error_code, equivalent reports false instead of throwing. A path that does not exist
    // yet counts as a different file, so saving to it goes ahead.
    std::error_code error;
    // Equal strings skip the file-system check. Otherwise two different spellings of one file are
    // caught by equivalent.
    if (path != partlyRead_->path && !std::filesystem::equivalent(path, partlyRead_->path, error))
        return true;
    // Without ui the answer is no, so a quiet writeTo never replaces the partly read file.
    if (!ui_)
        return false;
    const std::string question = path +
                                 "\rwas not read whole, and saving replaces it with what was read. "
                                 "It would lose this:" +
                                 bulleted(partlyRead_->missing) + "\rSave anyway?";
    // Only an explicit Yes allows the save; any other answer keeps the file.
    return ui_->messageDlg(question, DialogType::Warning, {DialogButton::Yes, DialogButton::No}) ==
           modal::Yes;
}

bool StructureDocument::writeFile(const std::string& path) {
    // Uses the full environment, so save may ask questions and report failures in dialogs.
    return save(path, environment());
}

bool StructureDocument::writeTo(const std::string& path) {
    // No dialogs: the caller says what failed, once (writeError()).
    StructureEnvironment quiet = environment();
    // Cleared on a copy, so the texts and settings stay as environment() gives them.
    quiet.ui = nullptr;
    if (!save(path, quiet))
        return false;
    // The saved flag is set only here; for writeFile its caller sets it.
    workspace_.document().setSaved(true);
    return true;
}

bool StructureDocument::save(const std::string& path, const StructureEnvironment& env) {
    if (!mayReplacePartlyRead(path)) {
        // Kept as the reason writeError() returns; nothing is written.
        writeError_ = "not replaced: it was not read whole";
        return false;
    }
    StructureSaveResult saved = saveStructureFile(path, parts(), familyCode(), env);
    // Replaced on every attempt that reaches the writer, so it describes the latest one.
    writeError_ = std::move(saved.error);
    if (!saved.ok)
        return false;
    // The file now holds what the document holds.
    std::error_code error;
    // Once the partly read file is saved over, it holds the whole document, so the record goes and
    // later saves no longer ask.
    if (partlyRead_ &&
        (path == partlyRead_->path || std::filesystem::equivalent(path, partlyRead_->path, error)))
        partlyRead_.reset();
    return true;
}

void StructureDocument::close() {
    // A null pointer when defaults are not remembered, so the teardown then has no settings to
    // leave values in.
    protocol_.clearProtocol(rememberDefaults_ ? &workspace_.settings() : nullptr);
}

} // namespace zarn
