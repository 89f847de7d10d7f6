// SPDX-License-Identifier: GPL-3.0-or-later
// What a results report shows, and the one recipe that gathers it for the desktop's preview
// and for `zarnctl report`, so that both faces print the same pages from the same file.
#pragma once

#include "core/app/PrintMargins.h"
#include "core/grid/CellData.h"
#include "core/grid/StringGridData.h"
#include "core/inspection/PrintoutComments.h"
#include "core/inspection/PrintoutHeading.h"
#include "core/inspection/ProtocolCheck.h"

#include <QString>
#include <array>
#include <string>
#include <vector>

namespace zarn {

class Document;
class ProgramSession;

// What a report shows.
struct ReportContent {
    // The results view: row 0 is the heading row, repeated on every page.
    const StringGridData* grid = nullptr;
    // The results view's font; a cell with a font of its own uses that instead.
    FontSpec gridFont{"Courier New", 10};
    PrintoutHeading heading;
    PrintoutComments comments;
    // Lines printed on the first page between the heading and the table, in the comments'
    // font (the counts of a printed comparison).
    std::vector<std::string> leadLines;
    // A line above the table on every page the table runs onto, in bold (whose results they
    // are: a board's, in the inspection report); empty prints none.
    QString tableTitle;
    // Captions of the operator and test-site groups of the heading dialog (without ":").
    QString operatorCaption = QStringLiteral("Operator");
    QString siteCaption = QStringLiteral("Test Site");
    // The wait notice shown while composing.
    std::string waitText;
    MarginTexts margins;
    // Code page of stored bytes that are not UTF-8.
    int codePage = 1252;
    // The title of the print job and the PDF: the document's file name without its folders;
    // empty keeps the page printer's.
    QString title;
    // The number the first page shows (when pages are numbered): a report printed after
    // other pages goes on counting from theirs.
    int firstPageNumber = 1;

    // The printed protocol's own texts, in the language in use: the measurement tables' titles,
    // the heading of a board's findings ("%1" their count) and what a table's caption says
    // again on a page it runs onto.
    struct ProtocolTitles {
        QString schedule = QStringLiteral("Schedule of test results");
        QString rcd = QStringLiteral("RCD tests");
        QString joints = QStringLiteral("Joints and earth electrodes");
        QString earth = QStringLiteral("Earth resistance of the object");
        QString findings = QStringLiteral("Findings of the checks: %1");
        QString continued = QStringLiteral("(continued)");
        // The title of a board's results in the inspection report ("%1" the board).
        QString board = QStringLiteral("Board: %1");
        // The sign after a measured value typed by hand, and the line that says what it means.
        QString typedSign = QStringLiteral("*");
        QString typedLegend =
            QStringLiteral("* entered by hand, not from this inspection's results");
        // The caption of the rows of places no longer measured, printed apart.
        QString gone = QStringLiteral("No longer measured (not checked):");
        // The measurement tables' heading and unit rows (TMeasurementPage::headerRows): of the
        // block measurement page and of the lightning-rod one, by table. Empty prints the rows
        // each page holds.
        using HeaderRows = std::array<std::vector<std::string>, 2>;
        std::array<HeaderRows, 2> blockHeaders;
        std::array<HeaderRows, 2> rodHeaders;
    } protocolTitles;
    // What the checks found: each cell with a finding prints its marker, and each board's
    // findings are listed after its tables. Empty for the bare schedule.
    std::vector<Finding> findings;
};

// The report of `grid` (a results view) in `session`: the document's heading and comments, the
// results view's font and the margins of the settings, the language's group captions and wait
// notice, its code page for stored bytes, and the document's name as the title.
// The protocol's titles come from the language in use; its findings are those of the checks
// (the limits of ZARN.INI) unless the setting leaves them out of the print.
ReportContent reportContent(const ProgramSession& session, const StringGridData& grid);

// A board's results view, and its name (stored bytes) as the tree has it.
struct BoardResults {
    std::string name;
    StringGridData grid;
};

// The results view of every root of the document's tree (every board) that has results, in
// the tree's order: what the inspection report prints after the protocol.
std::vector<BoardResults> boardResults(const Document& document);

} // namespace zarn
