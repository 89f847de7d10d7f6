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
    return readRefusal(inspection.readResult(), inspection.name());
}

} // namespace zarn
