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

// An output that is the same file as one of `inputs` (after following links) is a UsageError
// (exit 2): writing it would destroy the input. A folder, a socket or a name that cannot be
// looked at is a CommandError naming the reason. A regular file, a free name, a character
// device or a FIFO pass.
void checkOutputArgument(const std::string& output, const std::vector<std::string>& inputs);

// Where a command that writes `output` says what it did ("wrote ...", "Filled ..."): standard
// error when `output` is standard output (/dev/stdout, /dev/fd/1, or the file or pipe standard
// output is), so that no message ends up inside the file; standard output otherwise.
std::ostream& messagesFor(Context& ctx, const std::optional<std::string>& output);

} // namespace zarnctl
