// SPDX-License-Identifier: GPL-3.0-or-later
// Asking the user for the name of a file to write: the save dialog, the extension a bare name
// lacks, and the question before an existing file is replaced.
#pragma once

#include "core/base/UserInteraction.h"

#include <optional>
#include <string>
#include <vector>

namespace zarn {

class TLStr;

// `name` with "." + `extension` added when its own name (after the last '/') has no dot.
std::string withDefaultExtension(std::string name, const std::string& extension);

// Shows the save dialog of `request` until the user picks a name or cancels. A name without
// extension gets request.extension. A name nothing can be saved to (checkChosenFile: a folder,
// a device, one of `inputs`) is refused with a message and the dialog shows again. When a file
// of that name exists, asks whether to replace it: Yes takes the name, No shows the dialog
// again with it, Cancel gives nothing.
std::optional<std::string> chooseFileToWrite(UserInteraction& ui, const TLStr& texts,
                                             FileDialogRequest request,
                                             const std::vector<std::string>& inputs = {});

} // namespace zarn
