// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScriptedInteraction.h"

namespace zarn {

ModalResult ScriptedInteraction::messageDlg(std::string_view message, DialogType type,
                                            ButtonSet buttons, int /*helpContext*/) {
    // modal::None remains only when the queue is empty, the set has no default button and it holds
    // no button other than Help.
    ModalResult result = modal::None;
    if (!answers.empty()) {
        result = answers.front();
        answers.pop_front();
    } else if (auto def = defaultButtonOf(buttons)) {
        result = modalResultOf(*def);
    } else {
        // The fallback takes the lowest-numbered button in the enum up to Custom and skips Help; a
        // set holding only Help leaves modal::None.
        for (int i = 0; i <= static_cast<int>(DialogButton::Custom); ++i) {
            if (buttons.has(static_cast<DialogButton>(i)) &&
                static_cast<DialogButton>(i) != DialogButton::Help) {
                result = modalResultOf(static_cast<DialogButton>(i));
                break;
            }
        }
    }
    // The message is recorded with the answer it got, whichever of the three ways chose it.
    messages.push_back({std::string(message), type, buttons, result});
    return result;
}

void ScriptedInteraction::showFatalError(std::string_view message) {
    fatalErrors.emplace_back(message);
}

void ScriptedInteraction::progressShow(std::string_view newCaption) {
    caption = newCaption;
    progressVisible = true;
    // The hook runs after caption and progressVisible are set, so it sees the progress as shown.
    if (whenProgressShows)
        whenProgressShows();
}

void ScriptedInteraction::progressLabels(std::string_view label1, std::string_view label2) {
    // Both labels are kept as one entry, joined by '|'.
    labels.emplace_back(std::string(label1) + "|" + std::string(label2));
}

void ScriptedInteraction::progressPosition(int percent) {
    positions.push_back(percent);
}

bool ScriptedInteraction::cancelRequested() const {
    // Every call counts as a look, including those that find the flag already up. cancelAtCheck
    // matches only the exact count, so it fires once, and cancelWhen is not asked on that look.
    // Once raised, the flag stays until clearCancel().
    ++cancelChecks_;
    if ((cancelAtCheck && cancelChecks_ == *cancelAtCheck) || (cancelWhen && cancelWhen()))
        cancel_ = true;
    return cancel_;
}

std::optional<std::string> ScriptedInteraction::chooseSaveFile(const FileDialogRequest& request) {
    saveFileRequests.push_back(request);
    // The request is recorded even when no answer is queued; an empty queue returns nullopt, as a
    // queued nullopt does.
    if (saveFileAnswers.empty())
        return std::nullopt;
    auto a = saveFileAnswers.front();
    saveFileAnswers.pop_front();
    return a;
}

std::optional<std::string> ScriptedInteraction::chooseOpenFile(const FileDialogRequest& request) {
    openFileRequests.push_back(request);
    if (openFileAnswers.empty())
        return std::nullopt;
    auto a = openFileAnswers.front();
    openFileAnswers.pop_front();
    return a;
}

} // namespace zarn
