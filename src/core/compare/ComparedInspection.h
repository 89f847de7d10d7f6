// SPDX-License-Identifier: GPL-3.0-or-later
// An inspection read for comparison only: its own tree, results and the rest of a structure
// file, apart from the document being worked on. It comes from bytes and a name, so that a
// file on disk and an inspection kept elsewhere are read alike.
#pragma once

#include "core/compare/InspectionComparison.h"
#include "core/structfile/StructFile.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

class ComparedInspection {
public:
    // Reads the bytes as a structure file named `name` (shown in messages and printouts).
    ComparedInspection(std::string_view bytes, std::string name, const TLStr& texts);
    ComparedInspection(const ComparedInspection&) = delete;
    ComparedInspection& operator=(const ComparedInspection&) = delete;

    const std::string& name() const { return name_; }
    const StructureReadResult& readResult() const { return read_; }
    // The reader found a structure file of this product's family.
    bool holdsResults() const { return read_.version != 0 && read_.productFamily(); }
    InspectionView view() const { return {tree_, table_}; }
    const PrintoutHeading& heading() const { return heading_; }

private:
    std::string name_;
    InstallationTree tree_;
    ResultsTable table_;
    PrintoutHeading heading_;
    PrintoutComments comments_;
    TProtocol protocol_;
    StructureReadResult read_;
};

// Why an inspection cannot be compared: empty when it can. A file that is no structure file, or
// holds another family's results, has nothing to compare.
std::string comparisonRefusal(const ComparedInspection& inspection);

} // namespace zarn
