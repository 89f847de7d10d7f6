// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/compare/ComparisonReport.h"

#include "core/base/TextRoutines.h"
#include "core/grid/StringGridData.h"

namespace zarn {

namespace {

// Maps each change to its text key. The empty key after the switch covers any value outside the
// four named cases.
const char* changeKey(ResultChange change) {
    switch (change) {
    case ResultChange::Unchanged:
        return "CmpUnchanged_20";
    case ResultChange::Changed:
        return "CmpChanged_20";
    case ResultChange::New:
        return "CmpNew_20";
    case ResultChange::Gone:
        return "CmpGone_20";
    }
    return "";
}

// Returns no key when nothing changed about a failure, so that callers add no failure word at all.
const char* failureKey(FailureChange failure) {
    switch (failure) {
    case FailureChange::None:
        return nullptr;
    case FailureChange::NewFailure:
        return "CmpNewFailure_20";
    case FailureChange::Fixed:
        return "CmpFixed_20";
    case FailureChange::StillFailing:
        return "CmpStillFailing_20";
    }
    return nullptr;
}

// Builds a three-byte marker: MarkerByte, 'C', then one code byte for the colour. Default, and any
// colour other than Red, Blue or Green, takes the fourth code.
std::string colourMarker(LineColour colour) {
    const char code = colour == LineColour::Red     ? '\x01'
                      : colour == LineColour::Blue  ? '\x02'
                      : colour == LineColour::Green ? '\x03'
                                                    : '\x04';
    return {MarkerByte, 'C', code};
}

// Every line of the text with the marker in front.
std::string markLines(std::string_view text, const std::string& marker) {
    // The marker goes at the start and after every CR, so each line carries it. For example,
    // "a\rb" becomes marker, a, CR, marker, b, and a trailing CR is also followed by a marker.
    std::string out = marker;
    for (char c : text) {
        out += c;
        if (c == text::CR)
            out += marker;
    }
    return out;
}

} // namespace

// An unchanged result gets its change word only when nameUnchanged is set; any failure word
// follows after ", ". For example, Changed with Fixed gives "<changed>, <fixed>", while Unchanged
// with None and nameUnchanged false gives "".
std::string comparisonStatus(const ComparedResult& result, const TLStr& texts, bool nameUnchanged) {
    std::string out;
    if (result.change != ResultChange::Unchanged || nameUnchanged)
        out = texts.text(changeKey(result.change));
    if (const char* key = failureKey(result.failure)) {
        if (!out.empty())
            out += ", ";
        out += texts.text(key);
    }
    return out;
}

LineColour comparisonColour(const ComparedResult& result) {
    // Failures are checked before changes, so a New result that fails is red, not green. A Fixed
    // failure falls through to the colour of its change.
    if (result.failure == FailureChange::NewFailure ||
        result.failure == FailureChange::StillFailing)
        return LineColour::Red;
    if (result.change == ResultChange::New)
        return LineColour::Green;
    if (result.change != ResultChange::Unchanged)
        return LineColour::Blue;
    return LineColour::Default;
}

std::string comparisonSummaryText(const ComparisonSummary& s, const TLStr& texts) {
    // Gives the four change counts, then a ';', then the three failure counts, each as the number
    // followed by its text.
    auto part = [&](int n, const char* key) { return std::to_string(n) + " " + texts.text(key); };
    return part(s.unchanged, "CmpUnchanged_20") + ", " + part(s.changed, "CmpChanged_20") + ", " +
           part(s.added, "CmpNew_20") + ", " + part(s.gone, "CmpGone_20") + "; " +
           part(s.newFailures, "CmpNewFailure_20") + ", " + part(s.fixedFailures, "CmpFixed_20") +
           ", " + part(s.stillFailing, "CmpStillFailing_20");
}

void markComparedRows(StringGridData& grid, const ResultsViewContent& content,
                      const InspectionComparison& comparison, const TLStr& texts) {
    for (size_t i = 0; i < content.rows.size(); ++i) {
        // Rows with no compared result in the later inspection stay as they are.
        const ComparedResult* result = comparison.forLaterRow(content.rows[i].sourceRow);
        if (!result)
            continue;
        // Called without nameUnchanged, so an unchanged result without a failure change yields an
        // empty status and its row is left unmarked.
        const std::string status = comparisonStatus(*result, texts);
        if (status.empty())
            continue;
        const std::string marker = colourMarker(comparisonColour(*result));
        // Content row i is written to grid row i + 1.
        const int row = static_cast<int>(i) + 1;
        // Every column takes the marker so that the whole row shows the colour; only the first
        // column also gets the status on a new line.
        for (int c = 0; c < grid.colCount(); ++c) {
            std::string text = grid.cell(c, row);
            if (c == 0)
                text += text::CR + status;
            grid.setCell(c, row, markLines(text, marker));
        }
    }
}

void fillComparisonGrid(StringGridData& grid, const InspectionComparison& comparison,
                        InspectionView earlier, InspectionView later, const NamefTables& namef,
                        const TLStr& texts) {
    ResultsViewContent content;
    content.rows.reserve(comparison.results.size());
    for (const auto& r : comparison.results) {
        const PlacePair& pair = comparison.places[static_cast<size_t>(r.place)];
        std::string place;
        // A result present later shows its later place. If its path differs from the earlier one,
        // the earlier path follows in parentheses on its own line. A gone result shows only its
        // earlier place, which relies on pair.earlier being valid there.
        if (pair.later >= 0) {
            const auto& now = comparison.laterPlaces[static_cast<size_t>(pair.later)];
            place = placePathText(now);
            if (pair.earlier >= 0) {
                const auto& before = comparison.earlierPlaces[static_cast<size_t>(pair.earlier)];
                if (before.path != now.path)
                    place += text::CR + ("(" + placePathText(before) + ")");
            }
        } else {
            place = placePathText(comparison.earlierPlaces[static_cast<size_t>(pair.earlier)]);
        }
        ViewRow row;
        row.sourceRow = r.laterRow;
        // Passing true gives unchanged results a status word too, so the status column is never
        // blank for them.
        const std::string status = comparisonStatus(r, texts, true);
        const LineColour colour = comparisonColour(r);
        // The status is coloured only for a colour other than Default. A side whose row number is
        // 0 or less has no values, so its cell stays empty.
        row.cells = {colour == LineColour::Default ? status
                                                   : markLines(status, colourMarker(colour)),
                     place, functionNameForView(r.function, namef),
                     r.earlierRow > 0 ? resultValuesText(earlier.table, r.earlierRow, namef) : "",
                     r.laterRow > 0 ? resultValuesText(later.table, r.laterRow, namef) : ""};
        content.rows.push_back(std::move(row));
    }
    const std::vector<std::string> headings = {
        texts.text("CmpStatus_20"), texts.text("CmpPlace_20"),
        text::replaceChar(texts.text("VGlava2_0"), '$', text::CR), texts.text("CmpEarlier_20"),
        texts.text("CmpLater_20")};
    // Roles give the alignments: the function centred as in the results view, the rest left.
    fillViewGrid(grid, content, headings,
                 {ViewRole::ElementName, ViewRole::ElementName, ViewRole::Function,
                  ViewRole::RValues, ViewRole::RValues});
}

std::vector<std::string> comparisonReportLines(const InspectionComparison& comparison,
                                               const std::string& earlierName,
                                               const std::string& laterName, const TLStr& texts) {
    // Returns three lines: the title, both names joined by an arrow, and the summary counts.
    return {texts.text("CmpComparison_40"),
            texts.text("CmpComparedWith_30") + ": " + earlierName + " -> " + laterName,
            texts.text("CmpSummary_20") + ": " + comparisonSummaryText(comparison.summary, texts)};
}

} // namespace zarn
