// SPDX-License-Identifier: GPL-3.0-or-later
// The paper form of each form page, item by item in reading order: which label caption stands
// by which edit or check box. The printed protocol draws it, and a window can follow the same
// order, so that the form reads alike on paper and on screen.
//
// Label numbers are those of the page's captions (ProtLanguage): on block pages check box n
// has label 9 + n; on lightning-rod pages boxes 1 … 9 have labels 34 … 42 and boxes 19 … 24
// labels 43 … 48, while boxes 10 … 18 stand before an edit with a label of their own.
#pragma once

#include "core/inspection/ProtocolPages.h"

#include <cstdint>
#include <span>

namespace zarn {

enum class FormItemKind : uint8_t {
    Title,     // the page's title (label)
    Heading,   // a section heading (label)
    Text,      // a label on its own
    Edit,      // label, edit `field`, and `after` (a unit or the rest of the sentence)
    Check,     // check box `field` with its caption (label)
    CheckEdit, // check box `field`, label and edit `edit` on one line
    Stamp,     // room for the stamp, under its label
    Signature, // a line to sign on, after its label
    Picture,   // the floor plan's picture
};

struct FormItem {
    FormItemKind kind;
    int label = 0; // the caption; 0 for none
    int field = 0; // edit or check box number
    int edit = 0;  // CheckEdit: the edit after the box
    int after = 0; // a label after the edit; 0 for none
};

// The items of a form page's kind in reading order; empty for measurement pages.
std::span<const FormItem> formItems(PageKind kind);

} // namespace zarn
