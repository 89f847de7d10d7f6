// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/StagedFiles.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

StagedFiles::StagedFiles(std::string folder) : folder_(std::move(folder)) {
    // An empty folder becomes "." so that target() gives "./name"; without it "" + "/" + name
    // would point into the root folder.
    if (folder_.empty())
        folder_ = ".";
}

StagedFiles::~StagedFiles() {
    // Only entries that commit() has not yet renamed are still listed, so this removes exactly the
    // uncommitted staged files and releases their temporary slots.
    for (const auto& e : entries_) {
        ::unlink(e.staged.c_str());
        forgetTemporary(e.slot);
    }
}

std::string StagedFiles::target(const std::string& name) const {
    return folder_ + "/" + name;
}

std::string StagedFiles::named(std::string message) const {
    for (const auto& e : entries_) {
        const std::string shown = target(e.name);
        // The search continues after the inserted text, so a target path that contains the staged
        // path is not matched again; "cannot open ./.a.txt.42.part" becomes "cannot open ./a.txt".
        for (size_t at = 0; (at = message.find(e.staged, at)) != std::string::npos;
             at += shown.size())
            message.replace(at, e.staged.size(), shown);
    }
    return message;
}

WriteResult StagedFiles::check(const std::vector<std::string>& names) const {
    for (const auto& name : names) {
        const OutputTarget t = inspectOutput(target(name));
        if (t.kind != OutputKind::Absent && t.kind != OutputKind::Regular) {
            const std::string why = t.refusal();
            // The error code falls back to EINVAL when inspectOutput gave none, so a refused
            // target never reports success with code 0.
            return {false, t.error ? t.error : EINVAL,
                    name + ": " +
                        (why.empty() ? "it is a device or FIFO, which is not replaced" : why)};
        }
        if (WriteResult probe = probeOutput(target(name)); !probe.ok) {
            probe.message = name + ": " + probe.message;
            return probe;
        }
    }
    return {true, 0, {}};
}

std::string StagedFiles::stage(const std::string& name) {
    // Staged files of `name` that runs killed outright left behind.
    clearStaleFiles(folder_, "." + name + ".", ".part");
    // Hidden, and named after this process so that two runs into one folder keep apart.
    std::string staged =
        folder_ + "/." + name + "." + std::to_string(static_cast<long>(::getpid())) + ".part";
    ::unlink(staged.c_str());
    // Entries keep staging order, and commit() renames them in that order.
    entries_.push_back({name, staged, rememberTemporary(staged)});
    return staged;
}

WriteResult StagedFiles::commit() {
    std::vector<std::string> names;
    for (const auto& e : entries_) {
        struct stat st {};
        // Every staged file must exist before any rename; a missing one fails the commit with no
        // target replaced.
        if (::stat(e.staged.c_str(), &st) != 0)
            return writeFailure(e.name + " was not written", errno);
        names.push_back(e.name);
    }
    if (WriteResult ready = check(names); !ready.ok)
        return ready;
    while (!entries_.empty()) {
        // A copy, because the entry is erased below.
        const Entry e = entries_.front();
        if (WriteResult done = replaceWith(e.staged, target(e.name)); !done.ok) {
            done.message = e.name + ": " + done.message;
            return done;
        }
        forgetTemporary(e.slot);
        // The entry is erased only after its rename succeeds, so on failure the failed entry and
        // later ones remain and the destructor removes their staged files.
        entries_.erase(entries_.begin());
    }
    return {true, 0, {}};
}

} // namespace zarn
