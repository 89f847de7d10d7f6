// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/CommandErrors.h"

#include "core/base/TextRoutines.h"

namespace zarn {

// Only an EVaCommError with a non-empty hint gets a second line; other exceptions give what()
// alone.
std::string reasonOf(const std::exception& e) {
    std::string reason = e.what();
    if (const auto* comm = dynamic_cast<const EVaCommError*>(&e); comm && !comm->hint().empty())
        reason += text::CR + comm->hint();
    return reason;
}

void ErrorReporter::show(std::string_view number, const std::exception& e) {
    std::string message = std::string(number) + text::CR + reasonOf(e);
    // The lost-device line is added only after explainLostLine was called and the port reports its
    // device lost.
    if (port_ && port_->deviceLost() && !lostText_.empty())
        message += text::CR + lostText_;
    // Only the first message is stored; later messages are still shown.
    if (first_.empty())
        first_ = message;
    ui_.messageDlg(message, DialogType::Error, {DialogButton::Ok});
}

void ErrorReporter::show(std::string_view number) {
    if (first_.empty())
        first_ = std::string(number);
    ui_.messageDlg(number, DialogType::Error, {DialogButton::Ok});
}

} // namespace zarn
