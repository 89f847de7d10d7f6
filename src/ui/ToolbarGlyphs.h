// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the main window's toolbar buttons, drawn by the program.
#pragma once

#include <QIcon>

namespace zarn {

enum class ToolbarGlyph {
    New,
    Open,
    Save,
    SendStructure,
    ReceiveResults,
    Print,
    Calibration,
    Protocol,
};

QIcon toolbarGlyph(ToolbarGlyph glyph);

} // namespace zarn
