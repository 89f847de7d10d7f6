// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/ProgramContext.h"

#include "core/app/Configuration.h"

#include <cctype>

namespace zarn {

namespace {

std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

ProgramContext::ProgramContext(std::string programDir, std::string settingsFile)
    : programDir_(withSlash(std::move(programDir))),
      settings_(settingsFile.empty() ? programFile("ZARN.INI") : std::move(settingsFile)) {}

std::string ProgramContext::programFile(std::string_view name) const {
    return programDir_ + std::string(name);
}

void ProgramContext::applyConfiguration() {
    // The help file's name is upper-cased, as the guides in data/help are named; the
    // directory keeps its case, which matters on this system.
    std::string help = texts_.text("HelpFileMini_12");
    for (char& c : help)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    helpFile_ = programDir_ + help;

    captionText_ = texts_.text("MainCaptionMini_20");
    productName_ = texts_.text("InstrNameMini_20");
    versionLine_ = texts_.text("Version_20") + " " + std::string(Configuration::Version);
    // The About box's second line carries the edition mark "-QZ" after the version, as the
    // instruments' own program shows it; users quote both lines when they ask for help.
    versionLine2_ = versionLine_ + "-QZ";
}

// Before any document there is no name to show, and no ": " with nothing after it.
std::string ProgramContext::caption(std::string_view fileName) const {
    if (fileName.empty())
        return captionText_;
    return captionText_ + ": " + std::string(fileName);
}

} // namespace zarn
