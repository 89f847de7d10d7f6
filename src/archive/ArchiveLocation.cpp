// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArchiveLocation.h"

#include <cstdlib>

namespace zarn::archive {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Replaces the value after every "password=" (a query parameter or a key of a key=value
// string) up to the next separator.
void redactKeyValue(std::string& text) {
    static constexpr std::string_view key = "password=";
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        const size_t start = at + key.size();
        size_t end = start;
        if (end < text.size() && text[end] == '\'') {
            // A quoted value of a key=value string; \' stands for a quote inside it.
            ++end;
            while (end < text.size() && text[end] != '\'')
                end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, text.size());
        } else {
            while (end < text.size() && text[end] != '&' && text[end] != ' ')
                ++end;
        }
        text.replace(start, end - start, "***");
        at = start + 3;
    }
}

} // namespace

std::string Location::shown() const {
    return kind == Kind::Postgres ? redactPassword(target) : target;
}

std::string redactPassword(std::string_view text) {
    std::string out(text);
    const size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const size_t authority = scheme + 3;
        size_t end = out.find_first_of("/?", authority);
        if (end == std::string::npos)
            end = out.size();
        // The last "@" of the authority ends the user information; a password may hold "@"
        // only percent-encoded, but be safe with a raw one too.
        const size_t at = out.rfind('@', end == 0 ? 0 : end - 1);
        if (at != std::string::npos && at >= authority) {
            const size_t colon = out.find(':', authority);
            if (colon != std::string::npos && colon < at)
                out.replace(colon + 1, at - colon - 1, "***");
        }
    }
    redactKeyValue(out);
    return out;
}

std::string defaultArchiveFile() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        base = "/tmp";
    }
    if (base.back() != '/')
        base += '/';
    return base + "zarn/archive.sqlite";
}

Location parseLocation(std::string_view text) {
    if (startsWith(text, "postgresql://") || startsWith(text, "postgres://"))
        return {Location::Kind::Postgres, std::string(text)};
    if (startsWith(text, "sqlite:"))
        text.remove_prefix(7);
    return {Location::Kind::Sqlite, std::string(text)};
}

Location archiveLocation(const std::optional<std::string>& given) {
    if (given && !given->empty())
        return parseLocation(*given);
    if (const char* env = std::getenv("ZARN_ARCHIVE"); env && *env)
        return parseLocation(env);
    return {Location::Kind::Sqlite, defaultArchiveFile()};
}

} // namespace zarn::archive
