// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/DocumentState.h"

#include "core/app/Configuration.h"
#include "core/app/FileToWrite.h"
#include "core/base/AtomicFile.h"
#include "core/base/TextRoutines.h"
#include "core/lang/TextCapacity.h"

#include <cctype>

namespace zarn {

DocumentState::DocumentState(std::string programDir) {
    setProgramDir(std::move(programDir));
}

void DocumentState::setProgramDir(std::string dir) {
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    programDir_ = std::move(dir);
}

std::string DocumentState::programFile(std::string_view name) const {
    return programDir_ + std::string(name);
}

void DocumentState::changed() {
    if (onChange_)
        onChange_();
}

void DocumentState::setCurrentFileName(std::string name) {
    current_ = std::move(name);
    nameOnly_ = false;
    changed();
}

void DocumentState::setUnsavedName(std::string name) {
    current_ = std::move(name);
    nameOnly_ = true;
    changed();
}

void DocumentState::renameCurrent(std::string name) {
    current_ = std::move(name);
    changed();
}

void DocumentState::setSaved(bool saved) {
    if (saved_ == saved)
        return;
    saved_ = saved;
    changed();
}

std::string DocumentState::caption() const {
    return captionText_ + ": " + current_;
}

std::string DocumentState::saveFilter() const {
    return typeName_ + " (*." + extension_ + ")|*." + extension_;
}

void DocumentState::applyConfiguration(const TLStr& texts) {
    const std::string oldDefault = default_;

    // The help file's name is upper-cased, as the guides in data/help are named; the
    // directory keeps its case, which matters on this system.
    std::string help = texts.text("HelpFileMini_12");
    for (char& c : help)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    helpFile_ = programDir_ + help;

    extension_ = cutToCapacity(texts.text("ExtensionMini_3"), NameCapacity);
    captionText_ = texts.text("MainCaptionMini_20");
    typeName_ = texts.text("StructFiles_13");
    productName_ = texts.text("InstrNameMini_20");
    versionLine_ = texts.text("Version_20") + " " + std::string(Configuration::Version);
    // The About box's second line carries the edition mark "-QZ" after the version, as the
    // instruments' own program shows it; users quote both lines when they ask for help.
    versionLine2_ = versionLine_ + "-QZ";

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

bool DocumentState::write(const std::string& path) {
    if (!writer_ || !writer_(path))
        return false;
    setSaved(true);
    return true;
}

ModalResult DocumentState::askToKeepData(UserInteraction& ui, const TLStr& texts,
                                         bool nothingToKeep) {
    if (nothingToKeep)
        return modal::Yes;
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
            saveAs(ui, texts);
    }
    return modal::Yes;
}

bool DocumentState::save(UserInteraction& ui, const TLStr& texts) {
    if (!hasChosenFile())
        return saveAs(ui, texts);
    // A file made write-protected since it was opened is replaced only when the user says so;
    // No chooses another name.
    if (ChosenFile chosen = checkChosenFile(current_); chosen.writeProtected) {
        const ModalResult answer = askBeforeReplacing(ui, texts, current_, chosen);
        if (answer == modal::No)
            return saveAs(ui, texts);
        if (answer != modal::Yes)
            return false;
    }
    return write(current_);
}

bool DocumentState::saveAs(UserInteraction& ui, const TLStr& texts) {
    FileDialogRequest request;
    request.title = texts.text("SaveAs_30");
    request.filterName = typeName_;
    request.extension = extension_;
    request.proposedName = current_;
    for (;;) {
        auto chosen = ui.chooseSaveFile(request);
        if (!chosen)
            return false;
        std::string name = *chosen;
        const size_t slash = name.rfind('/');
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            name += "." + extension_;
        ChosenFile chosenFile = checkChosenFile(name);
        // A write-protected file is asked about first; the other refusals follow its Yes.
        const bool askFirst = chosenFile.writeProtected;
        ModalResult answer =
            askFirst ? askBeforeReplacing(ui, texts, name, chosenFile) : modal::Yes;
        if (answer == modal::Yes && !chosenFile.refusal.empty()) {
            ui.messageDlg(name + "\r" + chosenFile.refusal, DialogType::Error, {DialogButton::Ok});
            request.proposedName = name;
            continue;
        }
        if (answer == modal::Yes && !askFirst)
            answer = askBeforeReplacing(ui, texts, name, chosenFile);
        if (answer == modal::No) {
            changed();
            request.proposedName = name;
            continue;
        }
        if (answer != modal::Yes) {
            changed();
            return false;
        }
        // The name becomes the document's only once the file is written there: a name that
        // could not be written must not be the target of the next Save.
        if (!write(name)) {
            changed();
            return false;
        }
        setCurrentFileName(name);
        return true;
    }
}

} // namespace zarn
