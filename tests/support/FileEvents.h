// SPDX-License-Identifier: GPL-3.0-or-later
// What a program does to a file or in a folder, as inotify reports it: a test waits for the
// moment it means (a file opened, read, made) instead of for a time.
#pragma once

#include <cstdint>
#include <string>

namespace zarn::test {

class FileEvents {
public:
    FileEvents();
    ~FileEvents();
    FileEvents(const FileEvents&) = delete;
    FileEvents& operator=(const FileEvents&) = delete;

    // Watches `path` (a file, or a folder for its entries) for the inotify events of `mask`.
    bool watch(const std::string& path, uint32_t mask);
    // Waits for an event of `mask`: in a folder watched, on an entry named `name` (empty: any
    // entry, or the file watched itself). False when none came within two minutes, a guard
    // against a hang only.
    bool await(uint32_t mask, const std::string& name = {});

private:
    int fd_;
};

} // namespace zarn::test
