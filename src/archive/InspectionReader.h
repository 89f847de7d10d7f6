// SPDX-License-Identifier: GPL-3.0-or-later
// A structure file's bytes as the archive keeps them: read with every rule of the reader, and
// the searched fields taken from what was read.
#pragma once

#include "archive/Archive.h"
#include "core/lang/NamefTables.h"
#include "core/structfile/StructFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::archive {

struct ReadInspection {
    InspectionRecord record;
    // What the reader made of the bytes; an archive takes only a file it read whole (or
    // when forced).
    StructureReadResult read;
};

// Whether, and how, readInspection computes the circuit values of the file.
enum class CircuitValues {
    // Not at all: what an add computed before the archive kept them (the benchmarks' reference).
    Skip,
    // Before it returns, into `record.circuits`.
    Now,
    // On a thread of their own, into `record.pendingCircuits`, while the caller goes on: an
    // add stores the inspection's other rows meanwhile. The computation has the file as read
    // and its own copy of the names; when the last copy of the record goes, it is asked to
    // stop and its end is waited for.
    Alongside,
};

// `fileName` is kept without its folders. Texts that are not UTF-8 are decoded with
// `codePage`; function names, quantities and units come from `namef`.
ReadInspection readInspection(std::string bytes, const std::string& fileName,
                              std::optional<int64_t> fileTime, const NamefTables& namef,
                              int codePage, CircuitValues circuits = CircuitValues::Now);

// An inspection's test-site lines as the archive keeps them: the heading's lines 1 to 3 that
// are not empty, one per line, in UTF-8 (decoded with `codePage` where they are not).
std::string siteLinesOf(const PrintoutHeading& heading, int codePage);

// What the archive computes from an inspection's bytes beyond what earlier versions kept:
// the object pages of its protocol and the values of its circuits (none when the file holds
// none or is no structure file).
struct ComputedParts {
    std::vector<ObjectPageRecord> objectPages;
    std::vector<CircuitValue> circuits;
};
ComputedParts readComputedParts(std::string_view bytes, int codePage, const NamefTables& namef);

} // namespace zarn::archive
