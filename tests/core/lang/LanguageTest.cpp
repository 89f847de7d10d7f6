// SPDX-License-Identifier: GPL-3.0-or-later
#include "LanguageFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace zarn;
using namespace zarn::testing;

namespace {

// Builds an index entry whose display name comes from the key, so lang("ENGLISH1") gives
// {"ENGLISH1", "Name of ENGLISH1", "L.LNG", "1033"}. The file and lcid can be overridden, which
// lets the apply tests give each language its own file.
LanguageSpec lang(const std::string& key, const std::string& file = "L.LNG",
                  const std::string& lcid = "1033") {
    return {key, "Name of " + key, file, lcid};
}

// Returns the first applied UI text that matches window, control, role, index and item exactly, or
// null. Index and item default to -1, so a lookup without them matches only entries that also
// carry -1. A submenu entry needs both, as index 0 and item 1 find the Open item under the File
// menu.
const UiText* findUi(const AppliedLanguage& applied, std::string_view window,
                     std::string_view control, TextRole role, int index = -1, int item = -1) {
    const auto it =
        std::find_if(applied.uiTexts.begin(), applied.uiTexts.end(), [&](const UiText& t) {
            return t.window == window && t.control == control && t.role == role &&
                   t.index == index && t.item == item;
        });
    // The pointer refers into applied.uiTexts, so it is valid only while that AppliedLanguage
    // lives and its vector is not changed.
    return it == applied.uiTexts.end() ? nullptr : &*it;
}

} // namespace

// ---- The language list ----

struct FilterCase {
    const char* name;
    // The keys written to [Languages], in this order; each one also gets its own section.
    std::vector<std::string> listed;
    std::vector<std::string> kept; // empty: the list is unusable
};

// A parameterized fixture with no state of its own; each case builds its own ProgramDir.
class LanguageFilter : public ::testing::TestWithParam<FilterCase> {};

// Writes an index with the listed keys, loads it and compares the kept keys in order. An emptied
// list must fail with exactly one message and a termination request. A usable list must give one
// display name per kept key and select the first entry.
TEST_P(LanguageFilter, RemovesRetiredKeysByExactBytes) {
    const auto& c = GetParam();
    ProgramDir dir;
    // [Languages] lists the keys; every key has its section. A lower-case key finds its
    // section case-insensitively, as [DEUTSCH2] serves "deutsch2".
    std::string bytes = "[Languages]\r\n";
    for (const auto& key : c.listed)
        bytes += key + "=\r\n";
    for (const auto& key : c.listed)
        bytes += "[" + (key == "deutsch2" ? std::string("DEUTSCH2") : key) +
                 "]\r\nDispName=Name\r\nFile=L.LNG\r\nlcid=1033\r\n";
    dir.write("LNG_MAIN.INI", bytes);

    LanguageRig rig(dir);
    // The result is kept because which checks follow depends on whether anything survived the
    // filter.
    const bool ok = rig.language.loadLanguageList();
    EXPECT_EQ(rig.language.languages(), c.kept);
    if (c.kept.empty()) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(rig.language.terminateRequested());
        // messages() copies the scripted user's fatal errors, so this requires exactly one
        // message, not merely this one among others.
        EXPECT_EQ(rig.messages(), std::vector<std::string>{"Error in LNG_MAIN.INI"});
    } else {
        EXPECT_TRUE(ok);
        EXPECT_TRUE(rig.messages().empty());
        EXPECT_EQ(rig.language.displayNames().size(), c.kept.size());
        // No ZARN.INI is written here, so the selection falls to the first kept entry.
        EXPECT_EQ(rig.language.itemIndex(), 0);
    }
}

// The lambda turns each case's name into the test name suffix, so names must be unique and usable
// as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageFilter,
    ::testing::Values(
        FilterCase{"OnlyRetired", {"DEUTSCH2", "ROMANIAN1"}, {}},
        FilterCase{"AllTenRetired",
                   {"ITALIANO2", "ITALIANO_QUELD", "ESPA\xD1OL2", "HUNGARIAN1", "SVENSKA2",
                    "DEUTSCH2", "MAKEDONSKI1", "PORTUGUES1", "NEDERLANDS1", "ROMANIAN1"},
                   {}},
        FilterCase{
            "RetiredFirst", {"ITALIANO2", "ENGLISH1", "SLOVENSKI1"}, {"ENGLISH1", "SLOVENSKI1"}},
        FilterCase{
            "CaseSensitive", {"ITALIANO2", "deutsch2", "Romanian1"}, {"deutsch2", "Romanian1"}},
        // The retired Spanish key is the single byte 0xD1; its UTF-8 spelling is another key.
        FilterCase{"ByteD1",
                   {"ESPA\xD1OL2", "ESPA\xC3\x91OL2", "ENGLISH1"},
                   {"ESPA\xC3\x91OL2", "ENGLISH1"}},
        FilterCase{"OrderKept",
                   {"ZULU1", "DEUTSCH1", "ROMANIAN1", "ALBANIAN1"},
                   {"ZULU1", "DEUTSCH1", "ALBANIAN1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageList, MissingIndexFileEndsTheProgram) {
    ProgramDir dir;
    LanguageRig rig(dir);
    EXPECT_FALSE(rig.language.loadLanguageList());
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"Error in LNG_MAIN.INI"});
    EXPECT_EQ(dir.setting("SETUP", "Language"), "<none>");
}

struct StoredCase {
    const char* name;
    // When stored is null, no ZARN.INI is written at all, so there is no file rather than an empty
    // key.
    const char* stored; // nullptr: no key
    int expectedIndex;
};

class StoredLanguage : public ::testing::TestWithParam<StoredCase> {};

// Two languages are listed, so only 1 and 2 are in range. The cases expect the digits of the
// stored text to be read as a one-based number: "x2y", "2a" and "-2" all give 2, hence index 1.
// Zero, 3 and a number too large for 32 bits fall back to index 0.
TEST_P(StoredLanguage, SelectsByDigitsOfTheStoredNumber) {
    const auto& c = GetParam();
    ProgramDir dir;
    dir.write("LNG_MAIN.INI", indexFile({lang("ENGLISH1"), lang("SLOVENSKI1")}));
    if (c.stored)
        dir.write("ZARN.INI", std::string("[SETUP]\r\nLANGUAGE=") + c.stored + "\r\n");
    LanguageRig rig(dir);
    // ASSERT, because itemIndex has no meaning once the list has failed to load.
    ASSERT_TRUE(rig.language.loadLanguageList());
    EXPECT_EQ(rig.language.itemIndex(), c.expectedIndex);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredLanguage,
    ::testing::Values(StoredCase{"Missing", nullptr, 0}, StoredCase{"Zero", "0", 0},
                      StoredCase{"One", "1", 0}, StoredCase{"Two", "2", 1},
                      StoredCase{"BeyondList", "3", 0}, StoredCase{"NoDigits", "abc", 0},
                      StoredCase{"TrailingLetter", "2a", 1},
                      StoredCase{"DigitsAmongText", "x2y", 1}, StoredCase{"Negative", "-2", 1},
                      StoredCase{"Beyond32Bits", "4294967298", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct EntryCase {
    const char* name;
    // The first entry is always a valid ENGLISH1, so a failure can only come from this entry.
    LanguageSpec second; // the broken language, listed second
    // The exact single fatal error expected: the index file name, a carriage return, then the
    // field that failed.
    const char* message;
};

class BrokenIndexEntry : public ::testing::TestWithParam<EntryCase> {};

// Language=2 points at the broken entry. The test accepts the failure either while the list loads
// or while the language is applied. In both cases it expects termination, one message, and the
// stored language reset to "1".
TEST_P(BrokenIndexEntry, ReportsTheNameAndResetsTheLanguage) {
    const auto& c = GetParam();
    ProgramDir dir;
    dir.write("LNG_MAIN.INI", indexFile({lang("ENGLISH1"), c.second}));
    dir.write("ZARN.INI", "[SETUP]\r\nLanguage=2\r\n");
    // X.LNG is complete, so any failure comes from the index entry, not from the language file.
    dir.write("X.LNG", languageFile("x:"));
    LanguageRig rig(dir);
    // Without this, a missing text is reported but loading continues (see the BeforeStartup test);
    // with it, a failure ends the program.
    rig.language.setStartupBegun();
    // The list checks names and lcids; the file name is read when the language is opened.
    if (rig.language.loadLanguageList()) {
        EXPECT_TRUE(rig.language.applyLanguage().terminate);
    }
    EXPECT_TRUE(rig.language.terminateRequested());
    EXPECT_EQ(rig.messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(dir.setting("SETUP", "Language"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenIndexEntry,
    ::testing::Values(
        EntryCase{"NoDispName", {"X1", "", "X.LNG", "1033"}, "Error in LNG_MAIN.INI\rDispName"},
        EntryCase{"NoFile", {"X1", "X", "", "1033"}, "Error in LNG_MAIN.INI\rFile"},
        EntryCase{"NoLcid", {"X1", "X", "X.LNG", ""}, "Error in LNG_MAIN.INI\rlcid"},
        // A broken lcid stops start-up cleanly instead of leaving the program
        // half set up.
        EntryCase{"LcidNotANumber", {"X1", "X", "X.LNG", "10x"}, "Error in LNG_MAIN.INI\rlcid"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Applying a language ----

class ApplyLanguageTest : public ::testing::Test {
protected:
    // Three languages, each with its own file and lcid. Slovenian overrides Noname_8, so the
    // untitled-name test can tell the languages apart by the default file name.
    void SetUp() override {
        dir.write("LNG_MAIN.INI", indexFile({lang("ENGLISH1", "EN.LNG", "1033"),
                                             lang("SLOVENSKI1", "SL.LNG", "1060"),
                                             lang("MAK1", "MK.LNG", "1071")}));
        dir.write("EN.LNG", languageFile("en:"));
        dir.write("SL.LNG", languageFile("sl:", {{"Noname_8", "neimenovano"}}));
        dir.write("MK.LNG", languageFile("mk:"));
    }
    // Marks start-up as begun, loads the list (expected to succeed) and applies the language that
    // ZARN.INI selects, the first one when no ZARN.INI exists. currentFileName is passed through
    // to applyLanguage.
    AppliedLanguage start(LanguageRig& rig, std::string_view currentFileName = {}) {
        rig.language.setStartupBegun();
        EXPECT_TRUE(rig.language.loadLanguageList());
        return rig.language.applyLanguage(currentFileName);
    }

    // gtest builds a new fixture for each TEST_F, so every test starts from a fresh folder and may
    // rewrite files before it makes its rig.
    ProgramDir dir;
};

// With no stored setting, English is applied. The text table, dialog buttons and titles, NAMEF and
// the listed window texts must all carry the en: values of their keys.
TEST_F(ApplyLanguageTest, FillsTextTableWindowsDialogsAndNamef) {
    LanguageRig rig(dir);
    const auto applied = start(rig);
    ASSERT_FALSE(applied.terminate);
    EXPECT_TRUE(rig.messages().empty());
    EXPECT_EQ(rig.language.currentKey(), "ENGLISH1");
    EXPECT_EQ(rig.language.languageFilePath(), dir.path() + "EN.LNG");

    EXPECT_EQ(rig.texts.text("CommError_40"), "en:CommError_40");
    EXPECT_EQ(rig.texts.text("&DeleteRow_30"), "en:&DeleteRow_30");
    EXPECT_EQ(rig.texts.text("Error_30"), "en:Error_30");
    EXPECT_EQ(rig.texts.text("HintNew_30"), ""); // a hint, not a table text
    // The default file name joins Noname_8 and ExtensionVEKO_3 with a dot, and both parts come
    // from the language file.
    EXPECT_EQ(rig.texts.defaultFileName(), "en:Noname_8.en:ExtensionVEKO_3");
    EXPECT_EQ(rig.texts.buttonCaption(0), "en:&Yes_11");
    // Captions 0 through 12 make thirteen buttons, which matches the DialogButton count checked
    // below.
    EXPECT_EQ(rig.texts.buttonCaption(12), "en:&Custom_11");
    EXPECT_EQ(rig.texts.dialogTitle(4), "en:Custom_30");
    EXPECT_EQ(rig.namef.function(1), "Continuity");
    EXPECT_EQ(rig.namef.unit(1), "Ohm");

    // One expected UI text. An index or item of -1 means the text has no menu or list position.
    struct Expect {
        const char* window;
        const char* control;
        TextRole role;
        int index;
        int item;
        std::string text;
    };
    const Expect expected[] = {
        {"TForm1", "MainMenu1", TextRole::MenuItem, 0, -1, "en:&File_30"},
        {"TForm1", "MainMenu1", TextRole::MenuItem, 0, 1, "en:&Open_30"},
        {"TForm1", "MainMenu1", TextRole::MenuItem, 4, 4, "en:&About_30"},
        {"TForm1", "Popup1", TextRole::MenuItem, 5, -1, "en:&DeleteRow_30"},
        {"TForm1", "IcoReceiveR", TextRole::Hint, -1, -1, "en:HintReceiveR_30"},
        {"TProtocol", "IcoLoad", TextRole::Hint, -1, -1, "en:HintLoadImage_30"},
        {"TConfigureCOM", "OKBtn", TextRole::Caption, -1, -1, "en:&OK_11"},
        {"TConfigureCOM", "Cancel2Btn", TextRole::Caption, -1, -1, "en:&Cancel_11"},
        {"TConfigureCOM", "", TextRole::Caption, -1, -1, "en:ConfigureCOMPort_30"},
        {"TSelectLanguage", "LangGroup", TextRole::Caption, -1, -1, "en:Language_25"},
        {"TExportDlg", "RowDelimiter", TextRole::ListItem, 2, -1, "en:LF_15"},
        {"TPreview", "Zoom", TextRole::ListItem, 13, -1, "en:WholePage_12"},
        {"TPersonalData", "Picture", TextRole::WindowText, -1, -1, "en:Picture_11"},
        {"TDefaultNames", "labConnection2", TextRole::Caption, -1, -1, "en:POVEZAVA_20:"},
        {"MessageDialog", "", TextRole::DialogButton, 2, -1, "en:&OK_11"},
        {"MessageDialog", "", TextRole::DialogTitle, 1, -1, "en:Error_30"},
    };
    // ASSERT_NE stops the loop before t is dereferenced when an entry is missing, and the stream
    // names the failing window and control.
    for (const auto& e : expected) {
        const UiText* t = findUi(applied, e.window, e.control, e.role, e.index, e.item);
        ASSERT_NE(t, nullptr) << e.window << "." << e.control;
        EXPECT_EQ(t->text, e.text) << e.window << "." << e.control;
    }
    EXPECT_EQ(std::count_if(applied.uiTexts.begin(), applied.uiTexts.end(),
                            [](const UiText& t) { return t.role == TextRole::DialogButton; }),
              13);
    // The graph window's stop caption and the About box's three lines are only required.
    EXPECT_EQ(findUi(applied, "TGraphForm", "IcoExit", TextRole::Caption), nullptr);
    EXPECT_EQ(std::count_if(
                  applied.uiTexts.begin(), applied.uiTexts.end(),
                  [](const UiText& t) { return t.text.find("Internet_30") != std::string::npos; }),
              0);
}

// The cases show "$" becoming "\r" for Glava5_0 and GlavaFE2_0. It stays literal in VGlava3_0, in
// an ordinary table text and in a button caption.
TEST_F(ApplyLanguageTest, DollarBecomesLineBreakOnlyInProtocolHeadings) {
    dir.write("EN.LNG", languageFile("en:", {{"Glava5_0", "Riso$MΩ"},
                                             {"GlavaFE2_0", "m$A"},
                                             {"VGlava3_0", "Results$R"},
                                             {"CommError_40", "a$b"},
                                             {"&OK_11", "O$K"}}));
    LanguageRig rig(dir);
    const auto applied = start(rig);
    ASSERT_FALSE(applied.terminate);
    EXPECT_EQ(rig.texts.text("Glava5_0"), "Riso\rMΩ");
    EXPECT_EQ(rig.texts.text("GlavaFE2_0"), "m\rA");
    EXPECT_EQ(rig.texts.text("VGlava3_0"), "Results$R");
    EXPECT_EQ(rig.texts.text("CommError_40"), "a$b");
    EXPECT_EQ(findUi(applied, "TConfigureCOM", "OKBtn", TextRole::Caption)->text, "O$K");
}

// Texts a file made for another edition lacks: the file's text when it has one, else English,
// and no "Error in LANGUAGE.INI".
TEST_F(ApplyLanguageTest, OptionalTextsTakeTheFilesOrElseEnglish) {
    // The insertion lands before [PROTOCOL], that is inside [LANGUAGE]. HelpFileMissing_40 is
    // present with an empty value, which must count as absent and take the fallback.
    std::string file = languageFile("en:");
    file.insert(file.find("[PROTOCOL]"), "NoHelpFile_40=en:no help\r\nHelpFileMissing_40=\r\n");
    dir.write("EN.LNG", file);
    LanguageRig rig(dir);
    ASSERT_FALSE(start(rig).terminate);
    EXPECT_EQ(rig.language.readOptionalText("NoHelpFile_40", "English"), "en:no help");
    EXPECT_EQ(rig.language.readOptionalText("HelpFileMissing_40", "English"), "English");
    EXPECT_EQ(rig.language.readOptionalText("NotThere_40", "English"), "English");
    EXPECT_TRUE(rig.messages().empty());
    EXPECT_FALSE(rig.language.terminateRequested());
}

// Worked cases: Wait_25 at 150 characters is cut to 100 in the table. The unit keys GlavaE3_0 and
// GlavaS2E1_0 at 25 are cut to 20. Glava3_0 keeps all 25. The window caption and menu item keep
// the full 150.
TEST_F(ApplyLanguageTest, OnlyTheTextTableCutsToCapacity) {
    const std::string long150(150, 'w');
    const std::string unit25 = "abcdefghijklmnopqrstuvwxy";
    dir.write("EN.LNG", languageFile("en:", {{"Wait_25", long150},
                                             {"&File_30", long150},
                                             {"GlavaE3_0", unit25},
                                             {"GlavaS2E1_0", unit25},
                                             {"Glava3_0", unit25}}));
    LanguageRig rig(dir);
    const auto applied = start(rig);
    ASSERT_FALSE(applied.terminate);
    EXPECT_EQ(rig.texts.text("Wait_25"), std::string(100, 'w'));
    EXPECT_EQ(findUi(applied, "TConfigureCOM", "WaitLab", TextRole::Caption)->text, long150);
    EXPECT_EQ(findUi(applied, "TForm1", "MainMenu1", TextRole::MenuItem, 0)->text, long150);
    EXPECT_EQ(rig.texts.text("GlavaE3_0"), unit25.substr(0, 20));
    EXPECT_EQ(rig.texts.text("GlavaS2E1_0"), unit25.substr(0, 20));
    EXPECT_EQ(rig.texts.text("Glava3_0"), unit25); // a heading, not a unit
}

// Keys this program added are optional: a language file written for the classic key list
// loads without them and shows the English texts; a file that has them shows its own.
TEST_F(ApplyLanguageTest, AddedKeysAreOptionalWithEnglishFallbacks) {
    LanguageRig rig(dir);
    ASSERT_FALSE(start(rig).terminate);
    EXPECT_TRUE(rig.messages().empty());
    // languageFile writes only required keys, so these two come from the English fallbacks of the
    // plan.
    EXPECT_EQ(rig.texts.text("SaveAsPdf_30"), "Save as PDF...");
    EXPECT_EQ(rig.texts.text("PdfFiles_13"), "PDF files");
    // Each optional step needs a non-empty fallback and must be absent from the required list;
    // otherwise a classic file would be reported as broken.
    for (const auto& step : languageKeyPlan()) {
        if (step.optional) {
            EXPECT_FALSE(step.fallback.empty()) << step.key;
            EXPECT_EQ(
                std::count(requiredLanguageKeys().begin(), requiredLanguageKeys().end(), step.key),
                0)
                << step.key;
        }
    }

    std::string file = languageFile("en:");
    // SaveAsPdf_30 gets its own value while PdfFiles_13 is empty. A second rig, own, reads the
    // rewritten file.
    file.insert(file.find("[PROTOCOL]"), "SaveAsPdf_30=Als PDF speichern...\r\nPdfFiles_13=\r\n");
    dir.write("EN.LNG", file);
    LanguageRig own(dir);
    ASSERT_FALSE(start(own).terminate);
    EXPECT_EQ(own.texts.text("SaveAsPdf_30"), "Als PDF speichern...");
    EXPECT_EQ(own.texts.text("PdfFiles_13"), "PDF files"); // empty counts as missing
}

// The five heading entries are filled with "stale" before loading. Afterwards all must be empty,
// including GlavaS1E4_0, even though the file gives it "from file", so these keys are cleared
// whatever the file holds.
TEST_F(ApplyLanguageTest, EmptyHeadingEntriesAreClearedOnEveryLoad) {
    LanguageRig rig(dir);
    for (const char* key : {"GlavaE0_0", "GlavaFE0_0", "GlavaS1E0_0", "GlavaS1E4_0", "GlavaS2E0_0"})
        rig.texts.set(key, "stale");
    dir.write("EN.LNG", languageFile("en:", {{"GlavaS1E4_0", "from file"}}));
    ASSERT_FALSE(start(rig).terminate);
    for (const char* key : {"GlavaE0_0", "GlavaFE0_0", "GlavaS1E0_0", "GlavaS1E4_0", "GlavaS2E0_0"})
        EXPECT_EQ(rig.texts.text(key), "") << key;
}

struct MissingCase {
    const char* name;
    const char* key;
    // Null when the missing key is the last one read, so no later table key exists to check.
    const char* tableKeyAfter; // a text-table key read later, or nullptr
};

class MissingLanguageKey : public ::testing::TestWithParam<MissingCase> {};

// Language=2 selects SL.LNG, which lacks the key because of its empty override. One message naming
// the key is expected, the stored language goes back to "1", and nothing read later is applied.
TEST_P(MissingLanguageKey, EndsTheProgramAfterStartupBegan) {
    ProgramDir dir;
    dir.write("LNG_MAIN.INI",
              indexFile({lang("ENGLISH1", "EN.LNG"), lang("SLOVENSKI1", "SL.LNG")}));
    dir.write("ZARN.INI", "[SETUP]\r\nLanguage=2\r\n");
    dir.write("SL.LNG", languageFile("sl:", {{GetParam().key, ""}}));
    LanguageRig rig(dir);
    rig.language.setStartupBegun();
    ASSERT_TRUE(rig.language.loadLanguageList());
    // Confirms that the broken Slovenian file is the one being applied, not the complete English
    // one.
    ASSERT_EQ(rig.language.itemIndex(), 1);
    const auto applied = rig.language.applyLanguage();
    EXPECT_TRUE(applied.terminate);
    EXPECT_TRUE(rig.language.terminateRequested());
    EXPECT_EQ(rig.messages(),
              std::vector<std::string>{std::string("Error in LANGUAGE.INI\r") + GetParam().key});
    EXPECT_EQ(dir.setting("SETUP", "Language"), "1");
    // Nothing after the failing key is applied, NAMEF included.
    if (GetParam().tableKeyAfter) {
        EXPECT_EQ(rig.texts.text(GetParam().tableKeyAfter), "");
    }
    // NAMEF would give "Continuity" if it were read, so an empty function shows that loading
    // stopped before it.
    EXPECT_EQ(rig.namef.function(1), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, MissingLanguageKey,
                         ::testing::Values(MissingCase{"First", "ExtensionVEKO_3", "CommError_40"},
                                           MissingCase{"Hint", "HintNew_30", "Glava0_0"},
                                           MissingCase{"OnlyRequired", "Email_30", "NoResult_20"},
                                           MissingCase{"Last", "WholePage_12", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys beyond the required ones (the comparison's texts): a language file written before them
// still loads, showing the English fallback; a file that has one shows its own text.
TEST_F(ApplyLanguageTest, OptionalKeysFallBackWithoutEndingTheProgram) {
    std::string file = languageFile("sl:");
    // Inserts right after the first line, the [LANGUAGE] header, so the optional key sits in the
    // section that is read for texts.
    file.insert(file.find('\n') + 1, "CmpChanged_20=spremenjeno\r\n");
    dir.write("SL.LNG", file);
    dir.write("ZARN.INI", "[SETUP]\r\nLanguage=2\r\n");
    LanguageRig rig(dir);
    const auto applied = start(rig);
    ASSERT_FALSE(applied.terminate);
    EXPECT_TRUE(rig.messages().empty());
    EXPECT_EQ(rig.texts.text("CmpChanged_20"), "spremenjeno");
    // CmpGone_20 is not in the file, so the English fallback shows.
    EXPECT_EQ(rig.texts.text("CmpGone_20"), "gone");
    const auto& required = requiredLanguageKeys();
    for (const auto& step : languageKeyPlan()) {
        if (step.optional) {
            EXPECT_FALSE(step.fallback.empty()) << step.key;
            EXPECT_EQ(std::find(required.begin(), required.end(), step.key), required.end())
                << step.key;
        }
    }
}

// With SL.LNG deleted, the first read fails. The message names ExtensionVEKO_3, which the key-plan
// test pins as the first required key.
TEST_F(ApplyLanguageTest, MissingFileReportsTheFirstKey) {
    dir.write("ZARN.INI", "[SETUP]\r\nLanguage=2\r\n");
    std::filesystem::remove(dir.path() + "SL.LNG");
    LanguageRig rig(dir);
    EXPECT_TRUE(start(rig).terminate);
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"Error in LANGUAGE.INI\rExtensionVEKO_3"});
    EXPECT_EQ(dir.setting("SETUP", "Language"), "1");
}

// Start-up is not marked as begun. Each missing key is reported on every read, and loading goes
// on: the missing texts end up empty, even over "old", while later texts and NAMEF are applied.
// The stored language still ends as "1".
TEST_F(ApplyLanguageTest, BeforeStartupMissingTextsStayEmptyAndLoadingGoesOn) {
    dir.write("EN.LNG", languageFile("en:", {{"CommError_40", ""}, {"&OK_11", ""}}));
    LanguageRig rig(dir);
    ASSERT_TRUE(rig.language.loadLanguageList());
    rig.texts.set("CommError_40", "old");
    const auto applied = rig.language.applyLanguage();
    EXPECT_FALSE(applied.terminate);
    EXPECT_FALSE(rig.language.terminateRequested());
    // &OK_11 is read in nine places; each read reports it.
    const auto messages = rig.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Error in LANGUAGE.INI\rCommError_40");
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Error in LANGUAGE.INI\r&OK_11"), 9);
    EXPECT_EQ(rig.texts.text("CommError_40"), "");
    // Button 2 is the one taken from &OK_11 (see the MessageDialog entry above), so it is empty as
    // well.
    EXPECT_EQ(rig.texts.buttonCaption(2), "");
    EXPECT_EQ(rig.texts.text("TextFiles_12"), "en:TextFiles_12");
    EXPECT_EQ(rig.namef.function(1), "Continuity");
    EXPECT_EQ(dir.setting("SETUP", "Language"), "1");
}

// A NAMEF section that holds only a comment line counts as empty and ends the program with "Error
// in NAMEF".
TEST_F(ApplyLanguageTest, EmptyNamefSectionEndsTheProgram) {
    dir.write("EN.LNG", languageFile("en:", {}, "; no entries\r\n"));
    LanguageRig rig(dir);
    EXPECT_TRUE(start(rig).terminate);
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"Error in NAMEF"});
}

// Applying with an empty name leaves it empty. Passing the English untitled name after Slovenian
// is chosen replaces it with Slovenian's default name, while a real path is returned unchanged.
TEST_F(ApplyLanguageTest, UntitledStructureTakesTheNewLanguagesName) {
    LanguageRig rig(dir);
    auto applied = start(rig, "");
    ASSERT_FALSE(applied.terminate);
    const std::string englishUntitled = rig.texts.defaultFileName();
    EXPECT_EQ(applied.currentFileName, ""); // no structure yet: stays empty

    LanguageSelection dialog(rig.language);
    dialog.activate();
    dialog.choose(1);
    applied = dialog.ok(englishUntitled);
    ASSERT_FALSE(applied.terminate);
    EXPECT_EQ(applied.currentFileName, "neimenovano.sl:ExtensionVEKO_3");

    dialog.activate();
    dialog.choose(0);
    applied = dialog.ok("/home/user/plant.zrn");
    EXPECT_EQ(applied.currentFileName, "/home/user/plant.zrn");
}

// Choosing and then closing without ok works as Cancel: index, stored setting and texts stay as
// they were. ok then stores the one-based choice "2" and applies Slovenian.
TEST_F(ApplyLanguageTest, SelectLanguageOkStoresThenAppliesAndCancelChangesNothing) {
    LanguageRig rig(dir);
    ASSERT_FALSE(start(rig).terminate);
    LanguageSelection dialog(rig.language);

    dialog.activate();
    dialog.choose(2);
    dialog.closeQuery(); // Cancel
    EXPECT_EQ(rig.language.itemIndex(), 0);
    EXPECT_EQ(dir.setting("SETUP", "Language"), "<none>");
    EXPECT_EQ(rig.texts.text("CommError_40"), "en:CommError_40");

    dialog.activate();
    dialog.choose(1);
    const auto applied = dialog.ok("");
    dialog.closeQuery();
    EXPECT_FALSE(applied.terminate);
    EXPECT_EQ(rig.language.itemIndex(), 1);
    EXPECT_EQ(dir.setting("SETUP", "Language"), "2");
    EXPECT_EQ(rig.texts.text("CommError_40"), "sl:CommError_40");
    EXPECT_EQ(rig.language.currentKey(), "SLOVENSKI1");
}

// MK.LNG lacks Low_15 and start-up has begun, so ok ends the program. The stored setting is "1",
// not "3" for the chosen entry.
TEST_F(ApplyLanguageTest, BrokenChoiceIsNotStored) {
    dir.write("MK.LNG", languageFile("mk:", {{"Low_15", ""}}));
    LanguageRig rig(dir);
    ASSERT_FALSE(start(rig).terminate);
    LanguageSelection dialog(rig.language);
    dialog.activate();
    dialog.choose(2);
    EXPECT_TRUE(dialog.ok("").terminate);
    EXPECT_EQ(dir.setting("SETUP", "Language"), "1");
}

TEST_F(ApplyLanguageTest, CharsetFollowsTheLcid) {
    // The third entry is MAK1, whose index lcid 1071 the test expects to map to charset 204. Every
    // other lcid tried, including 0, maps to 1.
    dir.write("ZARN.INI", "[SETUP]\r\nLanguage=3\r\n");
    LanguageRig rig(dir);
    const auto applied = start(rig);
    ASSERT_FALSE(applied.terminate);
    EXPECT_EQ(applied.charset, 204);
    EXPECT_EQ(rig.language.lcid(), 1071);

    for (auto [lcid, charset] : {std::pair{1071, 204}, {1049, 1}, {1060, 1}, {1033, 1}, {0, 1}})
        EXPECT_EQ(TLanguage::charsetForLcid(lcid), charset) << lcid;
}

// The required keys must be unique and run from ExtensionVEKO_3 to ExtensionINSTAL_3. Every plan
// step needs a key, and every step sent to the UI needs a window.
TEST(LanguageKeys, PlanCoversEveryKeyWithValidTargets) {
    const auto& required = requiredLanguageKeys();
    EXPECT_EQ(required.size(), std::set<std::string>(required.begin(), required.end()).size());
    EXPECT_EQ(required.front(), "ExtensionVEKO_3");
    EXPECT_EQ(required.back(), "ExtensionINSTAL_3");
    for (const auto& step : languageKeyPlan()) {
        EXPECT_FALSE(step.key.empty());
        if (step.toUi) {
            EXPECT_FALSE(step.window.empty()) << step.key;
        }
    }
    // The expected protocol key count is written as a sum of groups and comes to 109.
    EXPECT_EQ(protocolTextKeys().size(), 21u + 9 + 29 + 33 + 9 + 6 + 2);
}
