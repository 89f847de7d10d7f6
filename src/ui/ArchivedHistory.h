// SPDX-License-Identifier: GPL-3.0-or-later
// The history of the document's test site in the archive zarn uses (the Archive window's),
// for the printed inspection report: the archived inspections of the site and the document's
// own values as the latest (unless the archive holds the document already), with the trend
// warnings and the texts of the language in use.
#pragma once

#include "print/HistoryPage.h"

#include <functional>
#include <optional>
#include <string>

namespace zarn {

class Document;
class ProgramSession;
class UserInteraction;

// Nothing after saying, through `ui`, why the history cannot be read (no archive yet, one
// locked by another program or out of reach, a document that cannot be written whole).
std::optional<HistoryPrint> archivedHistory(ProgramSession& session, UserInteraction& ui);

// The same in two halves, for a job: called on the window thread, it takes the document's
// values and returns the reading of the archive, which may run on a worker (it throws
// archive::ArchiveError when the archive cannot be read; the program's texts must outlive it).
// Null, with `refusal` set, when the document cannot be written whole.
std::function<HistoryPrint()> archivedHistoryReader(Document& doc, std::string& refusal);

} // namespace zarn
