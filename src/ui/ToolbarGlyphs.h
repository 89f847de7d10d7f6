// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the toolbar buttons of the main window and the print preview, drawn by the
// program.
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
    PrinterSetup,
    Margins,
};

QIcon toolbarGlyph(ToolbarGlyph glyph);

} // namespace zarn
