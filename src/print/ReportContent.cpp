// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/ReportContent.h"

#include "core/app/Configuration.h"
#include "core/lang/TextEncoding.h"
#include "core/session/ProgramSession.h"

#include <filesystem>

namespace zarn {

ReportContent reportContent(const ProgramSession& session, const StringGridData& grid) {
    const Workspace& ws = session.workspace();
    ReportContent content;
    content.grid = &grid;
    const ViewFont font = readViewFont(ws.settings(), ViewFont{});
    content.gridFont.name = font.name;
    content.gridFont.size = font.size;
    content.gridFont.bold = font.bold;
    content.heading = session.structure().heading();
    content.comments = session.structure().comments();
    content.codePage = session.codePage();
    const auto caption = [&session, &content](const char* control, QString& out) {
        if (const std::string t = session.caption("TPersonalData", control); !t.empty())
            out = QString::fromStdString(displayText(t, content.codePage));
    };
    caption("Operater", content.operatorCaption);
    caption("PanelSite", content.siteCaption);
    content.waitText = ws.texts().text("Wait_25");
    content.margins = MarginTexts::load(ws.settings());
    content.title = QString::fromStdString(
        std::filesystem::path(ws.document().currentFileName()).filename().string());
    return content;
}

} // namespace zarn
