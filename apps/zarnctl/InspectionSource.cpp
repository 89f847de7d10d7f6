// SPDX-License-Identifier: GPL-3.0-or-later
#include "InspectionSource.h"

#include "core/base/AtomicFile.h"
#include "core/lang/TextEncoding.h"

#include <map>

namespace zarnctl {

namespace {

// Keeps a registry of prefixes whose resolvers produce an inspection's bytes, and falls back to
// reading a regular file. The registry is a function-local static, so it exists before any
// registrar uses it during static initialisation.
std::map<std::string, InspectionResolver>& sources() {
    static std::map<std::string, InspectionResolver> registered;
    return registered;
}

} // namespace

RegisterInspectionSource::RegisterInspectionSource(std::string prefix,
                                                   InspectionResolver resolver) {
    // A second registration of the same prefix replaces the first.
    sources()[std::move(prefix)] = std::move(resolver);
}

InspectionBytes readInspection(Context& ctx, const std::string& argument) {
    // The map is ordered, so when two prefixes both match, the one that sorts first wins.
    for (const auto& [prefix, resolver] : sources())
        if (argument.starts_with(prefix))
            return resolver(ctx, argument.substr(prefix.size()));
    auto file = zarn::readRegularFile(argument);
    if (!file.ok)
        throw CommandError("cannot read " + zarn::escapeControls(argument) + ": " + file.message);
    return {std::move(file.bytes), argument};
}

} // namespace zarnctl
