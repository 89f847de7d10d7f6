// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/Configuration.h"

#include "core/base/TextRoutines.h"

namespace zarn {

// The same fixed lists are returned on every call. The toolbar order is left to right: Open, Save,
// ReceiveResults, Print.
MenuVisibility menuVisibility() {
    MenuVisibility v;
    v.hiddenMenuEntries = {MenuEntry::FileNew,
                           MenuEntry::SendStructure,
                           MenuEntry::SendStructureSeparator,
                           MenuEntry::SetDefaultNames,
                           MenuEntry::SetDefaultNamesSeparator,
                           MenuEntry::CalculateLength,
                           MenuEntry::CalculateLengthSeparator};
    v.hiddenToolButtons = {ToolButton::New, ToolButton::SendStructure, ToolButton::Calibration};
    v.toolbar = {ToolButton::Open, ToolButton::Save, ToolButton::ReceiveResults, ToolButton::Print};
    return v;
}

ViewFont readViewFont(const PrivateProfile& settings, const ViewFont& current) {
    // Starting from `current` lets each key that fails keep the current value.
    ViewFont font = current;
    font.name = settings.read("TabFONTS", "FontName", current.name);
    // A key that is present but empty would otherwise blank the font name.
    if (font.name.empty())
        font.name = current.name;
    // The size is taken only when strictInt accepts the text and it lies in 1..400; "0" or "500"
    // keep the current size.
    if (auto size = text::strictInt(settings.read("TabFONTS", "FontSize", ""));
        size && *size > 0 && *size <= 400)
        font.size = *size;
    // Bold is true only for exactly "1". Any other text gives false, and so does a missing key,
    // which reads as "0".
    font.bold = settings.read("TabFONTS", "FontBold", "0") == "1";
    return font;
}

} // namespace zarn
