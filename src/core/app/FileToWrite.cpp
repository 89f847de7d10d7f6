// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/FileToWrite.h"

#include "core/base/AtomicFile.h"
#include "core/lang/LStr.h"
#include "core/lang/LanguageKeys.h"

#include <filesystem>
#include <system_error>

namespace zarn {

// Looks for a dot only after the last '/'. "dir.v2/plan" with "zrn" becomes "dir.v2/plan.zrn",
// while "plan.txt" and ".hidden" stay as they are. An empty extension never adds a lone dot.
std::string withDefaultExtension(std::string name, const std::string& extension) {
    const size_t slash = name.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (name.find('.', start) == std::string::npos && !extension.empty())
        name += "." + extension;
    return name;
}

ModalResult askBeforeReplacing(UserInteraction& ui, const TLStr& texts, const std::string& name,
                               ChosenFile& chosen, const std::vector<std::string>& inputs) {
    // A name that does not exist needs no question and counts as Yes.
    if (!chosen.exists)
        return modal::Yes;
    const std::string why = chosen.writeProtected ? ownKeyText(texts, "WriteProtected_40")
                                                  : texts.text("AlreadyExists_40");
    // The three message parts are joined with "\r" line breaks.
    const ModalResult answer =
        ui.messageDlg(name + "\r" + why + "\r" + texts.text("ReplaceIt_40"), DialogType::Warning,
                      {DialogButton::Yes, DialogButton::No, DialogButton::Cancel});
    // Only a Yes on a write-protected file unlocks it and checks `chosen` again with the same
    // inputs. The caller then sees the new refusal and writeProtected state before it decides.
    if (answer == modal::Yes && chosen.writeProtected) {
        allowReplacingWriteProtected(name);
        chosen = checkChosenFile(name, inputs);
    }
    return answer;
}

std::optional<std::string> chooseFileToWrite(UserInteraction& ui, const TLStr& texts,
                                             FileDialogRequest request,
                                             const std::vector<std::string>& inputs) {
    for (;;) {
        const auto chosen = ui.chooseSaveFile(request);
        if (!chosen)
            return std::nullopt;
        // A device, pipe or socket chosen is that name, refused below: never another file
        // beside it with the extension added (/dev/full is not /dev/full.png).
        std::error_code error;
        // The error_code overload does not throw; any error counts as not special, so such a name
        // still gets the extension.
        const auto type = std::filesystem::status(*chosen, error).type();
        // Special means the path exists and is neither a regular file nor a directory. Missing
        // names and folders still get the default extension.
        const bool special = !error && type != std::filesystem::file_type::not_found &&
                             type != std::filesystem::file_type::regular &&
                             type != std::filesystem::file_type::directory;
        const std::string name =
            special ? *chosen : withDefaultExtension(*chosen, request.extension);
        // The dialog shown again after a refusal or a No starts from this name.
        request.proposedName = name;
        // A folder, a device, an input itself: nothing to write into.
        ChosenFile chosenFile = checkChosenFile(name, inputs);
        // A write-protected file is asked about first; the other refusals follow its Yes.
        const bool askFirst = chosenFile.writeProtected;
        ModalResult answer =
            askFirst ? askBeforeReplacing(ui, texts, name, chosenFile, inputs) : modal::Yes;
        if (answer == modal::Yes && !chosenFile.refusal.empty()) {
            ui.messageDlg(name + "\r" + texts.text("Error_30") + ": " + chosenFile.refusal,
                          DialogType::Error, {DialogButton::Ok});
            continue;
        }
        // Once no refusal is left, the replace question follows; for a file that does not exist it
        // answers Yes without asking.
        if (answer == modal::Yes && !askFirst)
            answer = askBeforeReplacing(ui, texts, name, chosenFile, inputs);
        if (answer == modal::No)
            continue;
        // Cancel, or a dialog closed some other way, gives nothing.
        if (answer != modal::Yes)
            return std::nullopt;
        return name;
    }
}

} // namespace zarn
