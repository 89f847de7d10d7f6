// SPDX-License-Identifier: GPL-3.0-or-later
// What the program holds beside its document: the program directory, the settings file
// ZARN.INI, the language's text table and NAMEF tables, the default names of new nodes, and the
// names the language gives to the program (caption, help file, About texts).
//
// One per run (the session owns it); a document refers to it for its texts and settings.
#pragma once

#include "core/app/DefaultNames.h"
#include "core/base/IniFile.h"
#include "core/lang/LStr.h"
#include "core/lang/NamefTables.h"

#include <string>
#include <string_view>

namespace zarn {

class ProgramContext {
public:
    // `programDir` holds ZARN.INI (unless `settingsFile` names another) and the language files.
    explicit ProgramContext(std::string programDir, std::string settingsFile = {});
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    // Directory of the executable, with a trailing "/".
    const std::string& programDir() const { return programDir_; }
    // A bare file name (ZARN.INI, language files, help file) in the program directory.
    std::string programFile(std::string_view name) const;

    TLStr& texts() { return texts_; }
    const TLStr& texts() const { return texts_; }
    NamefTables& namef() { return namef_; }
    const NamefTables& namef() const { return namef_; }
    DefaultNames& defaultNames() { return defaultNames_; }
    const DefaultNames& defaultNames() const { return defaultNames_; }
    // ZARN.INI (in the program directory unless given).
    const PrivateProfile& settings() const { return settings_; }

    // DEFNAMES at start-up, and their reset after a language change.
    void loadDefaultNames() { defaultNames_.load(settings_, texts_); }
    void resetDefaultNames() { defaultNames_.reset(settings_, texts_); }

    // Takes the language's texts for the caption, the help file and the About box.
    void applyConfiguration();

    // The window caption: caption text + ": " + the document's file name; the caption text
    // alone while there is no file name (at start-up).
    std::string caption(std::string_view fileName) const;
    const std::string& helpFileName() const { return helpFile_; }
    // About box: product name and the two version lines.
    const std::string& productName() const { return productName_; }
    const std::string& versionLine() const { return versionLine_; }
    const std::string& versionLine2() const { return versionLine2_; }

private:
    std::string programDir_;
    PrivateProfile settings_;
    TLStr texts_;
    NamefTables namef_;
    DefaultNames defaultNames_;
    std::string captionText_;
    std::string helpFile_;
    std::string productName_;
    std::string versionLine_;
    std::string versionLine2_;
};

} // namespace zarn
