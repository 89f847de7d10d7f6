// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputArgument.h"

#include "core/base/AtomicFile.h"

#include <cerrno>

namespace zarnctl {

void checkOutputArgument(const std::string& output, const std::vector<std::string>& inputs) {
    const zarn::WriteResult usable = zarn::checkOutput(output, inputs);
    if (usable.ok)
        return;
    if (usable.error == EEXIST)
        throw UsageError("the output " + output + " is the input file; writing it would " +
                         "destroy the input");
    throw CommandError("cannot write " + output + ": " + usable.message);
}

std::ostream& messagesFor(Context& ctx, const std::optional<std::string>& output) {
    if (output && zarn::sameFileName(*output, "/dev/stdout"))
        return ctx.err;
    return ctx.out;
}

} // namespace zarnctl
