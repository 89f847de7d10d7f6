// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/UserInteraction.h"

namespace zarn {

ModalResult modalResultOf(DialogButton button) {
    switch (button) {
    case DialogButton::Yes:
        return modal::Yes;
    case DialogButton::No:
        return modal::No;
    case DialogButton::Ok:
        return modal::Ok;
    case DialogButton::Cancel:
        return modal::Cancel;
    case DialogButton::Abort:
        return modal::Abort;
    case DialogButton::Retry:
        return modal::Retry;
    case DialogButton::Ignore:
        return modal::Ignore;
    case DialogButton::All:
        return modal::All;
    case DialogButton::NoToAll:
        return modal::NoToAll;
    case DialogButton::YesToAll:
        return modal::YesToAll;
    case DialogButton::Help:
        return modal::None;
    case DialogButton::Close:
        return modal::Close;
    case DialogButton::Custom:
        return modal::Custom;
    }
    // Reached only for a value outside the listed buttons, such as an int cast to DialogButton.
    return modal::None;
}

bool UserInteraction::askRetryTransfer(std::string_view question) {
    constexpr int helpContext = 2000;
    // Any result but Yes means try again, so closing the dialog some other way also retries.
    return messageDlg(question, DialogType::Error,
                      {DialogButton::Yes, DialogButton::No, DialogButton::Help},
                      helpContext) != modal::Yes;
}

std::optional<DialogButton> defaultButtonOf(ButtonSet buttons) {
    // defaultTo also adds the chosen button, so it is always in the set. {Yes, No} with
    // defaultTo(No) gives No; {Yes, No, Cancel} without it gives Yes.
    if (buttons.chosenDefault())
        return buttons.chosenDefault();
    for (auto b : {DialogButton::Ok, DialogButton::Yes, DialogButton::Retry}) {
        if (buttons.has(b))
            return b;
    }
    return std::nullopt;
}

std::optional<DialogButton> escapeButtonOf(ButtonSet buttons) {
    // {Yes, No} gives No and {Ok} gives Ok; {Yes, Help} has no Escape button.
    for (auto b : {DialogButton::Cancel, DialogButton::No, DialogButton::Ok}) {
        if (buttons.has(b))
            return b;
    }
    return std::nullopt;
}

} // namespace zarn
