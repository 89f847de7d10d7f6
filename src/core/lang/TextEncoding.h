// SPDX-License-Identifier: GPL-3.0-or-later
// Stored text to display text, and typed text to stored text.
//
// The core keeps every text as the bytes it was read or received as. The program's texts are
// single-byte texts in the Windows code page of their language: files travel to the
// instruments' other software, which reads them that way. The shipped language files are
// UTF-8. For display a text is read as UTF-8 when it is valid UTF-8, and otherwise decoded
// with the code page of the language in use, so old files are shown correctly and written
// back unchanged. What the user types is stored in the code page when every character has a
// byte there, and as UTF-8 only when one has not, so nothing typed is lost.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zarn {

// What a UTF-8 file may begin with to say that it is UTF-8.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF). Plain ASCII is valid UTF-8.
bool isValidUtf8(std::string_view bytes);

// The length of the well-formed UTF-8 sequence that starts at bytes[at] (1 for ASCII), or 0
// when none starts there (also when at is past the end). isValidUtf8 is this over the whole.
size_t utf8SequenceLength(std::string_view bytes, size_t at);

// Text for a terminal, where a control byte would move the cursor, clear the screen or
// retitle the window: valid UTF-8 stays as it is; every control character (C0, DEL and the C1
// range U+0080..U+009F) and every byte that is not part of valid UTF-8 is shown as \xNN, one
// escape per byte. Characters in `keep` (plain ASCII, e.g. "\r") stay for the caller.
std::string escapeControls(std::string_view text, std::string_view keep = {});

// The Windows ANSI code page of a locale id: 1251 for Cyrillic languages (Russian 1049,
// Macedonian 1071, Bulgarian 1026, Serbian Cyrillic 3098, ...), 1250 for Central European ones
// (Slovenian 1060, Croatian, Czech, Slovak, Polish, Hungarian, Romanian, Serbian Latin, ...),
// 1252 for all others.
int codePageForLcid(int lcid);

// The ISO 639-1 code of a locale id's language ("en" for 1033, "de" for 1031, "sl" for 1060,
// "sr" for Serbian Latin and Cyrillic alike); "" for a language the table does not know.
std::string_view languageCodeForLcid(int lcid);

// The bytes as UTF-8: unchanged when already valid UTF-8, else decoded from `codePage`
// (1250, 1251 or 1252). Bytes the code page leaves undefined become U+FFFD.
std::string displayText(std::string_view bytes, int codePage);

// A message of the program, always UTF-8: `pattern` (a language text) with its places %1 .. %9
// filled by `args` (names and values as a document holds them, text::withArgs), each of them
// read as displayText reads it. This is where the language's texts meet the document's: a
// message never joins UTF-8 with a name in the code page, which no reader could show whole.
std::string utf8Message(std::string_view pattern, std::initializer_list<std::string_view> args,
                        int codePage);

// The bytes decoded from `codePage` as they are, for bytes already known not to be UTF-8.
std::string fromCodePage(std::string_view bytes, int codePage);

// As above, with the code page of the locale id.
inline std::string displayTextForLcid(std::string_view bytes, int lcid) {
    return displayText(bytes, codePageForLcid(lcid));
}

// Typed text (UTF-8) as the bytes to store: encoded in `codePage` when every character has a
// byte there and the bytes show as the same text again; otherwise the UTF-8 unchanged.
std::string storedText(std::string_view typed, int codePage);

// As above, but a text the user left as `original` shows keeps the original bytes, even
// bytes the code page does not define.
std::string storedText(std::string_view typed, std::string_view original, int codePage);

} // namespace zarn
