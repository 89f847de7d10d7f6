// SPDX-License-Identifier: GPL-3.0-or-later
// What `zarnctl archive` and `zarnctl receive --archive-add` share: the archive named on the
// command line, and a structure file added to it through the one "Add to archive".
#pragma once

#include "Command.h"
#include "DocumentLoader.h"
#include "ModuleCommands.h"
#include "archive/Archive.h"

#include <memory>
#include <string>
#include <vector>

namespace zarnctl {

class InstrumentInteraction;

// The archive of --archive URL, else of $ZARN_ARCHIVE, else the default file; a failure to
// open it is a CommandError whose text shows no password. Commands that only read pass
// Access::Read: the archive must exist, and nothing is written to it. `upgrade` serves an
// upgrade of an older archive (the language's unit names, the progress).
std::unique_ptr<zarn::archive::Archive>
openArchive(const std::optional<std::string>& given,
            zarn::archive::Archive::Access access = zarn::archive::Archive::Access::Write,
            const zarn::archive::UpgradeContext& upgrade = {});

// The archive to add to, opened for writing when the first file is about to be stored: files
// that are all refused make no archive.
class ArchiveForAdding {
public:
    // `namef`: the unit names an upgrade computes values with; it outlives the archive.
    explicit ArchiveForAdding(std::optional<std::string> given,
                              const zarn::NamefTables* namef = nullptr)
        : given_(std::move(given)), namef_(namef) {}
    zarn::archive::Archive& get();

private:
    std::optional<std::string> given_;
    const zarn::NamefTables* namef_;
    std::unique_ptr<zarn::archive::Archive> archive_;
};

// The file of the archive of --archive URL (as openArchive finds it) when it is an SQLite file:
// an input that no output may replace. Empty for a server.
std::vector<std::string> archiveFiles(const std::optional<std::string>& given);

enum class FileAddStatus { Added, Present, NotWhole, Interrupted };

struct FileAdd {
    FileAddStatus status = FileAddStatus::NotWhole;
    int64_t id = 0;
};

// Adds the structure file at `path`. A file the reader does not take whole is refused with
// its reasons on `err` unless `force`; one that cannot be read, is no structure file, of another
// family or without results is a CommandError. Progress and Ctrl-C go through `ui`; `who`
// begins every line ("zarnctl archive add").
FileAdd addStructureFile(ArchiveForAdding& archive, LoadedDocument& doc, const std::string& path,
                         bool force, InstrumentInteraction& ui, std::ostream& err,
                         const std::string& who);

} // namespace zarnctl
