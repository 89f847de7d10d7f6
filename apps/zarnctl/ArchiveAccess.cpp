// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveAccess.h"

#include "InstrumentAccess.h"
#include "ModuleCommands.h"
#include "archive/ArchiveAdd.h"
#include "core/base/AtomicFile.h"
#include "core/lang/TextEncoding.h"

namespace zarnctl {

// Resolves the location from `given` and opens it with the default busy timeout. ArchiveCancelled
// is rethrown as it is, so callers such as upgrade can still tell an interruption apart. Every
// other ArchiveError becomes a CommandError.
std::unique_ptr<zarn::archive::Archive> openArchive(const std::optional<std::string>& given,
                                                    zarn::archive::Archive::Access access,
                                                    const zarn::archive::UpgradeContext& upgrade) {
    try {
        return zarn::archive::Archive::open(zarn::archive::archiveLocation(given),
                                            zarn::archive::Archive::DefaultBusyMs, access, upgrade);
    } catch (const zarn::archive::ArchiveCancelled&) {
        throw;
    } catch (const zarn::archive::ArchiveError& e) {
        throw CommandError(e.what());
    }
}

// A location that is refused throws here, ahead of any other opening or creating. An SQLite
// location yields its file path, and any other kind yields an empty list.
std::vector<std::string> archiveFiles(const std::optional<std::string>& given) {
    const zarn::archive::Location where = zarn::archive::archiveLocation(given);
    // Refused before anything else is opened or made (receive's port, get's output).
    if (!where.refusal.empty())
        throw CommandError(where.refusal);
    if (where.kind == zarn::archive::Location::Kind::Sqlite)
        return {where.target};
    return {};
}

// Opens the archive for writing on the first call, with namef_ as the upgrade's unit names; later
// calls reuse the same archive.
zarn::archive::Archive& ArchiveForAdding::get() {
    if (!archive_)
        archive_ = openArchive(given_, zarn::archive::Archive::Access::Write, {namef_, {}});
    return *archive_;
}

// Reads the file, then passes its bytes, path, modification time and `force` to addToArchive. The
// archive arrives through a callback that calls archive.get(), so a file refused before storing
// never creates an archive. Each reason the reader gave is printed on `err`, marked "warning:"
// when forced. The status is then mapped onto FileAddStatus.
FileAdd addStructureFile(ArchiveForAdding& archive, LoadedDocument& doc, const std::string& path,
                         bool force, InstrumentInteraction& ui, std::ostream& err,
                         const std::string& who) {
    auto file = zarn::readRegularFile(path);
    if (!file.ok)
        throw CommandError("cannot read " + zarn::escapeControls(path) + ": " + file.message);
    // The time is taken out before the file's bytes are moved into the request below.
    const std::optional<int64_t> fileTime = file.modified;
    using Status = zarn::archive::ArchiveAdd::Status;
    zarn::archive::ArchiveAdd added;
    try {
        added =
            zarn::archive::addToArchive([&]() -> zarn::archive::Archive& { return archive.get(); },
                                        {std::move(file.bytes), path, fileTime, force, ""},
                                        doc.program().namef(), doc.codePage(), ui);
    } catch (const zarn::archive::ArchiveError& e) {
        throw CommandError(e.what());
    }
    // A refusal is an error for the caller, unlike NotWhole, which is reported here and returned
    // with id 0.
    if (added.status == Status::Refused)
        throw CommandError(added.refusal);
    for (const auto& lost : added.unread)
        err << who << ": " << (force ? "warning: " : "") << zarn::escapeControls(path) << ": "
            << lost << '\n';
    switch (added.status) {
    case Status::NotWhole:
        err << who << ": " << zarn::escapeControls(path)
            << " not archived, as the archive would lack the above (--force archives it anyway)\n";
        return {FileAddStatus::NotWhole, 0};
    case Status::Cancelled:
        return {FileAddStatus::Interrupted, 0};
    case Status::Present:
        return {FileAddStatus::Present, added.id};
    // Covers Added and any status the cases above do not name.
    default:
        return {FileAddStatus::Added, added.id};
    }
}

namespace {

// Returns nullopt when the file is archived or already present, leaving receive's status alone. On
// an interruption it returns the interrupted status. For a file not taken whole, or for a
// CommandError, it keeps receive's own non-zero status, else 1: status 0 with an archive error
// gives 1, while status 3 stays 3.
std::optional<int> addReceivedFile(const std::optional<std::string>& given, LoadedDocument& loaded,
                                   const std::string& output, InstrumentInteraction& ui,
                                   std::ostream& err, int status) {
    // The file is saved whatever happens here; a failure to archive it is reported.
    try {
        ArchiveForAdding archive(given, &loaded.program().namef());
        const FileAdd added =
            addStructureFile(archive, loaded, output, false, ui, err, "zarnctl receive");
        if (added.status == FileAddStatus::Added || added.status == FileAddStatus::Present)
            err << "zarnctl receive: " << output << " archived as " << added.id << '\n';
        else if (added.status == FileAddStatus::Interrupted)
            return ui.interruptedStatus();
        else
            return status ? status : 1;
    } catch (const CommandError& e) {
        err << "zarnctl receive: " << output << " is saved, but not archived: " << errorText(e)
            << '\n';
        return status ? status : 1;
    }
    return std::nullopt;
}

// `receive` is no command of this module; its --archive-add finds the archive here.
const bool receiveArchiving = [] {
    // Runs during static initialization, before main, so receive finds both functions already
    // installed.
    receivedFileArchiving() = {archiveFiles, addReceivedFile};
    return true;
}();

} // namespace

} // namespace zarnctl
