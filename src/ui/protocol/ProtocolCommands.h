// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol window's undo steps, on the document's one history: a field set (typing into one
// field is one step until the user leaves it), and a change of the pages themselves (added,
// removed, moved, filled), put back whole. The steps work on the document, not on the window:
// after each, the window shows what shown() names.
#pragma once

#include "core/inspection/Protocol.h"
#include "ui/DocumentUndo.h"
#include "ui/protocol/ProtocolField.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarn {

// Every page of a protocol, copied; and put back whole.
using ProtocolPages = std::vector<TProtocol::DetachedPage>;
ProtocolPages copyPages(const TProtocol& protocol);
void putPages(TProtocol& protocol, const ProtocolPages& pages);

class ProtocolCommand : public DocumentCommand {
public:
    // What shows the step once it is made, undone or redone: the field, or without one the
    // directory anew with entry `page` shown.
    struct Shown {
        std::optional<ProtocolField> field;
        int page = 0;
    };
    const Shown& shown() const { return shown_; }

protected:
    ProtocolCommand() : DocumentCommand(Part::Protocol) {}
    Shown shown_;
};

// The field set to `after`; a picture with the `picture` decoded from it. Steps of one field
// with the same `run` merge.
std::unique_ptr<DocumentCommand>
fieldCommand(Document& document, const ProtocolField& f, std::string after, int run,
             std::shared_ptr<const DecodedPicture> picture = nullptr);
// `change` changes the pages and gives the entry to show afterwards; it runs once, when the
// step is pushed. `shownBefore` is the entry shown now.
std::unique_ptr<DocumentCommand> pagesCommand(Document& document, std::function<int()> change,
                                              int shownBefore);
// The pages become `after` (a fill made on a copy), from `before` (the pages now).
std::unique_ptr<DocumentCommand> pagesCommand(Document& document, ProtocolPages before,
                                              ProtocolPages after, int shownBefore, int shownAfter);

} // namespace zarn
