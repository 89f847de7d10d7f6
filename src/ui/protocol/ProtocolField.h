// SPDX-License-Identifier: GPL-3.0-or-later
// A field of a protocol page as the window and its undo steps address it (an edit, a check
// box, a table cell, the page's names, a floor plan's picture), and its value as text.
#pragma once

#include "core/inspection/Protocol.h"

#include <memory>
#include <string>

namespace zarn {

struct ProtocolField {
    enum class Kind { Edit, Check, Cell, ObjectName, BlockName, Picture };
    Kind kind = Kind::Edit;
    int page = 0;   // directory entry, from 1
    int number = 0; // edit or check box
    int table = 0;
    int row = 0; // as the file stores it: data rows from 2
    int column = 0;
    friend bool operator==(const ProtocolField&, const ProtocolField&) = default;
};

// The field's value as text ("1" / "0" for a check box, the file name for a picture); empty
// for a field the page does not have.
std::string fieldValue(const TProtocol& protocol, const ProtocolField& f);
// A floor plan's decoded picture; null when it has none.
std::shared_ptr<const DecodedPicture> fieldPicture(const TProtocol& protocol,
                                                   const ProtocolField& f);
// Sets the field. A picture takes the file name `text` and `picture`, decoded once by whoever
// chose the file (a name alone is never decoded here).
void setFieldValue(TProtocol& protocol, const ProtocolField& f, const std::string& text,
                   std::shared_ptr<const DecodedPicture> picture = nullptr);

} // namespace zarn
