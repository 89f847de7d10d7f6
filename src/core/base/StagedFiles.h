// SPDX-License-Identifier: GPL-3.0-or-later
// Files of one folder replaced together, on the one write path of AtomicFile.h: each is first
// written (by writeFileAtomically or OutputFile) under a hidden name beside its target, and
// only when all of them are complete are they renamed over their targets by replaceWith().
//
// What is guaranteed: every target is checked (a regular file or a free name, in a folder that
// can be written) before anything is written and again before the first rename, so a known
// obstacle (a folder of a target's name, a read-only folder) stops the run with nothing
// replaced. Files that were not staged are never touched, and staged files that are not
// committed are removed, also when a signal ends the process. What is not: the renames are
// one after the other, so a failure of the system between two of them (a crash, a rename
// refused for a reason that came up meanwhile) can leave the earlier targets replaced and the
// later ones as they were.
#pragma once

#include "core/base/AtomicFile.h"

#include <string>
#include <vector>

namespace zarn {

class StagedFiles {
public:
    explicit StagedFiles(std::string folder);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Whether each of `names` (plain file names) can be replaced: a regular file or a free name
    // (links followed), in a folder where a file can be written. ok, or the first obstacle with
    // the name it concerns.
    WriteResult check(const std::vector<std::string>& names) const;

    // The path to write `name` (a plain file name) to until commit(). Staged files of `name`
    // that runs killed outright left behind (their process is gone) are removed first.
    std::string stage(const std::string& name);
    // The final path of `name`.
    std::string target(const std::string& name) const;
    // `message` with every staged path in it replaced by its target's: a message names the
    // file the user knows, never the hidden one.
    std::string named(std::string message) const;

    // Checks every target again, then renames every staged file over its target, keeping the
    // permission bits of a target that exists; a symbolic link of a target's name is followed.
    // A staged file that was never written fails the commit before anything is renamed.
    WriteResult commit();

private:
    struct Entry {
        std::string name;
        std::string staged;
        int slot = -1;
    };
    std::string folder_;
    std::vector<Entry> entries_;
};

} // namespace zarn
