// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/compare/ComparedInspection.h"

namespace zarn {

ComparedInspection::ComparedInspection(std::string_view bytes, std::string name, const TLStr& texts)
    : name_(std::move(name)), protocol_(texts) {
    // No interaction and no settings: reading for comparison shows nothing and remembers
    // nothing.
    read_ = readStructure(bytes, {tree_, table_, heading_, comments_, protocol_},
                          {nullptr, &texts, nullptr}, name_);
}

std::string comparisonRefusal(const ComparedInspection& inspection) {
    const auto& read = inspection.readResult();
    if (read.version == 0)
        return inspection.name() + " is not a structure file";
    if (!read.productFamily())
        return inspection.name() + " holds results of data family " + std::to_string(read.family) +
               ", which this program does not read";
    return {};
}

} // namespace zarn
