// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of zarnctl that need the archive's or the printing layer's libraries (SQLite,
// libpq, OpenSSL, ICU, Qt) are a module of their own, zarnctl-commands.so, loaded only when a
// command asks for it: `receive`, `identify` and the file commands start without loading those
// libraries, which take most of a start-up. Loading the module registers its commands
// (Command.h) and the archive's part of `receive --archive-add`. The module stands beside the
// executable, or in ../lib/zarn when installed.
#pragma once

#include "Command.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zarnctl {

class LoadedDocument;
class InstrumentInteraction;

// Loads the module once; false, with the reason in `why`, when it cannot be found or loaded.
bool loadModuleCommands(std::string& why);

// The value of --archive, for `receive` and the module's commands; an empty one is a
// UsageError, not the default archive: a script's unset variable must not send its files to
// another archive.
std::optional<std::string> archiveOption(const ParsedArgs& args);

// What `receive --archive-add` asks of the archive, filled in by the module (ArchiveAccess.h).
struct ReceivedFileArchiving {
    // The archive's file, which no output may replace (archiveFiles).
    std::vector<std::string> (*files)(const std::optional<std::string>& given) = nullptr;
    // Adds the saved file `output` to the archive of `given`, saying on `err` what became of it;
    // the exit status when it was not archived, nothing when it was.
    std::optional<int> (*add)(const std::optional<std::string>& given, LoadedDocument& loaded,
                              const std::string& output, InstrumentInteraction& ui,
                              std::ostream& err, int status) = nullptr;
};

// Where the module puts it.
ReceivedFileArchiving& receivedFileArchiving();

// The module's part, loaded: a CommandError when the module cannot be loaded.
const ReceivedFileArchiving& loadedFileArchiving();

} // namespace zarnctl
