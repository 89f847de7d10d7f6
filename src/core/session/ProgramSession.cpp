// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/ProgramSession.h"

#include "core/base/IniFile.h"
#include "core/inspection/ProtLanguage.h"
#include "core/lang/LanguageKeys.h"
#include "core/lang/TextEncoding.h"

namespace zarn {

// Members are built in their declared order, so `paths_` must already hold the moved paths when
// `program_` reads them, and `program_` must exist before `language_` and `document_` take its
// texts, NAMEF tables and context.
ProgramSession::ProgramSession(ProgramPaths paths, UserInteraction& ui)
    : paths_(std::move(paths)), ui_(ui),
      program_(std::make_shared<ProgramContext>(paths_.dataDir, paths_.settingsFile)),
      language_(paths_.dataDir, program_->texts(), program_->namef(), ui), document_(*program_) {
    language_.setSettingsPath(paths_.settingsFile);
    document_.setInteraction(&ui_);
}

SessionTexts ProgramSession::startUp() {
    // Each step below returns at its first failure, so the document and the COM choice are only
    // touched after a language was applied whole.
    language_.setStartupBegun();
    language_.setChoiceForRunOnly(runLanguage_.has_value());
    if (!language_.loadLanguageList()) {
        SessionTexts failed;
        failed.failure = SessionTexts::Failure::LanguageList;
        return failed;
    }
    if (runLanguage_) {
        // The run's index is checked against the loaded list before anything is applied: with
        // three languages, index 3 or -1 ends start-up with NoSuchLanguage.
        if (*runLanguage_ < 0 ||
            static_cast<size_t>(*runLanguage_) >= language_.languages().size()) {
            SessionTexts failed;
            failed.failure = SessionTexts::Failure::NoSuchLanguage;
            return failed;
        }
        language_.setItemIndex(*runLanguage_);
    }
    SessionTexts result = takeLanguage(language_.applyLanguage(document_.currentFileName()));
    if (!result.ok())
        return result;
    // This comes after takeLanguage, which may rename the current file, so start-up always ends
    // with an untitled, saved document.
    document_.setCurrentFileName({});
    document_.setSaved(true);
    portSetup_.choice = readComSetup(program_->settings());
    return result;
}

void ProgramSession::loadUserSettings() {
    document_.loadPrintoutSettings();
    program_->loadDefaultNames();
}

// The default names are reset only when the new language was taken whole.
SessionTexts ProgramSession::changeLanguage(int index) {
    LanguageSelection selection(language_);
    selection.activate();
    selection.choose(index);
    SessionTexts result = takeLanguage(selection.ok(document_.currentFileName()));
    if (result.ok())
        program_->resetDefaultNames();
    return result;
}

std::string ProgramSession::caption(std::string_view window, std::string_view control) const {
    // The first matching caption wins; the texts are those of the last language taken.
    for (const UiText& t : uiTexts_)
        if (t.role == TextRole::Caption && t.window == window && t.control == control)
            return t.text;
    return {};
}

ExportSource ProgramSession::exportSource() const {
    return {document_.tree(),  document_.results(), document_.heading(), document_.protocol(),
            program_->texts(), program_->namef(),   document_.codePage()};
}

ExportSource ProgramSession::exportSource(DocumentParts& parts) const {
    // The parts give tree, results, heading and protocol, but the code page is still the
    // document's.
    return {parts.tree,        parts.results,     parts.heading,       *parts.protocol,
            program_->texts(), program_->namef(), document_.codePage()};
}

SessionTexts ProgramSession::takeLanguage(AppliedLanguage applied) {
    SessionTexts result;
    // The language can ask to end the program through the flag it returned or through a request
    // during reading; either one fails here.
    if (applied.terminate || language_.terminateRequested()) {
        result.failure = SessionTexts::Failure::LanguageTexts;
        return result;
    }
    result.uiTexts = std::move(applied.uiTexts);
    // Kept before the later steps, so caption() answers in the new language even when protocol or
    // edition texts then fail.
    uiTexts_ = result.uiTexts;
    // The one place where the language's code page is worked out.
    document_.setCodePage(codePageForLcid(language_.lcid()));
    // An untitled document whose name stays empty is not renamed.
    if (!applied.currentFileName.empty() || !document_.currentFileName().empty())
        document_.renameCurrent(applied.currentFileName);
    // loadProtocolTexts has already set the failure and the missing key.
    if (!loadProtocolTexts(result))
        return result;
    if (!readEditionTexts()) {
        result.failure = SessionTexts::Failure::EditionTexts;
        return result;
    }
    // The configuration is applied only once every text is in place, the program's before the
    // document's.
    program_->applyConfiguration();
    document_.applyConfiguration();
    return result;
}

bool ProgramSession::loadProtocolTexts(SessionTexts& result) {
    // A language file that cannot be loaded is taken as one with no texts, so applyProtocolTexts
    // decides whether that fails.
    const auto file = IniDocument::load(language_.languageFilePath());
    const auto applied =
        TProtLanguage::applyProtocolTexts(file.value_or(IniDocument{}), document_.protocol());
    if (!applied.ok) {
        ui_.showFatalError(applied.message());
        result.failure = SessionTexts::Failure::ProtocolTexts;
        result.missingKey = applied.missingKey;
        return false;
    }
    document_.protocol().setHeaderCharset(language_.charset());
    return true;
}

// The few texts of this edition (caption, extension, help file, About texts) are read from
// the language file after the rest of it.
bool ProgramSession::readEditionTexts() {
    // Reading stops at the first termination request; the text read then is not stored.
    for (const std::string& key : editionKeys()) {
        std::string value = language_.readText(key);
        if (language_.terminateRequested())
            return false;
        program_->texts().set(key, value);
    }
    return true;
}

void ProgramSession::useDeviceForRun(int portIndex, std::string device) {
    // An index outside the COM items is ignored; otherwise it is 0-based and the map is keyed by
    // COM number, so index 0 puts `device` on COM1.
    if (portIndex < 0 || portIndex >= ComPortItemCount)
        return;
    portSetup_.runDevices[portIndex + 1] = std::move(device);
    portSetup_.choice.portIndex = portIndex;
}

ComPortMap ProgramSession::portMap() const {
    // Built from the current setup, so setPortChoice, setPortRequest and useDeviceForRun take
    // effect at the next call.
    return portMapFor(program_->settings(), portSetup_);
}

PreparedPort ProgramSession::preparePort(TVaComm& port) const {
    return zarn::preparePort(port, program_->settings(), portSetup_);
}

} // namespace zarn
