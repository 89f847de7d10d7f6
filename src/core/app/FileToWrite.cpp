// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/FileToWrite.h"

#include "core/base/AtomicFile.h"
#include "core/lang/LStr.h"

namespace zarn {

std::string withDefaultExtension(std::string name, const std::string& extension) {
    const size_t slash = name.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (name.find('.', start) == std::string::npos && !extension.empty())
        name += "." + extension;
    return name;
}

std::optional<std::string> chooseFileToWrite(UserInteraction& ui, const TLStr& texts,
                                             FileDialogRequest request,
                                             const std::vector<std::string>& inputs) {
    for (;;) {
        const auto chosen = ui.chooseSaveFile(request);
        if (!chosen)
            return std::nullopt;
        const std::string name = withDefaultExtension(*chosen, request.extension);
        request.proposedName = name;
        // A folder, a device, an input itself: nothing to write into.
        const ChosenFile chosenFile = checkChosenFile(name, inputs);
        if (!chosenFile.refusal.empty()) {
            ui.messageDlg(name + "\r" + texts.text("Error_30") + ": " + chosenFile.refusal,
                          DialogType::Error, {DialogButton::Ok});
            continue;
        }
        if (chosenFile.exists) {
            const ModalResult answer = ui.messageDlg(
                name + "\r" + texts.text("AlreadyExists_40") + "\r" + texts.text("ReplaceIt_40"),
                DialogType::Warning, {DialogButton::Yes, DialogButton::No, DialogButton::Cancel});
            if (answer == modal::No)
                continue;
            if (answer != modal::Yes)
                return std::nullopt;
        }
        return name;
    }
}

} // namespace zarn
