// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/lang/TextEncoding.h"

#include "core/base/TextRoutines.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zarn {

size_t utf8SequenceLength(std::string_view bytes, size_t at) {
    if (at >= bytes.size())
        return 0;
    const auto b0 = static_cast<unsigned char>(bytes[at]);
    if (b0 < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0)
            low = 0xA0; // overlong
        if (b0 == 0xED)
            high = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            low = 0x90;
        if (b0 == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    if (bytes.size() - at < length)
        return 0;
    const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
    if (b1 < low || b1 > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((static_cast<unsigned char>(bytes[at + k]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

bool isValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        // ASCII runs are the common case: no call per byte for them.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const size_t length = utf8SequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string escapeControls(std::string_view text, std::string_view keep) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](unsigned char b) {
        out += "\\x";
        out += Digits[b >> 4];
        out += Digits[b & 0xF];
    };
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t length = utf8SequenceLength(text, i);
        const bool c0 = b < 0x20 || b == 0x7F;
        // U+0080..U+009F: C2 80..C2 9F.
        const bool c1 = length == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (length == 0 || (c0 && keep.find(text[i]) == std::string_view::npos) || c1) {
            for (size_t k = 0; k < std::max<size_t>(length, 1); ++k)
                escape(static_cast<unsigned char>(text[i + k]));
            i += std::max<size_t>(length, 1);
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

int codePageForLcid(int lcid) {
    const int primary = lcid & 0x3FF;
    switch (primary) {
    case 0x19: // Russian
    case 0x2F: // Macedonian
    case 0x02: // Bulgarian
    case 0x22: // Ukrainian
    case 0x23: // Belarusian
        return 1251;
    case 0x1A: // Croatian, Serbian and Bosnian share a primary id; the sub-language decides
        switch (lcid) {
        case 0x0C1A: // Serbian Cyrillic (Serbia and Montenegro)
        case 0x1C1A: // Serbian Cyrillic (Bosnia)
        case 0x201A: // Bosnian Cyrillic
        case 0x281A: // Serbian Cyrillic (Serbia)
        case 0x301A: // Serbian Cyrillic (Montenegro)
            return 1251;
        default:
            return 1250;
        }
    case 0x24: // Slovenian
    case 0x05: // Czech
    case 0x1B: // Slovak
    case 0x15: // Polish
    case 0x0E: // Hungarian
    case 0x18: // Romanian
    case 0x1C: // Albanian
        return 1250;
    default:
        return 1252;
    }
}

std::string_view languageCodeForLcid(int lcid) {
    // Indexed by the primary language id (the low ten bits).
    static constexpr std::string_view codes[] = {
        "",   "ar", "bg", "ca", "zh", "cs", "da", "de", "el", "en", "es", "fi",
        "fr", "he", "hu", "is", "it", "ja", "ko", "nl", "nb", "pl", "pt", "rm",
        "ro", "ru", "hr", "sk", "sq", "sv", "th", "tr", "ur", "id", "uk", "be",
        "sl", "et", "lv", "lt", "tg", "fa", "vi", "hy", "az", "eu", "",   "mk"};
    const int primary = lcid & 0x3FF;
    if (lcid < 0 || primary >= static_cast<int>(std::size(codes)))
        return {};
    // Croatian, Serbian and Bosnian share 0x1A; the sub-language tells them apart.
    if (primary == 0x1A) {
        switch (lcid) {
        case 0x041A: // Croatian
        case 0x101A: // Croatian (Bosnia)
            return "hr";
        case 0x141A: // Bosnian Latin
        case 0x201A: // Bosnian Cyrillic
            return "bs";
        default:
            return "sr";
        }
    }
    // Norwegian Nynorsk shares 0x14 with Bokmål.
    if (lcid == 0x0814)
        return "nn";
    return codes[primary];
}

namespace {

// One converter per direction and code page, opened on first use. iconv_t keeps state between
// calls, so the converters are used under a lock.
class Converters {
public:
    ~Converters() {
        for (auto& [names, cd] : converters_) {
            if (cd != invalid())
                iconv_close(cd);
        }
    }

    // The text in the code page; nothing when a character has no byte there.
    std::optional<std::string> encode(std::string_view utf8, int codePage) {
        std::lock_guard lock(mutex_);
        iconv_t cd = converter("WINDOWS-" + std::to_string(codePage), "UTF-8");
        if (cd == invalid())
            return std::nullopt;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string in(utf8);
        std::string out(utf8.size(), '\0'); // single-byte output is never longer
        char* inPtr = in.data();
        size_t inLeft = in.size();
        char* outPtr = out.data();
        size_t outLeft = out.size();
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r == static_cast<size_t>(-1) || inLeft != 0)
            return std::nullopt;
        out.resize(out.size() - outLeft);
        return out;
    }

    std::string decode(std::string_view bytes, int codePage) {
        std::lock_guard lock(mutex_);
        iconv_t cd = converter("UTF-8", "WINDOWS-" + std::to_string(codePage));
        std::string out;
        out.reserve(bytes.size() * 2);
        if (cd == invalid()) {
            appendAsReplacement(bytes, out);
            return out;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[256];
        size_t i = 0;
        while (i < bytes.size()) {
            // Convert one byte at a time: single-byte code pages map each byte on its own,
            // and an unmapped byte then costs exactly one replacement character.
            char in = bytes[i];
            char* inPtr = &in;
            size_t inLeft = 1;
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
            if (r == static_cast<size_t>(-1) || inLeft != 0) {
                out += "\xEF\xBF\xBD";
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            } else {
                out.append(buffer, static_cast<size_t>(outPtr - buffer));
            }
            ++i;
        }
        return out;
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    static void appendAsReplacement(std::string_view bytes, std::string& out) {
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                out += "\xEF\xBF\xBD";
        }
    }

    iconv_t converter(const std::string& to, const std::string& from) {
        auto it = converters_.find({to, from});
        if (it == converters_.end())
            it = converters_.emplace(std::pair{to, from}, iconv_open(to.c_str(), from.c_str()))
                     .first;
        return it->second;
    }

    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, iconv_t> converters_; // by (to, from)
};

Converters& converters() {
    static Converters instance;
    return instance;
}

} // namespace

std::string fromCodePage(std::string_view bytes, int codePage) {
    return converters().decode(bytes, codePage);
}

std::string displayText(std::string_view bytes, int codePage) {
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return fromCodePage(bytes, codePage);
}

std::string utf8Message(std::string_view pattern, std::initializer_list<std::string_view> args,
                        int codePage) {
    std::vector<std::string> decoded;
    decoded.reserve(args.size());
    for (std::string_view arg : args)
        decoded.push_back(displayText(arg, codePage));
    const std::vector<std::string_view> views(decoded.begin(), decoded.end());
    return text::withArgs(displayText(pattern, codePage), views);
}

std::string storedText(std::string_view typed, int codePage) {
    const bool ascii = std::all_of(typed.begin(), typed.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || !isValidUtf8(typed))
        return std::string(typed);
    auto encoded = converters().encode(typed, codePage);
    // Code-page bytes that happen to form valid UTF-8 would be shown as other text.
    if (!encoded || displayText(*encoded, codePage) != typed)
        return std::string(typed);
    return std::move(*encoded);
}

std::string storedText(std::string_view typed, std::string_view original, int codePage) {
    if (displayText(original, codePage) == typed)
        return std::string(original);
    return storedText(typed, codePage);
}

} // namespace zarn
