// SPDX-License-Identifier: GPL-3.0-or-later
// "Add to archive", once for every face: the desktop's Archive window, zarnctl archive add and
// zarnctl receive --archive-add. The faces gather the bytes and report the outcome in their own
// words; which files are taken, and how the add shows progress, is decided here.
#pragma once

#include "archive/Archive.h"
#include "core/lang/NamefTables.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarn {
class UserInteraction;
}

namespace zarn::archive {

struct AddRequest {
    std::string bytes;               // the structure file's bytes
    std::string name;                // its path or name; the archive keeps the name alone
    std::optional<int64_t> fileTime; // its modification time, when the bytes are the file's
    bool force = false;              // archive a file the reader did not take whole
    std::string caption;             // the progress window's caption
};

struct ArchiveAdd {
    enum class Status {
        Added,
        Present,   // the same bytes were archived already (as `id`)
        Refused,   // see `refusal`: nothing to archive
        NotWhole,  // the reader did not take the whole file (see `unread`) and it was not forced
        Cancelled, // the user stopped it; nothing of the file is kept
    };
    enum class Refusal { None, NotStructureFile, OtherFamily, NoResults };
    Status status = Status::Refused;
    int64_t id = 0;
    Refusal refusalKind = Refusal::None;
    std::string refusal;             // Refused: why, naming the file
    std::vector<std::string> unread; // what the reader could not take (also when forced)
    // Added or Present, though Cancel was pressed: it came after the add could be stopped.
    bool cancelledTooLate = false;
};

// Reads the bytes with every rule of the reader and adds them to the archive that `archive`
// gives. It is called only when there is something to add, so a refused file makes no
// archive. A file that is no structure file, of another data family or without results is
// refused. Progress and Cancel go through `ui`; once the add can no longer be stopped, Cancel
// is hidden. Errors of the archive are ArchiveErrors.
ArchiveAdd addToArchive(const std::function<Archive&()>& archive, AddRequest request,
                        const NamefTables& namef, int codePage, UserInteraction& ui);

} // namespace zarn::archive
