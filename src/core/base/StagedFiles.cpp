// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/StagedFiles.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

StagedFiles::StagedFiles(std::string folder) : folder_(std::move(folder)) {
    if (folder_.empty())
        folder_ = ".";
}

StagedFiles::~StagedFiles() {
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

namespace {

// The process a staged name ".NAME.PID.part" belongs to; 0 when `entry` is no such name.
long stagingProcess(const std::string& entry, const std::string& name) {
    const std::string head = "." + name + ".";
    const std::string tail = ".part";
    if (entry.size() <= head.size() + tail.size() || entry.compare(0, head.size(), head) != 0 ||
        entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string digits = entry.substr(head.size(), entry.size() - head.size() - tail.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stol(digits);
}

// Removes the staged files of `name` left by runs that were killed (SIGKILL, a power cut):
// those of processes that no longer exist.
void clearStale(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const long pid = stagingProcess(e->d_name, name);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

std::string StagedFiles::stage(const std::string& name) {
    clearStale(folder_, name);
    // Hidden, and named after this process so that two runs into one folder keep apart.
    std::string staged =
        folder_ + "/." + name + "." + std::to_string(static_cast<long>(::getpid())) + ".part";
    ::unlink(staged.c_str());
    entries_.push_back({name, staged, rememberTemporary(staged)});
    return staged;
}

WriteResult StagedFiles::commit() {
    std::vector<std::string> names;
    for (const auto& e : entries_) {
        struct stat st {};
        if (::stat(e.staged.c_str(), &st) != 0)
            return writeFailure(e.name + " was not written", errno);
        names.push_back(e.name);
    }
    if (WriteResult ready = check(names); !ready.ok)
        return ready;
    while (!entries_.empty()) {
        const Entry e = entries_.front();
        if (WriteResult done = replaceWith(e.staged, target(e.name)); !done.ok) {
            done.message = e.name + ": " + done.message;
            return done;
        }
        forgetTemporary(e.slot);
        entries_.erase(entries_.begin());
    }
    return {true, 0, {}};
}

} // namespace zarn
