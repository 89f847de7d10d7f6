// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ArchivedHistory.h"

#include "archive/Archive.h"
#include "archive/ArchiveTexts.h"
#include "archive/InspectionReader.h"
#include "core/lang/LanguageKeys.h"
#include "core/session/ProgramSession.h"

#include <memory>

namespace zarn {

namespace za = zarn::archive;

// The document's bytes are read and parsed here, on the calling thread. Only the opening of the
// archive and the history query wait inside the returned function. That function holds the parsed
// record through a shared pointer, so every copy of it uses that one record.
std::function<HistoryPrint()> archivedHistoryReader(Document& doc, std::string& refusal) {
    const ProgramContext& program = doc.program();
    Document::FileBytes file = doc.fileBytes();
    // A non-empty refusal from fileBytes means the bytes cannot stand for the whole document. The
    // caller then gets null, with the reason in `refusal`.
    if (!file.refusal.empty()) {
        refusal = file.refusal;
        return nullptr;
    }
    const std::optional<int64_t> fileTime = doc.unchangedFileTime(file.bytes);
    auto record = std::make_shared<za::InspectionRecord>(
        za::readInspection(std::move(file.bytes), doc.currentFileName(), fileTime, program.namef(),
                           doc.codePage())
            .record);
    // The texts are copied: the job runs on while the window thread may load another
    // language or close.
    return [record, settings = readTrendSettings(program.settings()),
            texts = std::make_shared<const TLStr>(program.texts())] {
        // Only read: a history never makes an archive or brings one up to date.
        const auto archive =
            za::Archive::open(za::archiveLocation(std::nullopt), za::Archive::DefaultBusyMs,
                              za::Archive::Access::Read);
        // The history is built from the record and the local date of the moment the job runs. It
        // is then printed with the trend settings, which were read on the window thread, and with
        // the copied texts.
        return historyPrint(archive->circuitHistoryWith(*record, za::localToday()), settings,
                            texts.get());
    };
}

// Runs both halves at once on the calling thread. Each failure shows a single warning and gives no
// print.
std::optional<HistoryPrint> archivedHistory(ProgramSession& session, UserInteraction& ui) {
    const TLStr& texts = session.program().texts();
    std::string refusal;
    const auto read = archivedHistoryReader(session.document(), refusal);
    if (!read) {
        ui.messageDlg(ownKeyText(texts, "ArcNotWhole_40") + "\r" + refusal, DialogType::Warning,
                      {DialogButton::Ok});
        return std::nullopt;
    }
    try {
        return read();
    } catch (const za::ArchiveError& e) {
        ui.messageDlg(ownKeyText(texts, "HistNotRead_40") + "\r" + e.what(), DialogType::Warning,
                      {DialogButton::Ok});
        return std::nullopt;
    }
}

} // namespace zarn
