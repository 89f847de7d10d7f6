// SPDX-License-Identifier: GPL-3.0-or-later
// The history of the document's test site in the archive zarn uses (the Archive window's),
// for the printed inspection report: the archived inspections of the site and the document's
// own values as the latest (unless the archive holds the document already), with the trend
// warnings and the texts of the language in use.
#pragma once

#include "print/HistoryPage.h"

#include <optional>

namespace zarn {

class ProgramSession;
class UserInteraction;

// Nothing after saying, through `ui`, why the history cannot be read (no archive yet, one
// locked by another program or out of reach, a document that cannot be written whole).
std::optional<HistoryPrint> archivedHistory(ProgramSession& session, UserInteraction& ui);

} // namespace zarn
