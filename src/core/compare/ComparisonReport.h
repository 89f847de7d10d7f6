// SPDX-License-Identifier: GPL-3.0-or-later
// A comparison as the user sees it, in the language in use: the marks of the results view,
// the summary line, and the table of the printed comparison.
#pragma once

#include "core/app/ResultsView.h"
#include "core/compare/InspectionComparison.h"
#include "core/grid/CellMarkup.h"
#include "core/lang/LStr.h"

#include <string>
#include <vector>

namespace zarn {

class StringGridData;

// What a result is, in words: "changed, new failure". An unchanged result that does not fail
// is empty, or the word for unchanged with `nameUnchanged`.
std::string comparisonStatus(const ComparedResult& result, const TLStr& texts,
                             bool nameUnchanged = false);
// The colour of a marked row: red for a result failing now, green for a new one, blue for
// a changed or gone one (a fixed failure included); Default for an unchanged result.
LineColour comparisonColour(const ComparedResult& result);
// "3 unchanged, 1 changed, 0 new, 2 gone; 1 new failure, 0 failure fixed, 2 still failing".
std::string comparisonSummaryText(const ComparisonSummary& summary, const TLStr& texts);

// Marks the rows of a filled results view that the comparison found changed, new or
// failing: every line of the row gets the colour's cell marker, and the number column a
// second line with the status, so that the mark does not depend on colour alone.
void markComparedRows(StringGridData& grid, const ResultsViewContent& content,
                      const InspectionComparison& comparison, const TLStr& texts);

// The table of the printed comparison: a heading row (status, place, function, earlier and
// later values) and one row per result, in the comparison's order.
void fillComparisonGrid(StringGridData& grid, const InspectionComparison& comparison,
                        InspectionView earlier, InspectionView later, const NamefTables& namef,
                        const TLStr& texts);

// The lines printed under that table: the title, what was compared with what, the summary.
std::vector<std::string> comparisonReportLines(const InspectionComparison& comparison,
                                               const std::string& earlierName,
                                               const std::string& laterName, const TLStr& texts);

} // namespace zarn
