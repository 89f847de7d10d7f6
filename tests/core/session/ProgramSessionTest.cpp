// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up both faces run: the shipped data, and the failure rules of a broken language
// installation with ZARN.INI kept apart from the data (an installed program).
#include "core/session/ProgramSession.h"

#include "core/base/AtomicFile.h"
#include "core/base/IniFile.h"
#include "core/lang/LanguageFixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace zarn {
namespace {

using zarn::testing::indexFile;
using zarn::testing::languageFile;
using zarn::testing::ProgramDir;
using Failure = SessionTexts::Failure;

// The trailing '/' lets callers append file names directly to the data folder.
std::string shippedData() {
    return std::string(ZARN_DATA_DIR) + "/";
}

// True when any loaded text is a menu item of window TForm1 with exactly this text, the '&'
// included.
bool hasMenuText(const SessionTexts& loaded, const std::string& text) {
    return std::any_of(loaded.uiTexts.begin(), loaded.uiTexts.end(), [&](const UiText& t) {
        return t.role == TextRole::MenuItem && t.window == "TForm1" && t.text == text;
    });
}

TEST(ProgramSession, StartsWithTheShippedData) {
    ProgramDir config;
    // COM=3 and BAUD=1 are read back below as choice {2, 0}: each stored number is one above the
    // choice's member.
    config.write("ZARN.INI", "[SETUP]\r\nCOM=3\r\nBAUD=1\r\n");
    ScriptedInteraction ui;
    // The session gets the data folder and the settings file as two separate places.
    // ScriptedInteraction records the fatal errors instead of showing them.
    ProgramSession session({shippedData(), config.path() + "ZARN.INI"}, ui);
    const SessionTexts loaded = session.startUp();
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(ui.fatalErrors.empty());
    EXPECT_TRUE(hasMenuText(loaded, "&File"));
    const Document& doc = session.document();
    // The edition texts give the extension rule its extension.
    EXPECT_EQ(doc.extension(), "zrn");
    EXPECT_EQ(doc.defaultFileName(), "untitled.zrn");
    // A fresh document has no file name yet and counts as saved.
    EXPECT_EQ(doc.currentFileName(), "");
    EXPECT_TRUE(doc.saved());
    EXPECT_NE(session.program().helpFileName().find("ZARN_EN.HTM"), std::string::npos);
    EXPECT_FALSE(session.program().namef().function(1).empty());
    EXPECT_EQ(session.portChoice(), (ComSelection{2, 0}));
}

// startUp must succeed first; the test then gives the document the untitled name so that the
// language change has something to rename.
TEST(ProgramSession, ChangingLanguageRenamesAnUntitledDocumentAndStoresTheChoice) {
    ProgramDir config;
    ScriptedInteraction ui;
    ProgramSession session({shippedData(), config.path() + "ZARN.INI"}, ui);
    ASSERT_TRUE(session.startUp().ok());
    session.document().setCurrentFileName("untitled.zrn");
    // Index 2 is stored below as "3", one above the index.
    const SessionTexts loaded = session.changeLanguage(2); // Deutsch
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(hasMenuText(loaded, "&Datei"));
    // The English untitled name is replaced by the German one because the document still bears the
    // default name.
    EXPECT_EQ(session.document().currentFileName(), "unbenannt.zrn");
    EXPECT_EQ(PrivateProfile(config.path() + "ZARN.INI").read("SETUP", "Language", ""), "3");
}

// The document's code page follows the language, at start-up and at every change: what its
// non-UTF-8 bytes are read as in the windows, the export, the report and the archive.
TEST(ProgramSession, TheDocumentTakesTheLanguagesCodePage) {
    ProgramDir config;
    ScriptedInteraction ui;
    ProgramSession session({shippedData(), config.path() + "ZARN.INI"}, ui);
    ASSERT_TRUE(session.startUp().ok());
    EXPECT_EQ(session.document().codePage(), 1252); // English
    // Each step is an index for changeLanguage and the code page expected after it; going back to
    // an index already seen checks that the page follows every change, not just the first.
    const struct {
        int index;
        int codePage;
    } steps[] = {{1, 1250} /* Slovenski */, {2, 1252} /* Deutsch */, {1, 1250}, {0, 1252}};
    // ASSERT stops at the first failed change, since the code page after it would say nothing.
    for (const auto& step : steps) {
        ASSERT_TRUE(session.changeLanguage(step.index).ok()) << step.index;
        EXPECT_EQ(session.document().codePage(), step.codePage) << step.index;
    }
}

struct BrokenCase {
    const char* name;
    bool index;                                   // LNG_MAIN.INI present
    std::map<std::string, std::string> overrides; // language texts ("" leaves a key out)
    // Key of TWO.LNG whose line is removed before writing; empty leaves the file whole.
    std::string droppedProtocolKey;
    Failure failure;
    // The first fatal message expected; '\r' separates the file named from the key.
    std::string fatalError;
    std::string storedLanguage; // SETUP Language afterwards
};

class BrokenLanguage : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenLanguage, EndsTheProgramByItsRule) {
    const BrokenCase& c = GetParam();
    ProgramDir data;
    ProgramDir config;
    // Language=2 selects TWO, the second entry of the index; the failing texts are put in TWO.LNG
    // only, while ONE.LNG stays whole.
    config.write("ZARN.INI", "[SETUP]\r\nLanguage=2\r\n");
    if (c.index)
        data.write("LNG_MAIN.INI", indexFile({{"ONE1", "One", "ONE.LNG", "1033"},
                                              {"TWO1", "Two", "TWO.LNG", "1033"}}));
    data.write("ONE.LNG", languageFile("one "));
    std::string two = languageFile("two ", c.overrides);
    if (!c.droppedProtocolKey.empty()) {
        // at is the CRLF before the key's line. The erase starts after that CRLF and its length is
        // the distance to the next CRLF, so it removes the line together with its own CRLF.
        const size_t at = two.find("\r\n" + c.droppedProtocolKey + "=");
        ASSERT_NE(at, std::string::npos);
        two.erase(at + 2, two.find("\r\n", at + 2) - at);
    }
    data.write("TWO.LNG", two);

    ScriptedInteraction ui;
    ProgramSession session({data.path(), config.path() + "ZARN.INI"}, ui);
    const SessionTexts loaded = session.startUp();
    EXPECT_EQ(loaded.failure, c.failure);
    // ASSERT because front() needs at least one message.
    ASSERT_FALSE(ui.fatalErrors.empty());
    EXPECT_EQ(ui.fatalErrors.front(), c.fatalError);
    EXPECT_EQ(PrivateProfile(config.path() + "ZARN.INI").read("SETUP", "Language", ""),
              c.storedLanguage);
    // The settings stay where they are kept, never in the data directory.
    EXPECT_FALSE(std::filesystem::exists(data.path() + "ZARN.INI"));
    // Only a protocol failure names the missing key in the result.
    if (c.failure == Failure::ProtocolTexts) {
        EXPECT_EQ(loaded.missingKey, c.droppedProtocolKey);
    }
}

// A missing index leaves the stored "2"; missing language or edition texts store "1"; a missing
// protocol text keeps "2". Each message names the file or section, then the key after '\r'.
INSTANTIATE_TEST_SUITE_P(
    Rules, BrokenLanguage,
    ::testing::Values(
        BrokenCase{
            "NoLanguageIndex", false, {}, "", Failure::LanguageList, "Error in LNG_MAIN.INI", "2"},
        BrokenCase{"LanguageTextMissing",
                   true,
                   {{"Noname_8", ""}},
                   "",
                   Failure::LanguageTexts,
                   "Error in LANGUAGE.INI\rNoname_8",
                   "1"},
        BrokenCase{"EditionTextMissing",
                   true,
                   {{"ExtensionMini_3", ""}},
                   "",
                   Failure::EditionTexts,
                   "Error in LANGUAGE.INI\rExtensionMini_3",
                   "1"},
        BrokenCase{"ProtocolTextMissing",
                   true,
                   {},
                   "OO_Lab1_0",
                   Failure::ProtocolTexts,
                   "Error in LANGUAGES\rOO_Lab1_0",
                   "2"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// The second entry points at MISSING.LNG, which is never written.
TEST(ProgramSession, BrokenLanguageChosenLaterIsNotKept) {
    ProgramDir data;
    ProgramDir config;
    data.write("LNG_MAIN.INI", indexFile({{"ONE1", "One", "ONE.LNG", "1033"},
                                          {"TWO1", "Two", "MISSING.LNG", "1033"}}));
    data.write("ONE.LNG", languageFile("one "));
    ScriptedInteraction ui;
    ProgramSession session({data.path(), config.path() + "ZARN.INI"}, ui);
    ASSERT_TRUE(session.startUp().ok());
    EXPECT_EQ(session.changeLanguage(1).failure, Failure::LanguageTexts);
    // The failed change leaves the stored choice at "1" instead of the "2" that index 1 would
    // store.
    EXPECT_EQ(PrivateProfile(config.path() + "ZARN.INI").read("SETUP", "Language", ""), "1");
}

// A language for one run (zarnctl demo --language) is used, and the stored choice is kept
// whatever becomes of it.
struct RunLanguageCase {
    const char* name;
    // Index handed to useLanguageForRun, counted from 0: 3 and -1 lie outside the three entries.
    int index;
    Failure failure;
    std::string untitled; // the untitled name's text of a language that loaded
    // Whether a fatal error reaches the interaction.
    bool errorShown;
};

class RunLanguage : public ::testing::TestWithParam<RunLanguageCase> {};

TEST_P(RunLanguage, LeavesTheStoredChoiceAlone) {
    const RunLanguageCase& c = GetParam();
    ProgramDir data;
    ProgramDir config;
    // Kept in a variable so the whole file can be compared byte for byte after the run.
    const std::string settings = "[SETUP]\r\nLanguage=2\r\n";
    config.write("ZARN.INI", settings);
    data.write("LNG_MAIN.INI", indexFile({{"ONE1", "One", "ONE.LNG", "1033"},
                                          {"TWO1", "Two", "TWO.LNG", "1033"},
                                          {"BAD1", "Bad", "MISSING.LNG", "1033"}}));
    data.write("ONE.LNG", languageFile("one "));
    data.write("TWO.LNG", languageFile("two "));
    ScriptedInteraction ui;
    ProgramSession session({data.path(), config.path() + "ZARN.INI"}, ui);
    // Called before startUp, which loads the language for the run.
    session.useLanguageForRun(c.index);
    const SessionTexts loaded = session.startUp();
    EXPECT_EQ(loaded.failure, c.failure);
    if (!c.untitled.empty()) {
        // languageFile gives each key its prefix followed by the key, so "one Noname_8" shows that
        // ONE.LNG was loaded.
        EXPECT_EQ(session.program().texts().text("Noname_8"), c.untitled);
    }
    EXPECT_EQ(ui.fatalErrors.empty(), !c.errorShown);
    std::string stored;
    ASSERT_TRUE(readWholeFile(config.path() + "ZARN.INI", stored));
    EXPECT_EQ(stored, settings);
}

// A broken language file shows a fatal error; an index outside the list fails with NoSuchLanguage
// and shows none.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLanguage,
    ::testing::Values(RunLanguageCase{"First", 0, Failure::None, "one Noname_8", false},
                      RunLanguageCase{"Stored", 1, Failure::None, "two Noname_8", false},
                      RunLanguageCase{"BrokenFile", 2, Failure::LanguageTexts, "", true},
                      RunLanguageCase{"NotListed", 3, Failure::NoSuchLanguage, "", false},
                      RunLanguageCase{"Negative", -1, Failure::NoSuchLanguage, "", false}),
    [](const ::testing::TestParamInfo<RunLanguageCase>& info) {
        return std::string(info.param.name);
    });

// No startUp is needed. useDeviceForRun(0, …) moves the choice's item to 0 while its speed 2
// stays, and the map then gives the path for COM item 1.
TEST(ProgramSession, DeviceForTheRunIsChosen) {
    ProgramDir config;
    ScriptedInteraction ui;
    ProgramSession session({shippedData(), config.path() + "ZARN.INI"}, ui);
    session.setPortChoice({4, 2});
    session.useDeviceForRun(0, "/tmp/zarn-sim");
    EXPECT_EQ(session.portChoice(), (ComSelection{0, 2}));
    EXPECT_EQ(session.portMap().pathOf(1), "/tmp/zarn-sim");
}

} // namespace
} // namespace zarn
