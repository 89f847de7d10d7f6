// SPDX-License-Identifier: GPL-3.0-or-later
// Asking the user for the name of a file to write: the save dialog, the extension a bare name
// lacks, and the question before an existing file is replaced.
#pragma once

#include "core/base/AtomicFile.h"
#include "core/base/UserInteraction.h"

#include <optional>
#include <string>
#include <vector>

namespace zarn {

class TLStr;

// `name` with "." + `extension` added when its own name (after the last '/') has no dot.
std::string withDefaultExtension(std::string name, const std::string& extension);

// The questions before a chosen file is replaced: for a file the user may not write, "NAME is
// write-protected. Do you want to replace it?" (a Yes lets the write path replace it,
// allowReplacingWriteProtected, and `chosen` is checked again), else for any existing file
// "NAME already exists. Do you want to replace it?". Yes, No or Cancel; Yes when `chosen` is
// no existing file.
ModalResult askBeforeReplacing(UserInteraction& ui, const TLStr& texts, const std::string& name,
                               ChosenFile& chosen, const std::vector<std::string>& inputs = {});

// Shows the save dialog of `request` until the user picks a name or cancels. A name without
// extension gets request.extension, unless it names a device, pipe or socket. A name nothing can be
// saved to (checkChosenFile: a folder, a device, one of `inputs`) is refused with a message and the
// dialog shows again. When a file of that name exists, asks whether to replace it
// (askBeforeReplacing): Yes takes the name, No shows the dialog again with it, Cancel gives
// nothing.
std::optional<std::string> chooseFileToWrite(UserInteraction& ui, const TLStr& texts,
                                             FileDialogRequest request,
                                             const std::vector<std::string>& inputs = {});

} // namespace zarn
