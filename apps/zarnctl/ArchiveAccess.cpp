// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveAccess.h"

#include "InstrumentAccess.h"
#include "archive/InspectionReader.h"
#include "core/base/AtomicFile.h"

#include <sys/stat.h>

namespace zarnctl {

std::unique_ptr<zarn::archive::Archive> openArchive(const std::optional<std::string>& given,
                                                    zarn::archive::Archive::Missing missing) {
    try {
        return zarn::archive::Archive::open(zarn::archive::archiveLocation(given),
                                            zarn::archive::Archive::DefaultBusyMs, missing);
    } catch (const zarn::archive::ArchiveError& e) {
        throw CommandError(e.what());
    }
}

FileAdd addStructureFile(zarn::archive::Archive& archive, LoadedDocument& doc,
                         const std::string& path, bool force, InstrumentInteraction& ui,
                         std::ostream& err, const std::string& who) {
    auto file = zarn::readRegularFile(path);
    if (!file.ok)
        throw CommandError("cannot read " + path + ": " + file.message);
    std::optional<int64_t> fileTime;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        fileTime = static_cast<int64_t>(st.st_mtime);
    auto read = zarn::archive::readInspection(std::move(file.bytes), path, fileTime,
                                              doc.workspace().namef(), doc.codePage());
    if (!read.read.version)
        throw CommandError(path + " is not a structure file");
    if (!read.read.productFamily())
        throw CommandError(path + " holds results of data family " +
                           std::to_string(read.read.family) + ", which this program does not read");
    for (const auto& lost : zarn::describeUnread(read.read))
        err << who << ": " << (force ? "warning: " : "") << path << ": " << lost << '\n';
    if (!read.read.tookWholeFile() && !force) {
        err << who << ": " << path
            << " not archived, as the archive would lack the above (--force archives it anyway)\n";
        return {FileAddStatus::NotWhole, 0};
    }
    ui.progressShow("");
    ui.progressLabels("", path);
    try {
        const auto outcome = archive.add(read.record, zarn::archive::progressShownBy(ui));
        ui.progressHide();
        return {outcome.added ? FileAddStatus::Added : FileAddStatus::Present, outcome.id};
    } catch (const zarn::archive::ArchiveCancelled&) {
        ui.progressHide();
        return {FileAddStatus::Interrupted, 0};
    } catch (const zarn::archive::ArchiveError& e) {
        ui.progressHide();
        throw CommandError(e.what());
    }
}

} // namespace zarnctl
