// SPDX-License-Identifier: GPL-3.0-or-later
// What `zarnctl archive` and `zarnctl receive --archive-add` share: the archive named on the
// command line, and a structure file added to it as the reader takes it.
#pragma once

#include "Command.h"
#include "DocumentLoader.h"
#include "archive/Archive.h"

#include <memory>
#include <string>

namespace zarnctl {

class InstrumentInteraction;

// The archive of --archive URL, else of $ZARN_ARCHIVE, else the default file; a failure to
// open it is a CommandError whose text shows no password.
// Commands that only read pass Missing::Refuse: a missing file is an error, not a new archive.
std::unique_ptr<zarn::archive::Archive>
openArchive(const std::optional<std::string>& given,
            zarn::archive::Archive::Missing missing = zarn::archive::Archive::Missing::Create);

enum class FileAddStatus { Added, Present, NotWhole, Interrupted };

struct FileAdd {
    FileAddStatus status = FileAddStatus::NotWhole;
    int64_t id = 0;
};

// Adds the structure file at `path`. A file the reader does not take whole is refused with
// its reasons on `err` unless `force`; one that is no structure file, or of another family, is a
// CommandError. Progress and Ctrl-C go through `ui`; `who` begins every line ("zarnctl
// archive").
FileAdd addStructureFile(zarn::archive::Archive& archive, LoadedDocument& doc,
                         const std::string& path, bool force, InstrumentInteraction& ui,
                         std::ostream& err, const std::string& who);

} // namespace zarnctl
