// SPDX-License-Identifier: GPL-3.0-or-later
// The write path's one exception to replacing a file whole: a log that lines are added to.
// It takes its checks from AtomicFile.h, so a name is refused here for the same reasons.
#pragma once

#include "core/base/AtomicFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace zarn {

// A log that lines are added to and that must outlive the program when it crashes or is
// killed: each write() reaches the file at once (no temporary file, no rename, so nothing is
// lost to a crash, and an earlier log is never replaced). The target is checked as OutputFile
// checks it (links followed; a folder, socket, block device or one of `inputs` refused; a FIFO
// that no process reads refused at once). A new or empty file, and a stream, get `mark` first;
// an existing file is added to only when it begins with `mark`, so that a wrong name never
// adds lines to a document ("it is not a … (it does not begin with …)").
//
// A log that must never hold its writer up (the port trace, written while the instrument
// waits) is opened with StreamWrites::Drop: a FIFO or device whose reader stopped reading then
// takes nothing more until it has room again, and offer() says that the bytes were dropped.
class AppendFile {
public:
    enum class StreamWrites { Wait, Drop };
    AppendFile(const std::string& path, std::string_view mark,
               const std::vector<std::string>& inputs = {},
               StreamWrites streamWrites = StreamWrites::Wait);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool ok() const { return result_.ok; }
    // The first failure; later writes do nothing.
    const WriteResult& result() const { return result_; }
    const std::string& target() const { return target_; }
    bool write(std::string_view bytes);
    // As write(), but with StreamWrites::Drop a stream that has no room takes nothing (a
    // device may take part of them) and the file stays usable.
    enum class Offered { Written, Dropped, Failed };
    Offered offer(std::string_view bytes);

private:
    void fail(std::string_view step, int err);

    std::string target_;
    int fd_ = -1;
    bool dropWhenFull_ = false;
    WriteResult result_{true, 0, {}};
};

} // namespace zarn
