// SPDX-License-Identifier: GPL-3.0-or-later
// A structure file's bytes as the archive keeps them: read with every rule of the reader, and
// the searched fields taken from what was read.
#pragma once

#include "archive/Archive.h"
#include "core/lang/NamefTables.h"
#include "core/structfile/StructFile.h"

#include <optional>
#include <string>

namespace zarn::archive {

struct ReadInspection {
    InspectionRecord record;
    // What the reader made of the bytes; an archive takes only a file it read whole (or
    // when forced).
    StructureReadResult read;
};

// `fileName` is kept without its folders. Texts that are not UTF-8 are decoded with
// `codePage`; function names, quantities and units come from `namef`.
ReadInspection readInspection(std::string bytes, const std::string& fileName,
                              std::optional<int64_t> fileTime, const NamefTables& namef,
                              int codePage);

} // namespace zarn::archive
