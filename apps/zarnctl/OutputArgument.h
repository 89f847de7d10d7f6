// SPDX-License-Identifier: GPL-3.0-or-later
// The output file named on the command line, checked before any work is done, by the rules of
// the one write path (core/base/AtomicFile.h).
#pragma once

#include "Command.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zarnctl {

// A file named on the command line, with the option that names it ("-o", "--trace",
// "--archive"; empty for a FILE argument).
struct NamedFile {
    std::string option;
    std::string path;
};

// The files one command names, by their part in it.
struct CommandFiles {
    std::vector<std::string> ports; // the serial lines it talks on
    std::vector<NamedFile> inputs;  // what it reads and keeps as it was
    std::vector<NamedFile> outputs; // what it writes (an archive it adds to is one)
};

// The one check of a command's files against each other, made before anything is opened: an
// output that is a port (its bytes would reach the instrument as commands), an input (writing
// it would destroy what is read) or the same file as another output is a UsageError naming
// both. Names are compared as sameFileName does: through links, and also names not yet made
// ("./x.zrn" and "x.zrn").
void checkNamedFiles(const CommandFiles& files);

// An output that is the same file as one of `inputs` (after following links) is a UsageError
// (exit 2): writing it would destroy the input. A folder, a socket or a name that cannot be
// looked at is a CommandError naming the reason. A regular file, a free name, a character
// device or a FIFO pass.
// The same-file decision is checkNamedFiles'.
void checkOutputArgument(const std::string& output, const std::vector<std::string>& inputs,
                         const std::string& option = "-o");

// Where a command that writes `output` says what it did ("wrote ...", "Filled ..."): standard
// error when `output` is standard output (/dev/stdout, /dev/fd/1, or the file or pipe standard
// output is), so that no message ends up inside the file; standard output otherwise.
std::ostream& messagesFor(Context& ctx, const std::optional<std::string>& output);

} // namespace zarnctl
