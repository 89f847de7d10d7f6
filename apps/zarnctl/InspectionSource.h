// SPDX-License-Identifier: GPL-3.0-or-later
// Where a command finds an inspection that it names OLD or NEW: a structure file, or an
// inspection kept elsewhere under a prefix ("archive:ID") that the keeping command registers:
//
//   static const zarnctl::RegisterInspectionSource source{"archive:", readArchived};
//
// The resolver gets the text after the prefix and returns the inspection's bytes and the name
// to show; it throws UsageError or CommandError as a command does.
#pragma once

#include "Command.h"

#include <functional>
#include <string>

namespace zarnctl {

struct InspectionBytes {
    std::string bytes;
    std::string name;
};

using InspectionResolver = std::function<InspectionBytes(Context&, const std::string&)>;

struct RegisterInspectionSource {
    RegisterInspectionSource(std::string prefix, InspectionResolver resolver);
};

// The inspection an argument names: through the source of its prefix, or else the file of
// that name (a file that cannot be read is a CommandError).
InspectionBytes readInspection(Context& ctx, const std::string& argument);

} // namespace zarnctl
