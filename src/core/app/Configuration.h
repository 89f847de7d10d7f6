// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed configuration of this product (instrument family 16) and the settings read at
// start-up, as data that the windows apply.
#pragma once

#include "core/base/IniFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

struct Configuration {
    static constexpr int FamilyCode = 16;
    static constexpr uint8_t RootKind = 1; // OBJECT
    // One name level per result row: the tree shows roots and leaves, and node ids are shifted.
    static constexpr int NamingMode = 1;
    static constexpr int InitialTreeWidth = 300;
    static constexpr std::string_view Version = "4.03";
};

// Menu entries and toolbar buttons whose visibility the configuration decides.
enum class MenuEntry {
    FileNew,
    SendStructure,
    SendStructureSeparator,
    SetDefaultNames,
    SetDefaultNamesSeparator,
    CalculateLength,
    CalculateLengthSeparator,
};

enum class ToolButton { New, Open, Save, SendStructure, ReceiveResults, Print, Calibration };

struct MenuVisibility {
    std::vector<MenuEntry> hiddenMenuEntries;
    std::vector<ToolButton> hiddenToolButtons;
    // The visible toolbar buttons, left to right.
    std::vector<ToolButton> toolbar;
};

// Which entries this product hides and where the remaining toolbar buttons go.
MenuVisibility menuVisibility();

// The results-view font of section TabFONTS; keys that are missing or unreadable keep the
// current font's values.
struct ViewFont {
    std::string name = "Courier New";
    int size = 10;
    bool bold = false;
    friend bool operator==(const ViewFont&, const ViewFont&) = default;
};
ViewFont readViewFont(const PrivateProfile& settings, const ViewFont& current);

} // namespace zarn
