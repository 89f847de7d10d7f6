// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/FileToWrite.h"

#include "core/lang/LStr.h"

#include <filesystem>
#include <system_error>

namespace zarn {

std::string withDefaultExtension(std::string name, const std::string& extension) {
    const size_t slash = name.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (name.find('.', start) == std::string::npos && !extension.empty())
        name += "." + extension;
    return name;
}

std::optional<std::string> chooseFileToWrite(UserInteraction& ui, const TLStr& texts,
                                             FileDialogRequest request) {
    for (;;) {
        const auto chosen = ui.chooseSaveFile(request);
        if (!chosen)
            return std::nullopt;
        const std::string name = withDefaultExtension(*chosen, request.extension);
        request.proposedName = name;
        // A link counts as there even when it names nothing: it is what would be replaced.
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(name, ec);
        if (!ec && std::filesystem::exists(status)) {
            const int answer = ui.messageDlg(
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
