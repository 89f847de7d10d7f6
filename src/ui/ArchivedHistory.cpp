// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ArchivedHistory.h"

#include "archive/Archive.h"
#include "archive/ArchiveTexts.h"
#include "archive/InspectionReader.h"
#include "core/lang/LanguageKeys.h"
#include "core/session/ProgramSession.h"

namespace zarn {

namespace za = zarn::archive;

std::optional<HistoryPrint> archivedHistory(ProgramSession& session, UserInteraction& ui) {
    const ProgramContext& program = session.program();
    const TLStr& texts = program.texts();
    Document& doc = session.document();
    Document::FileBytes file = doc.fileBytes();
    if (!file.refusal.empty()) {
        ui.messageDlg(ownKeyText(texts, "ArcNotWhole_40") + "\r" + file.refusal,
                      DialogType::Warning, {DialogButton::Ok});
        return std::nullopt;
    }
    const std::optional<int64_t> fileTime = doc.unchangedFileTime(file.bytes);
    const za::InspectionRecord record =
        za::readInspection(std::move(file.bytes), doc.currentFileName(), fileTime, program.namef(),
                           doc.codePage())
            .record;
    try {
        // Only read: printing never makes an archive or brings one up to date.
        const auto archive =
            za::Archive::open(za::archiveLocation(std::nullopt), za::Archive::DefaultBusyMs,
                              za::Archive::Access::Read);
        return historyPrint(archive->circuitHistoryWith(record, za::localToday()),
                            readTrendSettings(program.settings()), &texts);
    } catch (const za::ArchiveError& e) {
        ui.messageDlg(ownKeyText(texts, "HistNotRead_40") + "\r" + e.what(), DialogType::Warning,
                      {DialogButton::Ok});
        return std::nullopt;
    }
}

} // namespace zarn
