// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArchiveAdd.h"

#include "archive/InspectionReader.h"
#include "core/base/UserInteraction.h"

namespace zarn::archive {

ArchiveAdd addToArchive(const std::function<Archive&()>& archive, AddRequest request,
                        const NamefTables& namef, int codePage, UserInteraction& ui) {
    ArchiveAdd out;
    const std::string name = request.name;
    ReadInspection read = readInspection(std::move(request.bytes), name, request.fileTime, namef,
                                         codePage, CircuitValues::Alongside);
    using Refusal = ArchiveAdd::Refusal;
    out.refusal = readRefusal(read.read, name);
    if (!out.refusal.empty()) {
        out.refusalKind = read.read.version ? Refusal::OtherFamily : Refusal::NotStructureFile;
        return out;
    }
    out.unread = describeUnread(read.read);
    if (!read.read.tookWholeFile() && !request.force) {
        out.status = ArchiveAdd::Status::NotWhole;
        return out;
    }
    // The archive keeps inspections: a structure without results is none yet.
    if (read.record.results.empty()) {
        out.refusalKind = Refusal::NoResults;
        out.refusal = name + " holds no results, so there is no inspection to archive";
        return out;
    }
    Archive& into = archive();
    ui.progressShow(request.caption);
    ui.progressLabels("", name);
    ui.progressCancelVisible(true);
    const auto shown = progressShownBy(ui);
    const auto progress = [&](int64_t done, int64_t total) {
        if (!shown(done, total))
            return false;
        // The rest is stored and committed without another look at Cancel: it can no longer
        // be honoured, so it is not offered.
        if (done == total)
            ui.progressCancelVisible(false);
        return true;
    };
    try {
        const AddOutcome added = into.add(read.record, progress);
        ui.progressHide();
        out.status = added.added ? ArchiveAdd::Status::Added : ArchiveAdd::Status::Present;
        out.id = added.id;
        out.cancelledTooLate = ui.cancelRequested();
    } catch (const ArchiveCancelled&) {
        ui.progressHide();
        out.status = ArchiveAdd::Status::Cancelled;
    } catch (...) {
        ui.progressHide();
        throw;
    }
    return out;
}

} // namespace zarn::archive
