// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalInteraction.h"

#include "core/base/TextRoutines.h"
#include "core/lang/TextEncoding.h"

namespace zarnctl {

namespace {
// Messages separate their lines with CR; a terminal wants LF. What a message quotes (a
// device's name, a file's) may hold control bytes that would move the cursor: escaped.
std::string terminalText(std::string_view message) {
    return zarn::escapeControls(zarn::text::replaceChar(message, zarn::text::CR, '\n'), "\n");
}
} // namespace

zarn::ModalResult TerminalInteraction::messageDlg(std::string_view message, zarn::DialogType type,
                                                  zarn::ButtonSet buttons, int /*helpContext*/) {
    ++messages_;
    const char* prefix = type == zarn::DialogType::Error     ? "error: "
                         : type == zarn::DialogType::Warning ? "warning: "
                                                             : "";
    err_ << "zarnctl: " << prefix << terminalText(message) << '\n';
    if (auto def = zarn::defaultButtonOf(buttons))
        return zarn::modalResultOf(*def);
    return buttons.has(zarn::DialogButton::Cancel) ? zarn::modal::Cancel : zarn::modal::None;
}

void TerminalInteraction::showFatalError(std::string_view message) {
    ++messages_;
    err_ << "zarnctl: error: " << terminalText(message) << '\n';
}

} // namespace zarnctl
