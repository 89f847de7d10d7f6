// SPDX-License-Identifier: GPL-3.0-or-later
// Fill from Results: the protocol's pages made and their measurement tables filled from the
// tree and the results, by the mapping of ProtocolMapping.h, each page and row tied to its
// place by number (ProtocolPlaces.h).
//
// Pages. Each group of the plan (a block, a lightning rod, an object's own places) has an
// object page for its object, a block or lightning-rod page and a measurement page; a fill
// makes those it does not find and never makes one twice. A page found again takes the names
// the tree has now: a renamed board renames its pages, a corrected test site its object page
// (and the object line on it, where that still holds the old name).
//
// Rows. A place found again keeps its row, and the row takes the place's name and number; a
// new place gets a new row after the last row in use; the row of a place that is gone stays
// with everything on it, marked as no longer measured (ProtGoneMark_20), and the fill names it.
// A row once marked keeps its name as it stands in whatever language marked it.
//
// Cells. The results own the measured columns: for every place with a result of a column's
// kind, the fill writes the worst of those results (a failed one, as the instrument showed it,
// before any number; "OVER" is failed where higher is worse and, where higher is better, only
// shown without a number), in the decimal separator of the language in use. A measured cell of a
// place without such a result keeps what it holds. Fuse type, In, cable section, the remark
// and every form page are the user's: a fill never changes them (the RCD type only goes into
// an empty cell). Every measured value the fill replaced with a different one is listed; one
// that differs only in its decimal separator is no change and keeps its bytes, but a column
// the fill writes a value into takes the language's separator on every row, gone rows too.
// Form pages get their names, the test date and the remembered defaults only when they are
// made.
#pragma once

#include "core/inspection/ProtocolDefaults.h"
#include "core/inspection/ProtocolPlaces.h"

#include <map>
#include <string>
#include <vector>

namespace zarn {

struct FillOptions {
    // The values new form pages take; none: they start empty.
    const RememberedDefaults* defaults = nullptr;
    // The date of the results, for the test date of a new object page.
    std::string testDate;
    // The language of the mark of a place that is gone and of the decimal separator
    // (ProtGoneMark_20, ProtDecimalSeparator_3); none: the English ones.
    const TLStr* texts = nullptr;
    // The folder of the language files: a row of a file without a record of its marks that is
    // marked as no longer measured in another of its languages counts as marked, and keeps
    // that mark. None: only the marks of `texts` and the English one are known.
    std::string languageDir;
    // Only what follows the tree's names and numbers: pages and rows found again take the
    // names and numbers of their places; nothing is made, no value is written. A rename in
    // the tree runs this.
    bool namesOnly = false;
    // The code page the document's texts that are not UTF-8 are in: the report's lines
    // (fillReportLines) read its names and values in it.
    int codePage = 1252;
};

// A measured value the fill replaced with a different one.
struct ReplacedValue {
    std::string place;  // "board / circuit"
    std::string column; // the column's heading, on one line
    std::string before;
    std::string after;
    int entry = 0; // directory entry of the measurement page, from 1
    int table = 0;
    int row = 0;
    int columnIndex = 0;
};

struct FillReport {
    int pagesAdded = 0;
    int rowsAdded = 0;
    int cellsFilled = 0; // empty cells that got a value
    int renamed = 0;     // pages and rows that took a new name or number
    std::vector<ReplacedValue> replaced;
    std::vector<std::string> gone; // "board / circuit" of each place no longer measured
    int marked = 0;                // rows newly marked as no longer measured
    int otherChanges = 0;          // cells rewritten without a new value (the separator)
    int codePage = 1252;           // of the texts above that are not UTF-8 (FillOptions)
    // Values a fill wrote before that have no result now: emptied (`after` is empty).
    std::vector<ReplacedValue> emptied;
    bool changed() const {
        return pagesAdded || rowsAdded || cellsFilled || renamed || !replaced.empty() ||
               !emptied.empty() || marked || otherChanges;
    }
};

FillReport fillProtocol(TProtocol& protocol, const ProtocolSource& source,
                        const FillOptions& options);

// The names of the places that are gone as the rows the fill marked keep them, without the
// mark (in the language of `options`, or another of its folder): by the instrument's block
// and element numbers (a page numbered "#3", a row "5"); a whole board that is gone gives its
// name as element 0. A re-inspection gives a place that comes back its name from here.
std::map<std::pair<int32_t, int32_t>, std::string>
gonePlaceNames(const TProtocol& protocol, const ProtocolSource& source, const FillOptions& options);

// A number as a table cell shows it: up to six significant digits, "." as the separator, no
// exponent ("0.25", "1.999", "1200").
std::string formatCellNumber(double value);

// What a fill replaced and which places are gone, one line each, in the words of `texts`
// (ProtReplaced_40, ProtReplacedLine_40, ProtGone_40; without texts the English ones), as
// UTF-8 (utf8Message): what zarnctl prints on standard error and the protocol window shows
// after the fill. Empty when there is nothing to tell.
std::vector<std::string> fillReportLines(const FillReport& report, const TLStr* texts);

} // namespace zarn
