// SPDX-License-Identifier: GPL-3.0-or-later
// The output file named on the command line, checked before any work is done, by the rules of
// the one write path (core/base/AtomicFile.h).
#pragma once

#include <string>
#include <vector>

namespace zarnctl {

// An output that is the same file as one of `inputs` (after following links) is a UsageError
// (exit 2): writing it would destroy the input. A folder, a socket or a name that cannot be
// looked at is a CommandError naming the reason. A regular file, a free name, a character
// device or a FIFO pass.
void checkOutputArgument(const std::string& output, const std::vector<std::string>& inputs);

} // namespace zarnctl
