// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/AutoFind.h"

#include "core/base/TextRoutines.h"
#include "core/base/UserInteraction.h"
#include "core/comm/InstrumentDialogue.h"
#include "core/comm/SerialPort.h"
#include "core/instrument/CommandErrors.h"
#include "core/lang/LStr.h"

#include <algorithm>
#include <cerrno>

namespace zarn {

namespace {

// Opens the port; false when it does not open (no device behind the item, or busy).
bool tryOpen(SerialPort& port) {
    // Any EVaCommError from open is dropped here, because the caller only needs to know whether
    // the port ended up open. Other exception types still propagate to the caller.
    try {
        port.open();
    } catch (const EVaCommError&) {
    }
    return port.isOpen();
}

// The same, remembering why a device that is there refused to open (once per reason).
bool tryOpen(SerialPort& port, std::vector<std::string>& refused, std::string& hint) {
    try {
        port.open();
    } catch (const EVaCommError& e) {
        // ENOENT, ENODEV and ENXIO mean no device stands behind the item, so those are not
        // recorded. Any other error means a device is there but refused, and it is kept once per
        // distinct message text. Only the first such error supplies the hint.
        const int error = e.systemError();
        if (error != ENOENT && error != ENODEV && error != ENXIO &&
            std::find(refused.begin(), refused.end(), e.what()) == refused.end()) {
            refused.push_back(e.what());
            if (hint.empty())
                hint = e.hint();
        }
    }
    return port.isOpen();
}

// What follows "not found" when devices were there but did not open: which, why, and what to
// do about it.
std::string refusedPortsText(const std::vector<std::string>& refused, const std::string& hint) {
    // The heading is singular for exactly one reason and plural otherwise. Each reason then
    // follows on its own line, and the hint, if any, comes last.
    std::string text = refused.size() == 1 ? "A port was found but could not be opened:"
                                           : "Ports were found but could not be opened:";
    for (const std::string& reason : refused)
        text += text::CR + reason;
    if (!hint.empty())
        text += text::CR + hint;
    return text;
}

// A single empty text table, built on first use and shared by every dialogue the probe lambdas
// create, so they need no program texts.
const TLStr& noTexts() {
    static const TLStr texts;
    return texts;
}

} // namespace

AutoFindResult autoFind(SerialPort& port, ComSelection current, const TransferModeProbe& probe,
                        UserInteraction& ui, const AutoFindOptions& options) {
    AutoFindResult result;
    result.selection = current;
    // The starting selection is kept apart because select overwrites result.selection with each
    // combination tried.
    const ComSelection remembered = current;
    std::string firstError;
    std::string refusedHint;
    // The first error message goes into firstError, a local that is not returned; callers see
    // failures only through the dialogs.
    ErrorReporter errors(ui, firstError);
    auto select = [&](ComSelection s) {
        result.selection = s;
        if (options.onSelect)
            options.onSelect(s);
    };

    // The cancel flag is cleared first, so a cancel left over from an earlier command does not
    // stop the search at once. If preparation fails, the search is abandoned with the selection
    // unchanged.
    try {
        ui.clearCancel();
        if (options.onBegin)
            options.onBegin();
    } catch (...) {
        errors.show("13: ERROR");
        return result;
    }

    try {
        // With the speed group disabled there is one pass per port, at remembered.baudIndex.
        // Otherwise a full search is at most ComPortItemCount × ComBaudItems.size() attempts.
        const int speeds = options.baudGroupEnabled ? static_cast<int>(ComBaudItems.size()) : 1;
        for (int portIndex = 0; portIndex < ComPortItemCount && !result.found; ++portIndex) {
            for (int speed = 0; speed < speeds; ++speed) {
                // This break only leaves the speed loop; the check after it also leaves the port
                // loop.
                if (ui.cancelRequested())
                    break;
                const ComSelection trying{portIndex,
                                          options.baudGroupEnabled ? speed : remembered.baudIndex};
                select(trying);
                applyPortSettings(port, trying);
                ++result.attempts;
                // A port that does not open counts as an attempt but not as a probe, and it is
                // skipped.
                if (!tryOpen(port, result.refused, refusedHint))
                    continue;
                // The closer shuts the port at the end of this iteration on every path: continue,
                // break or a throw.
                const PortCloser closer(port);
                ++result.probes;
                // Bytes left over from a previous speed are discarded before the question is sent.
                port.purgeAll();
                // Without an enter probe nothing can ever be found. A return value of 0 means the
                // instrument accepted.
                if (probe.enter && probe.enter(port, ui, AutoFindAckTimeoutMs) == 0) {
                    result.found = true;
                    // The selection stays at trying, and the outer loop's !result.found condition
                    // ends the port loop.
                    break;
                }
            }
            if (ui.cancelRequested())
                break;
        }
    } catch (...) {
        // A throw during the search still lets the finishing block below run, with found as it was
        // when the throw happened.
        errors.show("14: ERROR");
    }

    try {
        if (!result.found) {
            select(remembered);
            applyPortSettings(port, remembered);
            ui.messageDlg(options.notFoundText, DialogType::Error,
                          {DialogButton::Ok, DialogButton::Help}, 2000);
            // "Not found" alone hides a device that is there but refused (no permission, or
            // another program holds it).
            if (!result.refused.empty())
                ui.messageDlg(refusedPortsText(result.refused, refusedHint), DialogType::Error,
                              {DialogButton::Ok});
        } else if (tryOpen(port)) {
            // The closer above has already closed the port, so it is reopened here to send leave.
            // If it does not open, leave is skipped silently.
            const PortCloser closer(port);
            if (probe.leave)
                probe.leave(port, ui);
        }
        // onEnd is skipped when anything before it throws; error 15 is shown instead.
        if (options.onEnd)
            options.onEnd();
    } catch (...) {
        errors.show("15: ERROR");
    }
    return result;
}

TransferModeProbe instrumentProbe() {
    TransferModeProbe probe;
    // Each call builds its own dialogue, sends the enter frame and returns the acknowledgement
    // result as the probe result.
    probe.enter = [](SerialPort& port, UserInteraction& ui, int idleTimeoutMs) {
        InstrumentDialogue dialogue(port, ui, noTexts());
        dialogue.send(frames::EnterTransferMode);
        return dialogue.awaitAck(idleTimeoutMs);
    };
    probe.leave = [](SerialPort& port, UserInteraction& ui) {
        // Failures derived from std::exception are ignored, because the instrument was already
        // found.
        try {
            InstrumentDialogue dialogue(port, ui, noTexts());
            dialogue.leaveTransferMode();
        } catch (const std::exception&) {
        }
    };
    return probe;
}

} // namespace zarn
