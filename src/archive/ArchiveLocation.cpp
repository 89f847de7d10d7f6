// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArchiveLocation.h"

#include "core/lang/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace zarn::archive {

namespace {

// What separates the words of a message or a connection string.
constexpr std::string_view Space = " \t\r\n";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The scheme of a text shaped like a URL ("name:", the name beginning with a letter and
// holding letters, digits, "+", "-" and "."), in lower case; empty when there is none.
std::string schemeOf(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return {};
    size_t i = 0;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) ||
                               text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    if (i == text.size() || text[i] != ':')
        return {};
    return lowered(text.substr(0, i));
}

bool isPostgresScheme(std::string_view scheme) {
    return scheme == "postgresql" || scheme == "postgres";
}

// A PostgreSQL URL: its scheme in any case, then "//".
bool isUrl(std::string_view text) {
    const std::string scheme = schemeOf(text);
    return isPostgresScheme(scheme) && text.substr(scheme.size() + 1, 2) == "//";
}

// A libpq connection string: "keyword=value ..." (spaces allowed around "=").
bool isKeyValue(std::string_view text) {
    size_t i = text.find_first_not_of(" \t\n");
    const size_t start = i;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
        ++i;
    if (i == start || i == std::string_view::npos)
        return false;
    i = text.find_first_not_of(" \t\n", i);
    return i != std::string_view::npos && text[i] == '=';
}

// The span [first, end) of a URL's password: from the first ":" of the user information to
// its last "@". libpq ends the user information at the first "@" or "/", so a password with a
// raw "@", "/" or "?" would be cut short by a stricter reading; the wider span masks a little
// more than the password for some odd URLs, never less.
std::optional<std::pair<size_t, size_t>> urlPassword(std::string_view text) {
    if (!isUrl(text))
        return std::nullopt;
    const size_t authority = text.find("://") + 3;
    const size_t at = text.rfind('@');
    if (at == std::string_view::npos || at < authority)
        return std::nullopt;
    const size_t colon = text.find(':', authority);
    if (colon == std::string_view::npos || colon > at)
        return std::nullopt;
    return std::pair{colon + 1, at};
}

struct Span {
    size_t first = 0;
    size_t end = 0;
};

// The "PASSWORD" of every word shaped like "SCHEME://USER:PASSWORD@HOST...", whether the word
// parses or not: a mistyped scheme ("postgresq://", "postgresql:/", "postgresql:USER:PW@HOST")
// or a URL inside a connection string ("dbname=postgresql://..."). Without "://" the span
// begins at the word's first ":" (after a leading "keyword="), which masks the user as well
// where the scheme lacks its slashes: more than the password, never less.
std::vector<Span> userInfoPasswords(std::string_view text) {
    std::vector<Span> out;
    size_t word = 0;
    while ((word = text.find_first_not_of(Space, word)) != std::string_view::npos) {
        const size_t wordEnd = std::min(text.find_first_of(Space, word), text.size());
        const std::string_view w = text.substr(word, wordEnd - word);
        const size_t at = w.rfind('@');
        const size_t slashes = w.find("://");
        if (at == std::string_view::npos && slashes != std::string_view::npos) {
            // "SCHEME://USER:PASSWORD" without "@HOST" (libpq reads it as HOST:PORT): a port
            // that is no number is masked, whichever of the hosts it follows.
            const size_t authority = slashes + 3;
            const size_t authorityEnd = std::min(w.find_first_of("/?", authority), w.size());
            size_t host = authority;
            while (host < authorityEnd) {
                const size_t hostEnd = std::min(w.find(',', host), authorityEnd);
                const std::string_view h = w.substr(host, hostEnd - host);
                const size_t colon = h.starts_with('[') ? h.find(':', h.find(']')) : h.find(':');
                if (colon != std::string_view::npos &&
                    h.find_first_not_of("0123456789", colon + 1) != std::string_view::npos)
                    out.push_back({word + host + colon + 1, word + hostEnd});
                host = hostEnd + 1;
            }
        }
        if (at != std::string_view::npos) {
            size_t authority = 0;
            const size_t equals = w.find('=');
            if (slashes < at)
                authority = slashes + 3;
            else if (equals < at && equals < w.find(':'))
                authority = equals + 1;
            const size_t colon = w.find(':', authority);
            if (colon < at)
                out.push_back({word + colon + 1, word + at});
        }
        word = wordEnd;
    }
    return out;
}

// The values of every password= key or query parameter (any case, spaces around "="). In a
// URL a value ends at "&"; in a key=value string at a space, unless it is quoted.
std::vector<Span> passwordValues(std::string_view text) {
    static constexpr std::string_view key = "password";
    const bool url = isUrl(text);
    std::vector<Span> out;
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t at = 0;
    while ((at = lower.find(key, at)) != std::string::npos) {
        size_t i = at + key.size();
        at = i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size() || text[i] != '=')
            continue;
        ++i;
        while (!url && i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        size_t end = i;
        if (!url && end < text.size() && text[end] == '\'') {
            // A quoted value; \' stands for a quote inside it.
            ++end;
            while (end < text.size() && text[end] != '\'')
                end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, text.size());
        } else {
            auto valueEnd = [&](size_t from) {
                while (from < text.size() && text[from] != '&' &&
                       (url || (text[from] != ' ' && text[from] != '\t' && text[from] != '\n')))
                    ++from;
                return from;
            };
            end = valueEnd(end);
            // Words without "=" after it are the rest of a password typed with spaces and
            // without quotes.
            while (!url && end < text.size()) {
                const size_t word = text.find_first_not_of(" \t\n", end);
                if (word == std::string_view::npos)
                    break;
                const size_t wordEnd = valueEnd(word);
                if (text.substr(word, wordEnd - word).find('=') != std::string_view::npos)
                    break;
                end = wordEnd;
            }
        }
        out.push_back({i, end});
        at = end;
    }
    return out;
}

// The keywords of libpq's connection strings and URL parameters whose values are no secret.
bool knownKeyword(std::string_view key) {
    static constexpr std::string_view Known[] = {
        "host",
        "hostaddr",
        "port",
        "dbname",
        "user",
        "passfile",
        "channel_binding",
        "connect_timeout",
        "client_encoding",
        "options",
        "application_name",
        "fallback_application_name",
        "keepalives",
        "keepalives_idle",
        "keepalives_interval",
        "keepalives_count",
        "tcp_user_timeout",
        "replication",
        "gssencmode",
        "sslmode",
        "sslnegotiation",
        "requiressl",
        "sslcompression",
        "sslcert",
        "sslkey",
        "sslcertmode",
        "sslrootcert",
        "sslcrl",
        "sslcrldir",
        "sslsni",
        "requirepeer",
        "require_auth",
        "ssl_min_protocol_version",
        "ssl_max_protocol_version",
        "krbsrvname",
        "gsslib",
        "gssdelegation",
        "service",
        "target_session_attrs",
        "load_balance_hosts",
    };
    return std::find(std::begin(Known), std::end(Known), key) != std::end(Known);
}

// The values of the keys that libpq does not know, in a connection string or a URL's query:
// "pasword=..." or "?passwd=..." is a password all the same. libpq refuses such a key, and
// the location is shown in the message that says so.
std::vector<Span> unknownKeyValues(std::string_view text) {
    std::vector<Span> out;
    const bool url = isUrl(text);
    if (!url && !isKeyValue(text))
        return out;
    size_t i = url ? text.find('?') : 0;
    if (i == std::string_view::npos)
        return out;
    if (url)
        ++i;
    while (i < text.size()) {
        if (!url)
            i = std::min(text.find_first_not_of(Space, i), text.size());
        const size_t keyStart = i;
        while (i < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
            ++i;
        const std::string_view key = text.substr(keyStart, i - keyStart);
        if (!url)
            i = std::min(text.find_first_not_of(Space, i), text.size());
        if (i >= text.size() || text[i] != '=') {
            // No key: the rest of the word (or parameter) is passed over.
            i = std::min(text.find_first_of(url ? std::string_view("&") : Space, i), text.size());
            if (url && i < text.size())
                ++i;
            continue;
        }
        ++i;
        if (!url)
            i = std::min(text.find_first_not_of(" \t", i), text.size());
        size_t end = i;
        if (url) {
            end = std::min(text.find('&', i), text.size());
        } else if (end < text.size() && text[end] == '\'') {
            ++end;
            while (end < text.size() && text[end] != '\'')
                end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, text.size());
        } else {
            end = std::min(text.find_first_of(Space, i), text.size());
        }
        if (!knownKeyword(key) && end > i)
            out.push_back({i, end});
        i = url ? end + 1 : end;
    }
    return out;
}

// unknownKeyValues of a location quoted in a message: of every word that is a PostgreSQL URL,
// and of the connection string from the first word that begins with a keyword libpq knows.
std::vector<Span> quotedUnknownKeyValues(std::string_view text) {
    std::vector<Span> out;
    auto add = [&out](std::vector<Span> spans, size_t offset) {
        for (Span s : spans)
            out.push_back({s.first + offset, s.end + offset});
    };
    bool keyValue = false;
    size_t word = 0;
    while ((word = text.find_first_not_of(Space, word)) != std::string_view::npos) {
        const size_t wordEnd = std::min(text.find_first_of(Space, word), text.size());
        size_t start = word;
        while (start < wordEnd && (text[start] == '"' || text[start] == '\''))
            ++start;
        const std::string_view w = text.substr(start, wordEnd - start);
        if (isUrl(w)) {
            add(unknownKeyValues(w), start);
        } else if (!keyValue && isKeyValue(w) &&
                   knownKeyword(w.substr(0, w.find_first_of(" \t=")))) {
            keyValue = true;
            add(unknownKeyValues(text.substr(start)), start);
        }
        word = wordEnd;
    }
    return out;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        if (text[i] == '%' && i + 2 < text.size() && digit(text[i + 1]) >= 0 &&
            digit(text[i + 2]) >= 0) {
            out += static_cast<char>(digit(text[i + 1]) * 16 + digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The password as written, decoded and unquoted, and its pieces between the characters that
// libpq splits a URL at: every form in which a message may quote it.
std::vector<std::string> secrets(std::string_view conninfo) {
    std::vector<std::string> out;
    auto keep = [&](std::string_view value) {
        if (value.empty())
            return;
        out.emplace_back(value);
        out.push_back(percentDecoded(value));
        size_t start = 0;
        for (size_t i = 0; i <= value.size(); ++i) {
            if (i == value.size() ||
                std::string_view("@/?:'\\").find(value[i]) != std::string_view::npos) {
                if (i > start)
                    out.emplace_back(value.substr(start, i - start));
                start = i + 1;
            }
        }
    };
    if (const auto span = urlPassword(conninfo))
        keep(conninfo.substr(span->first, span->second - span->first));
    for (const Span& s : userInfoPasswords(conninfo))
        keep(conninfo.substr(s.first, s.end - s.first));
    for (const Span& s : passwordValues(conninfo))
        keep(conninfo.substr(s.first, s.end - s.first));
    for (const Span& s : unknownKeyValues(conninfo))
        keep(conninfo.substr(s.first, s.end - s.first));
    return out;
}

// Whether `a` and `b` share a run of `length` characters.
bool shareRun(std::string_view a, std::string_view b, size_t length) {
    if (length == 0 || a.size() < length || b.size() < length)
        return false;
    for (size_t i = 0; i + length <= a.size(); ++i)
        if (b.find(a.substr(i, length)) != std::string_view::npos)
            return true;
    return false;
}

} // namespace

std::string Location::shown() const {
    // A file name's control bytes (a newline too) are shown escaped, as every name is.
    return escapeControls(redactPassword(target));
}

std::string redactPassword(std::string_view text) {
    std::vector<Span> spans = passwordValues(text);
    for (const Span& s : userInfoPasswords(text))
        spans.push_back(s);
    for (const Span& s : unknownKeyValues(text))
        spans.push_back(s);
    for (const Span& s : quotedUnknownKeyValues(text))
        spans.push_back(s);
    if (const auto span = urlPassword(text))
        spans.push_back({span->first, span->second});
    // Masked from the end, so that the earlier spans keep their places; overlaps are merged.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.first > b.first; });
    std::string out(text);
    size_t limit = out.size();
    for (const Span& s : spans) {
        if (s.first >= limit)
            continue; // within a span masked already
        out.replace(s.first, std::min(s.end, limit) - s.first, "***");
        limit = s.first;
    }
    return out;
}

std::string redactMessage(std::string_view message, std::string_view conninfo) {
    const std::vector<std::string> secret = secrets(conninfo);
    std::string out(message);
    if (!secret.empty()) {
        // Quoted parts ("...") that share two characters with a form of the password (or all of
        // a shorter one).
        std::string masked;
        size_t i = 0;
        while (i < out.size()) {
            const size_t open = out.find('"', i);
            const size_t close = open == std::string::npos ? open : out.find('"', open + 1);
            if (close == std::string::npos) {
                masked += out.substr(i);
                break;
            }
            const std::string_view quoted(out.data() + open + 1, close - open - 1);
            const bool leaks = std::any_of(secret.begin(), secret.end(), [&](const std::string& s) {
                return shareRun(quoted, s, std::min<size_t>({2, s.size(), quoted.size()}));
            });
            masked += out.substr(i, open + 1 - i);
            masked += leaks ? "***" : std::string(quoted);
            masked += '"';
            i = close + 1;
        }
        out = masked;
        // The password itself wherever it still stands (forms of three characters or more, so
        // that a short piece does not mask the message's own words).
        for (const std::string& s : secret) {
            if (s.size() < 3)
                continue;
            for (size_t at; (at = out.find(s)) != std::string::npos;)
                out.replace(at, s.size(), "***");
        }
    }
    return redactPassword(out);
}

std::string defaultArchiveFile() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    if (base.back() != '/')
        base += '/';
    return base + "zarn/archive.sqlite";
}

namespace {

// A location that names no archive zarn can open: refused with `why`, never taken for a file.
Location refused(std::string_view text, const std::string& why) {
    Location out{Location::Kind::Sqlite, std::string(text), {}};
    out.refusal = "the archive " + out.shown() + " " + why;
    return out;
}

} // namespace

Location parseLocation(std::string_view text) {
    const std::string scheme = schemeOf(text);
    if (isPostgresScheme(scheme)) {
        // libpq knows the scheme in lower case only.
        if (isUrl(text))
            return {Location::Kind::Postgres, scheme + std::string(text.substr(scheme.size())), {}};
        return refused(text, "is no PostgreSQL URL: one begins with " + scheme +
                                 ":// (postgresql://[USER@]HOST/DB)");
    }
    if (scheme == "sqlite") {
        const std::string_view path = text.substr(scheme.size() + 1);
        if (startsWith(path, "//"))
            return refused(text, "is no SQLite file: name one as sqlite:PATH or PATH, without "
                                 "\"//\"");
        return {Location::Kind::Sqlite, std::string(path), {}};
    }
    if (!scheme.empty())
        return refused(text, "is neither a file nor a PostgreSQL server: zarn knows no scheme \"" +
                                 scheme +
                                 ":\" (a file whose name holds a colon is named ./NAME or "
                                 "sqlite:NAME, a server postgresql://...)");
    // A connection string is never made into a file named after it (password included).
    if (isKeyValue(text))
        return {Location::Kind::Postgres, std::string(text), {}};
    return {Location::Kind::Sqlite, std::string(text), {}};
}

Location archiveLocation(const std::optional<std::string>& given) {
    if (given && !given->empty())
        return parseLocation(*given);
    if (const char* env = std::getenv("ZARN_ARCHIVE"); env && *env)
        return parseLocation(env);
    Location location{Location::Kind::Sqlite, defaultArchiveFile(), {}};
    if (location.target.empty())
        location.refusal = "there is no default archive, as neither HOME nor XDG_DATA_HOME names "
                           "a folder: name one with --archive or ZARN_ARCHIVE";
    return location;
}

} // namespace zarn::archive
