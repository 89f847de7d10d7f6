// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of the main window and its dialogs: a place renamed in the tree, the printout
// heading and the comments accepted with OK. (The protocol window's are in protocol/.)
#pragma once

#include "core/app/InstallationTree.h"
#include "core/inspection/PrintoutComments.h"
#include "core/inspection/PrintoutHeading.h"
#include "ui/DocumentUndo.h"

#include <memory>
#include <string>

namespace zarn {

// The place gets `name`, and its result rows and protocol pages with it (Document::renameNode);
// undone, they get the name it had.
std::unique_ptr<DocumentCommand> renameCommand(Document& document, NodeHandle node,
                                               std::string name);
// The heading becomes `after`. Either way the one shown is also remembered in ZARN.INI, as OK
// remembers it.
std::unique_ptr<DocumentCommand> headingCommand(Document& document, PrintoutHeading after);
// The comments become `after`, remembered in ZARN.INI in the same way.
std::unique_ptr<DocumentCommand> commentsCommand(Document& document, PrintoutComments after);

} // namespace zarn
