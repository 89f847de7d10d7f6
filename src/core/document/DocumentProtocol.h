// SPDX-License-Identifier: GPL-3.0-or-later
// The document's protocol operations, which the desktop's protocol window and zarnctl both
// call: Fill from Results and the checks, with the settings of ZARN.INI.
#pragma once

#include "core/document/Document.h"
#include "core/inspection/ProtocolCheck.h"
#include "core/inspection/ProtocolFill.h"

#include <string>
#include <vector>

namespace zarn {

// What the document's protocol is filled and checked from: its tree, results and heading.
ProtocolSource protocolSource(const Document& document);

// Fill from Results (core/inspection/ProtocolFill.h). New pages take the remembered defaults
// of ZARN.INI unless `options` names others; the mark of a gone place and the decimal
// separator come from the document's language. A fill that changed the protocol clears the
// saved flag; one that changed nothing leaves it.
FillReport fillProtocol(Document& document, FillOptions options);

// The checks of the document's protocol with the limits of ZARN.INI (section PROTOCOLCHECK),
// in the words of the document's language.
std::vector<Finding> checkProtocol(const Document& document);

// The date of the results in a file: the day it was last written, in local time (YYYY-MM-DD);
// empty when the file cannot be looked at.
std::string resultsDate(const std::string& path);
// Today in local time (YYYY-MM-DD): the date of results just received.
std::string todayDate();

} // namespace zarn
