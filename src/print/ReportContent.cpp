// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/ReportContent.h"

#include "core/app/Configuration.h"
#include "core/app/InstallationTree.h"
#include "core/app/ResultsView.h"
#include "core/document/DocumentProtocol.h"
#include "core/grid/StringGridData.h"
#include "core/inspection/MeasurementPage.h"
#include "core/lang/LanguageKeys.h"
#include "core/lang/TextEncoding.h"
#include "core/session/ProgramSession.h"

#include <filesystem>

namespace zarn {

// Fills the content from the session's settings and document. Only a pointer to the grid is kept,
// so the caller must keep `grid` alive while the content is used.
ReportContent reportContent(const ProgramSession& session, const StringGridData& grid) {
    const ProgramContext& program = session.program();
    const Document& document = session.document();
    ReportContent content;
    content.grid = &grid;
    // ViewFont{} is the fallback when the settings hold no font. Only name, size and bold are
    // copied; the other FontSpec fields keep their defaults.
    const ViewFont font = readViewFont(program.settings(), ViewFont{});
    content.gridFont.name = font.name;
    content.gridFont.size = font.size;
    content.gridFont.bold = font.bold;
    content.heading = document.heading();
    content.comments = document.comments();
    content.codePage = session.document().codePage();
    // An empty caption from the language leaves the field's English default, such as "Operator",
    // in place.
    const auto caption = [&session, &content](const char* control, QString& out) {
        if (const std::string t = session.caption("TPersonalData", control); !t.empty())
            out = QString::fromStdString(displayText(t, content.codePage));
    };
    caption("Operater", content.operatorCaption);
    caption("PanelSite", content.siteCaption);
    content.waitText = program.texts().text("Wait_25");
    content.margins = MarginTexts::load(program.settings());
    // Only the file name is kept, without its folders: "jobs/site.zrn" gives "site.zrn".
    content.title = QString::fromStdString(
        std::filesystem::path(document.currentFileName()).filename().string());
    ReportContent::ProtocolTitles& titles = content.protocolTitles;
    // Unlike the captions above, each key's text overwrites its title's default, even when the
    // text is empty.
    for (auto [key, title] :
         {std::pair{"ProtPrnSchedule_30", &titles.schedule},
          std::pair{"ProtPrnRcd_30", &titles.rcd}, std::pair{"ProtPrnJoints_30", &titles.joints},
          std::pair{"ProtPrnEarth_30", &titles.earth},
          std::pair{"ProtFindingsCount_30", &titles.findings},
          std::pair{"ProtPrnContinued_20", &titles.continued},
          std::pair{"ProtPrnBoard_30", &titles.board},
          std::pair{"ProtTypedSign_3", &titles.typedSign},
          std::pair{"ProtTypedLegend_40", &titles.typedLegend},
          std::pair{"ProtGoneCaption_40", &titles.gone}})
        *title =
            QString::fromStdString(displayText(ownKeyText(program.texts(), key), content.codePage));
    // Each measurement page has two tables, so t is the table index. Header rows are filled for
    // both block and lightning-rod pages.
    for (int t = 0; t < 2; ++t) {
        titles.blockHeaders[t] =
            TMeasurementPage::headerRows(PageKind::BlockMeasurement, t, program.texts());
        titles.rodHeaders[t] =
            TMeasurementPage::headerRows(PageKind::LightningRodMeasurement, t, program.texts());
    }
    // The checks run only when the protocol has pages and the setting prints findings. Otherwise
    // findings stays empty and the bare schedule is printed.
    if (document.protocol().pageCount() > 0 && PrintFindingsSetting::load(program.settings()))
        content.findings = checkProtocol(document);
    return content;
}

std::vector<BoardResults> boardResults(const Document& document) {
    std::vector<BoardResults> boards;
    const InstallationTree& tree = document.tree();
    // The children of NoNode are the tree's roots, the boards, visited in tree order.
    for (NodeHandle root : tree.children(NoNode)) {
        const ResultsViewContent view = document.resultsView(root);
        // A board without results would print a page without a table.
        if (view.rows.empty())
            continue;
        BoardResults& board = boards.emplace_back();
        // The name stays in stored bytes; printing decodes it later with the code page.
        board.name = sanitiseNodeName(tree.text(root));
        fillViewGrid(board.grid, view, document.viewHeadings(), defaultColumnRoles());
    }
    return boards;
}

} // namespace zarn
