// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/IniFile.h"

#include "core/base/TextRoutines.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using zarn::IniDocument;

// Sections and keys match without regard to case. A leading UTF-8 byte-order mark and CRLF line
// ends do not hide the first section. Only the first section of a name is searched, and BAUD sits
// in the second [setup].
TEST(IniDocument, PrivateProfileLookup) {
    IniDocument doc("\xEF\xBB\xBF[Setup]\r\nCOM = 3 \r\ncom=9\r\n; BAUD=1\r\nnoequals\r\n"
                    "[setup]\r\nBAUD=2\r\n[Other]\nA=1\nB=\nC= x y \n");
    EXPECT_EQ(doc.read("SETUP", "com", "-1"), "3");   // first match wins, trimmed
    EXPECT_EQ(doc.read("SETUP", "BAUD", "-1"), "-1"); // comment and second section ignored
    EXPECT_EQ(doc.read("other", "b", "dflt"), "");    // present but empty
    EXPECT_EQ(doc.read("other", "missing", "dflt"), "dflt");
    EXPECT_EQ(doc.read("nosection", "A", "d"), "d");
    EXPECT_EQ(doc.read("Other", "C"), "x y");
    // keys lists a section's keys in file order, and keys that differ only in case are listed
    // separately.
    EXPECT_EQ(doc.keys("OTHER"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(doc.keys("setup"), (std::vector<std::string>{"COM", "com"}));
}

TEST(IniDocument, ValuesOfASectionAreWhatFindGivesForEachKey) {
    IniDocument doc("[P]\r\nKey1 = a \r\nkey1=second\r\n; Hidden=x\r\nnoequals\r\nEmpty=\r\n"
                    "K\xC3\xA4y=\xC3\xA4\r\n[p]\r\nLater=1\r\n[Q]\r\nKey1=q\r\n");
    // values maps each lower-cased key of the first [P] to its first value. That gives three keys:
    // key1, empty, and the key with a non-ASCII letter. Later, which is in the second [p], is left
    // out.
    const auto values = doc.values("p");
    EXPECT_EQ(values.size(), 3u);
    for (const char* key : {"Key1", "KEY1", "key1", "Empty", "EMPTY", "K\xC3\xA4y", "Hidden",
                            "Later", "noequals", "missing"}) {
        const auto found = doc.find("P", key);
        // Only ASCII letters are lowered, so the two UTF-8 bytes of the key stay as they are.
        const auto it = values.find(zarn::text::lowerAscii(key));
        EXPECT_EQ(it != values.end(), found.has_value()) << key;
        if (found && it != values.end()) {
            EXPECT_EQ(it->second, *found) << key;
        }
    }
    // A missing section gives an empty map.
    EXPECT_TRUE(doc.values("none").empty());
}

TEST(IniDocument, WriteKeepsEveryOtherLineByteForByte) {
    const std::string original = "; head\r\n[A]\r\nx = 1 \r\n\r\n[B]\r\ny=\xE8\x9A\r\n";
    IniDocument doc(original);
    // The first matching line is rewritten as key=value with the key spelled as given here; its
    // spaces go, and every other byte stays.
    doc.write("a", "X", "2");
    EXPECT_EQ(doc.bytes(), "; head\r\n[A]\r\nX=2\r\n\r\n[B]\r\ny=\xE8\x9A\r\n");
    // A new key goes right after the section's last key line, before the blank line.
    doc.write("A", "new", "v");
    EXPECT_EQ(doc.bytes(), "; head\r\n[A]\r\nX=2\r\nnew=v\r\n\r\n[B]\r\ny=\xE8\x9A\r\n");
    // A missing section is appended at the end, using the document's CRLF line ends.
    doc.write("C", "k", "z");
    EXPECT_EQ(doc.bytes(),
              "; head\r\n[A]\r\nX=2\r\nnew=v\r\n\r\n[B]\r\ny=\xE8\x9A\r\n[C]\r\nk=z\r\n");

    // A last line without a line end gets one before the new key, an LF here.
    IniDocument unterminated("[S]\nk=1");
    unterminated.write("S", "j", "2");
    EXPECT_EQ(unterminated.bytes(), "[S]\nk=1\nj=2\n");

    // An empty document gets LF line ends.
    IniDocument empty;
    empty.write("SETUP", "COM", "3");
    EXPECT_EQ(empty.bytes(), "[SETUP]\nCOM=3\n");
}

TEST(PrivateProfile, CreatesFileAndIgnoresFailedWrites) {
    const zarn::test::TempDir dir("zarn-ini");
    // The file does not exist yet; the first write creates it.
    zarn::PrivateProfile profile(dir.file("ZARN.INI"));
    EXPECT_EQ(profile.read("SETUP", "COM", "-1"), "-1");
    profile.write("SETUP", "COM", "3");
    profile.write("SETUP", "BAUD", "4");
    EXPECT_EQ(profile.read("setup", "com", "-1"), "3");
    EXPECT_EQ(profile.read("SETUP", "BAUD", "-1"), "4");

    zarn::PrivateProfile nowhere(dir.file("missing/ZARN.INI"));
    nowhere.write("SETUP", "COM", "1"); // must not throw
    // A write that failed leaves nothing to read back, so the default comes.
    EXPECT_EQ(nowhere.read("SETUP", "COM", "-1"), "-1");
}

// Settings are read by the bounded reader: a FIFO of that name gives nothing at once instead of
// a wait, and settings that are there but cannot be read are not replaced by one key.
TEST(PrivateProfile, SettingsThatCannotBeReadAreNeitherWaitedForNorReplaced) {
    const zarn::test::TempDir dir("zarn-ini");
    const std::string fifo = dir.file("ZARN.INI");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Loading a FIFO fails at once instead of waiting for a writer.
    EXPECT_FALSE(IniDocument::load(fifo));
    zarn::PrivateProfile profile(fifo);
    EXPECT_EQ(profile.read("SETUP", "COM", "-1"), "-1");
    profile.write("SETUP", "COM", "3");
    // The write does not put a regular file in the FIFO's place.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    const std::string folder = dir.file("FOLDER.INI");
    std::filesystem::create_directory(folder);
    // A folder under the settings name is left as it is by a write.
    zarn::PrivateProfile(folder).write("SETUP", "COM", "3");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
