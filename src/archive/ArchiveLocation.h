// SPDX-License-Identifier: GPL-3.0-or-later
// Where the archive lives: an SQLite file (the default, in the user's data folder) or a
// PostgreSQL server named by a postgresql:// or postgres:// URL or by libpq's key=value
// connection string.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarn::archive {

struct Location {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    std::string target; // the file's path, or the URL as given (with any password)
    // Why there is no archive to open (no home folder for the default file, a scheme zarn does
    // not know); empty when there is.
    std::string refusal = {};
    // The location as it may be shown: every password masked (redactPassword).
    std::string shown() const;
};

// The default SQLite file: $XDG_DATA_HOME/zarn/archive.sqlite, else
// ~/.local/share/zarn/archive.sqlite; empty without a home folder (the shared /tmp is no
// place for it).
std::string defaultArchiveFile();

// The location named by `given` (an --archive option), else by $ZARN_ARCHIVE, else the default
// file. A postgresql:// or postgres:// URL (the scheme in any case), or a text that begins with
// a "keyword=" of libpq's connection strings, names a server; "sqlite:PATH" a file. Any other
// text that begins with a scheme ("name:") is refused, never taken for a file; the rest names
// a file.
Location archiveLocation(const std::optional<std::string>& given);
Location parseLocation(std::string_view text);

// The text with every password masked by "***", whether or not it parses: the password of a
// URL's user information (also one holding a raw "@", "/" or "?", or of a word merely shaped
// like a URL: "postgresq://U:PW@H", "postgresql:U:PW@H") and the value of every password= key
// or query parameter.
std::string redactPassword(std::string_view text);

// A message of libpq or the server about `conninfo`, made safe to show: besides
// redactPassword, every quoted part that shares characters with the password, and the password
// itself wherever it stands, are masked. libpq quotes pieces of a malformed URL in its messages
// ("%zz", "%00", a raw "@" or "/" in the password), and those pieces may be the password.
std::string redactMessage(std::string_view message, std::string_view conninfo);

} // namespace zarn::archive
