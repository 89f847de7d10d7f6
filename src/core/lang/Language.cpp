// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lang/Language.h"

#include "core/base/IniFile.h"
#include "core/base/TextRoutines.h"
#include "core/base/UserInteraction.h"
#include "core/lang/LStr.h"
#include "core/lang/NamefTables.h"

#include <algorithm>

namespace zarn {

namespace {

constexpr std::string_view IndexFileName = "LNG_MAIN.INI";
constexpr std::string_view SettingsFileName = "ZARN.INI";
constexpr std::string_view LanguageSection = "LANGUAGE";

// Keys of languages that an older index may still list but whose files are not maintained.
// They compare byte for byte: ESPA\xD1OL2 carries the Windows-1252 byte of the letter N tilde.
constexpr std::string_view RetiredLanguageKeys[] = {
    "ITALIANO2", "ITALIANO_QUELD", "ESPA\xD1OL2", "HUNGARIAN1",  "SVENSKA2",
    "DEUTSCH2",  "MAKEDONSKI1",    "PORTUGUES1",  "NEDERLANDS1", "ROMANIAN1"};

// A linear, exact comparison. Both loadLanguageList and textInEveryLanguage use it, so retired
// keys appear in neither.
bool isRetired(std::string_view key) {
    return std::find(std::begin(RetiredLanguageKeys), std::end(RetiredLanguageKeys), key) !=
           std::end(RetiredLanguageKeys);
}

// Only '/' is checked. "/opt/zarn" becomes "/opt/zarn/", and an empty directory stays empty, which
// makes every file name relative to the current directory.
std::string withTrailingSeparator(std::string dir) {
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

TLanguage::TLanguage(std::string programDir, TLStr& texts, NamefTables& namef, UserInteraction& ui)
    : programDir_(withTrailingSeparator(std::move(programDir))), texts_(texts), namef_(namef),
      ui_(ui) {}

TLanguage::~TLanguage() = default;

std::string TLanguage::settingsPath() const {
    return settingsFile_.empty() ? programDir_ + std::string(SettingsFileName) : settingsFile_;
}

// fail does not set terminate_, so each caller decides whether the program must end.
void TLanguage::fail(const std::string& message, bool resetLanguage) {
    ui_.showFatalError(message);
    // The next start then uses the first language, so a broken file cannot lock the user out.
    if (resetLanguage && !choiceForRunOnly_)
        PrivateProfile(settingsPath()).write("SETUP", "Language", "1");
}

// Clears the previous list first, so after a failure no stale language can be selected and
// itemIndex_ stays -1.
bool TLanguage::loadLanguageList() {
    terminate_ = false;
    languages_.clear();
    displayNames_.clear();
    itemIndex_ = -1;

    const auto index = IniDocument::load(programDir_ + std::string(IndexFileName));
    if (index) {
        for (auto& key : index->keys("Languages")) {
            if (!isRetired(key))
                languages_.push_back(std::move(key));
        }
    }
    // The list of languages is LNG_MAIN.INI: the message names the file that is missing or
    // lists none.
    if (languages_.empty()) {
        // A missing or empty index leaves the stored language number untouched.
        fail("Error in LNG_MAIN.INI", false);
        terminate_ = true;
        return false;
    }

    // `index` is non-null here, since a non-empty languages_ means the index loaded. An empty
    // value counts as a missing entry.
    auto entry = [&](const std::string& key, std::string_view name) -> std::optional<std::string> {
        std::string value = index->read(key, name);
        if (value.empty()) {
            fail("Error in LNG_MAIN.INI\r" + std::string(name), true);
            terminate_ = true;
            return std::nullopt;
        }
        return value;
    };
    // Every DispName is checked before any lcid, so a missing name is reported first. A failure
    // leaves displayNames_ partly filled.
    for (const auto& key : languages_) {
        auto name = entry(key, "DispName");
        if (!name)
            return false;
        displayNames_.push_back(std::move(*name));
    }
    // Every language must have a usable lcid; the character set is taken when one is opened.
    for (const auto& key : languages_) {
        const auto lcidText = entry(key, "lcid");
        if (!lcidText)
            return false;
        if (!text::strictInt(*lcidText)) {
            fail("Error in LNG_MAIN.INI\rlcid", true);
            terminate_ = true;
            return false;
        }
    }

    // Picks the stored choice. With 3 languages, a stored 2 gives index 1, a stored 5 gives index
    // 0, and a stored 0 or a missing entry (read as "0") keeps index 0.
    itemIndex_ = 0;
    const PrivateProfile settings(settingsPath());
    int n = text::digitsToInt(settings.read("SETUP", "LANGUAGE", "0"));
    if (n > static_cast<int>(languages_.size()))
        n = 1;
    if (n > 0)
        itemIndex_ = n - 1;
    return true;
}

// An out-of-range index becomes -1, which openSelectedLanguage rejects.
void TLanguage::setItemIndex(int index) {
    itemIndex_ = (index >= 0 && static_cast<size_t>(index) < languages_.size()) ? index : -1;
}

// Loads the index again on each call, so a missing index file is reported like a missing entry.
std::optional<std::string> TLanguage::readLanguageEntry(std::string_view languageKey,
                                                        std::string_view name) {
    const auto index = IniDocument::load(programDir_ + std::string(IndexFileName));
    std::string value = index ? index->read(languageKey, name) : std::string();
    if (value.empty()) {
        fail("Error in LNG_MAIN.INI\r" + std::string(name), true);
        terminate_ = true;
        return std::nullopt;
    }
    return value;
}

// Only lcid 1071 selects CyrillicCharset; every other lcid gives DefaultCharset.
uint8_t TLanguage::charsetForLcid(int lcid) {
    return lcid == 1071 ? CyrillicCharset : DefaultCharset;
}

std::optional<TLanguage::SelectedLanguage> TLanguage::openSelectedLanguage() {
    if (itemIndex_ < 0 || static_cast<size_t>(itemIndex_) >= languages_.size()) {
        fail("Error in LNG_MAIN.INI", false);
        terminate_ = true;
        return std::nullopt;
    }
    // currentKey_ changes before the entries are read. On failure it already names the new
    // language, while currentFile_, lcid_ and charset_ keep the previous ones.
    currentKey_ = languages_[static_cast<size_t>(itemIndex_)];
    auto file = readLanguageEntry(currentKey_, "File");
    if (!file)
        return std::nullopt;
    const auto lcidText = readLanguageEntry(currentKey_, "lcid");
    if (!lcidText)
        return std::nullopt;
    const auto lcid = text::strictInt(*lcidText);
    if (!lcid) {
        fail("Error in LNG_MAIN.INI\rlcid", true);
        terminate_ = true;
        return std::nullopt;
    }
    currentFile_ = *file;
    lcid_ = *lcid;
    charset_ = charsetForLcid(lcid_);
    return SelectedLanguage{currentKey_, currentFile_};
}

std::string TLanguage::languageFilePath() const {
    return programDir_ + currentFile_;
}

// Keys are stored in lower case, so the lookup ignores case. Before setStartupBegun, a missing or
// empty text is reported and returned as "" without ending the load.
std::string TLanguage::readText(std::string_view key) {
    const auto it = languageTexts_.find(text::lowerAscii(key));
    std::string value = it == languageTexts_.end() ? std::string() : it->second;
    if (value.empty()) {
        fail("Error in LANGUAGE.INI\r" + std::string(key), true);
        if (startupBegun_)
            terminate_ = true;
    }
    return value;
}

// An empty value also gives the fallback, and nothing is reported.
std::string TLanguage::readOptionalText(std::string_view key, std::string_view fallback) const {
    const auto it = languageTexts_.find(text::lowerAscii(key));
    return it == languageTexts_.end() || it->second.empty() ? std::string(fallback) : it->second;
}

AppliedLanguage TLanguage::applyLanguage(std::string_view currentFileName) {
    terminate_ = false;
    AppliedLanguage out;
    out.currentFileName = std::string(currentFileName);

    // With no default name set yet, ".." is compared instead of "", so an empty currentFileName is
    // not taken for an untitled structure.
    const std::string oldDefault =
        texts_.defaultFileName().empty() ? std::string("..") : texts_.defaultFileName();

    if (!openSelectedLanguage()) {
        out.terminate = true;
        return out;
    }
    // A missing file reads as a file without keys: the first key reports it.
    const auto file = IniDocument::load(languageFilePath());
    // Cleared before filling, so a missing file leaves no texts from the previous language.
    languageTexts_.clear();
    if (file) {
        // Looked up once per key of the plan: an index instead of a scan per key.
        for (const auto& entry : file->entries(LanguageSection)) {
            const auto split = text::splitAt(entry, '=');
            // Keys are trimmed and lowered and values trimmed; try_emplace keeps the first of
            // duplicate keys.
            languageTexts_.try_emplace(text::lowerAscii(text::trim(split.before)),
                                       text::trim(split.after));
        }
    }

    for (const auto& step : languageKeyPlan()) {
        std::string value =
            step.optional ? readOptionalText(step.key, step.fallback) : readText(step.key);
        // Only readText sets terminate_ here, so loading stops at the first required text missing
        // after start-up; texts already set stay applied.
        if (terminate_) {
            out.terminate = true;
            return out;
        }
        // Protocol table headings may span lines; the results view turns "$" into a line
        // break itself and the export into a comma, so only "Glava" keys are converted here.
        if (step.key.starts_with("Glava"))
            value = text::replaceChar(value, '$', text::CR);
        if (step.toTable)
            texts_.set(step.key, value);
        if (step.toUi) {
            // Buttons and titles also go into the text table's arrays, whose setters ignore an
            // index past their size.
            if (step.role == TextRole::DialogButton)
                texts_.setButtonCaption(static_cast<size_t>(step.index), value);
            else if (step.role == TextRole::DialogTitle)
                texts_.setDialogTitle(static_cast<size_t>(step.index), value);
            out.uiTexts.push_back(
                {step.window, step.control, step.role, step.index, step.item, value});
        }
        if (step.key == "Measurements_30") {
            // Reads the table as it stands at this step, so a kind key set by an earlier step
            // gives this language's text, and a later one gives the previous text or "".
            for (const auto& label : defaultNameLabels())
                out.uiTexts.push_back({"TDefaultNames", std::string(label.label), TextRole::Caption,
                                       -1, -1, texts_.text(label.kindKey) + ":"});
        }
    }
    // Column 0 has no unit, nor has column 4 of the first lightning-rod table.
    for (const char* key : {"GlavaE0_0", "GlavaFE0_0", "GlavaS1E0_0", "GlavaS1E4_0", "GlavaS2E0_0"})
        texts_.set(key, "");
    // With texts "Noname" and "abc" the default name is "Noname.abc", cut to 100 characters.
    texts_.setDefaultFileName(texts_.text("Noname_8") + "." + texts_.text("ExtensionVEKO_3"));

    const auto namef = file ? file->entries("NAMEF") : std::vector<std::string>();
    // NAMEF missing or empty ends the program even before start-up has begun.
    if (namef.empty()) {
        fail("Error in NAMEF", true);
        terminate_ = true;
        out.terminate = true;
        return out;
    }
    namef_.load(namef);

    // An untitled structure takes the untitled name of the new language.
    if (out.currentFileName == oldDefault)
        out.currentFileName = texts_.defaultFileName();
    out.charset = charset_;
    return out;
}

AppliedLanguage LanguageSelection::ok(std::string_view currentFileName) {
    // Stored before the texts are applied: a broken language file resets it to 1.
    PrivateProfile(language_.settingsPath())
        .write("SETUP", "Language", text::toText(language_.itemIndex() + 1));
    AppliedLanguage applied = language_.applyLanguage(currentFileName);
    // Updated after applying, so closeQuery keeps the new choice instead of going back.
    remembered_ = language_.itemIndex();
    return applied;
}

// Reports nothing and never requests termination; a missing index gives an empty list.
std::vector<std::string> textInEveryLanguage(const std::string& programDir, std::string_view key) {
    std::vector<std::string> out;
    const std::string dir = withTrailingSeparator(programDir);
    const auto index = IniDocument::load(dir + std::string(IndexFileName));
    if (!index)
        return out;
    for (const std::string& language : index->keys("Languages")) {
        if (isRetired(language))
            continue;
        const std::string file = index->read(language, "File");
        // A language with an empty File entry or an unreadable file is skipped.
        const auto texts = file.empty() ? std::nullopt : IniDocument::load(dir + file);
        if (!texts)
            continue;
        const std::string value = texts->read(LanguageSection, key);
        // Values are trimmed and empty ones skipped; equal values from several languages are all
        // kept, in index order.
        if (const std::string_view trimmed = text::trim(value); !trimmed.empty())
            out.emplace_back(trimmed);
    }
    return out;
}

} // namespace zarn
