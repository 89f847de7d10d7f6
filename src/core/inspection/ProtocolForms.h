// SPDX-License-Identifier: GPL-3.0-or-later
// How a form page reads, top to bottom: each line a heading, an edit or a check box with the
// label numbers of the captions around it (ProtocolTemplateTexts). The protocol window shows
// a page by it and the printed page follows it, so both put every field beside its caption
// in the same order.
#pragma once

#include "core/inspection/ProtocolPages.h"

#include <span>

namespace zarn {

struct FormLine {
    enum class Kind : uint8_t {
        Title,     // label alone, the page's title
        Heading,   // label alone, above a group of lines
        Edit,      // label, edit, after
        Check,     // check box with its caption (label), then an edit when `edit` is set
        Signature, // label with room to sign or stamp below it
    };
    Kind kind = Kind::Heading;
    int label = 0; // the caption before the field (a check box's own caption); 0 none
    int edit = 0;  // 0 none
    int check = 0; // 0 none
    int after = 0; // the caption after the field (a unit, the rest of a sentence); 0 none
};

// The lines of a form page kind; empty for the measurement pages. Every edit and check box of
// the kind is on exactly one line.
std::span<const FormLine> formLayout(PageKind kind);

} // namespace zarn
