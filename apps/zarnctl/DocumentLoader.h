// SPDX-License-Identifier: GPL-3.0-or-later
// What the document commands share: the program's session started as zarn starts it (language,
// texts, configuration), and a structure file read into it with every rule of the reader.
#pragma once

#include "Command.h"
#include "core/session/ProgramSession.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zarnctl {

class LoadedDocument {
public:
    // Starts the session in the program directory (a broken language installation is a
    // CommandError). `language` (from 1, in the order of LNG_MAIN.INI) is taken for this run
    // instead of the stored choice, which stays as it is; a number the list lacks is a
    // UsageError.
    explicit LoadedDocument(Context& ctx, std::optional<int> language = std::nullopt);

    // Reads the structure file; a file that cannot be read is a CommandError naming why
    // (missing, a folder, permission denied, too large).
    zarn::StructureReadResult read(const std::string& path);
    // As read(), for commands that show what they read: a file that is no structure file is a
    // CommandError saying so.
    zarn::StructureReadResult readStructure(const std::string& path);
    // As readStructure(), for commands that write what they read: a file that holds results of
    // another family is a CommandError, too.
    zarn::StructureReadResult readResults(const std::string& path);

    zarn::ProgramSession& session() { return session_; }
    zarn::ProgramContext& program() { return session_.program(); }
    zarn::Document& document() { return session_.document(); }
    // The stored bytes as UTF-8 for output: UTF-8 stays, other bytes are decoded with the
    // code page of the language in use.
    std::string display(std::string_view bytes) const;
    // Code page of stored bytes that are not UTF-8.
    int codePage() const { return session_.document().codePage(); }

private:
    zarn::ProgramSession session_;
};

// For commands that show what they read: says on `err`, after `command`, what the reader could
// not take from `path`, in the words requireWholeFile uses.
void reportUnread(const zarn::StructureReadResult& result, const std::string& path,
                  std::ostream& err, std::string_view command, bool warning = false);

// For commands that write what they read: says on `err`, after `command`, what the reader
// could not take from `path` (as warnings with `force`). Without `force`, a file not read whole
// is a NotWholeError, as `out` would lack it; its message names --force only for a command
// that has it (`force` is nothing for one that has none).
void requireWholeFile(const zarn::StructureReadResult& result, const std::string& path,
                      const std::string& out, std::optional<bool> force, std::ostream& err,
                      std::string_view command);

// The node at a path of 1-based child positions from the roots ("1.2": the second child of
// the first root). A malformed path is a UsageError, a missing node a CommandError.
zarn::NodeHandle nodeAtPath(const zarn::InstallationTree& tree, const std::string& path);

} // namespace zarnctl
