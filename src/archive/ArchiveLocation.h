// SPDX-License-Identifier: GPL-3.0-or-later
// Where the archive lives: an SQLite file (the default, in the user's data folder) or a
// PostgreSQL server named by a postgresql:// or postgres:// URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarn::archive {

struct Location {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    std::string target; // the file's path, or the URL as given (with any password)
    // The location as it may be shown: a URL's password is replaced by "***".
    std::string shown() const;
};

// The default SQLite file: $XDG_DATA_HOME/zarn/archive.sqlite, else
// ~/.local/share/zarn/archive.sqlite.
std::string defaultArchiveFile();

// The location named by `given` (an --archive option), else by $ZARN_ARCHIVE, else the default
// file. A postgresql:// or postgres:// URL names a server, "sqlite:PATH" or anything else a
// file.
Location archiveLocation(const std::optional<std::string>& given);
Location parseLocation(std::string_view text);

// The URL or connection string with any password replaced by "***" (a URL's user:password@
// and a password= key or query parameter).
std::string redactPassword(std::string_view text);

} // namespace zarn::archive
