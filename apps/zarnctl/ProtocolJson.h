// SPDX-License-Identifier: GPL-3.0-or-later
// A protocol page as JSON, for `show --json` and `protocol show --json`: kind, index, names,
// edits, check boxes, picture, and each measurement table's names, sub-texts, cells, where each
// measured value came from ("origins": "filled", "typed" or null) and the rows of places no
// longer measured ("gone").
#pragma once

#include "DocumentLoader.h"

#include <nlohmann/json.hpp>

namespace zarnctl {

nlohmann::ordered_json protocolPageJson(LoadedDocument& doc, const zarn::TPages& entry);

} // namespace zarnctl
