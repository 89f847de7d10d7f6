// SPDX-License-Identifier: GPL-3.0-or-later
// Fill from Results as a job of the runner: it takes copies of the protocol's pages, the tree,
// the results and the heading, fills the copy on the worker and gives back the filled pages
// with what the fill did. The live document is never touched off the window thread; the window
// then makes the pages the document's as one undo step.
#pragma once

#include "core/base/UserInteraction.h"
#include "core/inspection/ProtocolFill.h"
#include "ui/protocol/ProtocolCommands.h"

#include <functional>
#include <string>

namespace zarn {

class Document;

struct FillOutcome {
    ProtocolPages pages; // every page after the fill
    FillReport report;
};

// The job, with everything it reads copied now (on the window thread). `testDate` is the date
// of a new object page.
std::function<FillOutcome(UserInteraction&)> fillJob(const Document& document,
                                                     std::string testDate);

} // namespace zarn
