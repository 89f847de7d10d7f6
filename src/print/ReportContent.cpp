// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/ReportContent.h"

#include "core/app/Configuration.h"
#include "core/lang/TextEncoding.h"
#include "core/session/ProgramSession.h"

#include <filesystem>

namespace zarn {

ReportContent reportContent(const ProgramSession& session, const StringGridData& grid) {
    const ProgramContext& program = session.program();
    const Document& document = session.document();
    ReportContent content;
    content.grid = &grid;
    const ViewFont font = readViewFont(program.settings(), ViewFont{});
    content.gridFont.name = font.name;
    content.gridFont.size = font.size;
    content.gridFont.bold = font.bold;
    content.heading = document.heading();
    content.comments = document.comments();
    content.codePage = session.document().codePage();
    const auto caption = [&session, &content](const char* control, QString& out) {
        if (const std::string t = session.caption("TPersonalData", control); !t.empty())
            out = QString::fromStdString(displayText(t, content.codePage));
    };
    caption("Operater", content.operatorCaption);
    caption("PanelSite", content.siteCaption);
    content.waitText = program.texts().text("Wait_25");
    content.margins = MarginTexts::load(program.settings());
    content.title = QString::fromStdString(
        std::filesystem::path(document.currentFileName()).filename().string());
    return content;
}

} // namespace zarn
