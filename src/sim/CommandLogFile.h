// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated instrument's command log (zarn-sim --log FILE), written by the one write path
// (core/base/AtomicFile.h) while commands come in: a file is replaced whole by each newer
// version, so a reader sees whole lines at every moment and a failed write keeps the earlier
// log; a device or FIFO (--log /dev/stderr) gets each new line once. A thread of its own does
// the writing, so that a slow disk never holds up the instrument's answers.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zarn {

class OutputFile;

class CommandLogFile {
public:
    // Checks the target and writes an empty log at once; std::runtime_error naming the file
    // and the reason when it cannot be written.
    explicit CommandLogFile(std::string path);
    // Writes what is still pending, then stops.
    ~CommandLogFile();
    CommandLogFile(const CommandLogFile&) = delete;
    CommandLogFile& operator=(const CommandLogFile&) = delete;

    // Adds one command as a line.
    void add(const std::string& command);
    // Waits until every added line is written; the first write failure ("write: No space
    // left on device"), else empty.
    std::string flush();

private:
    void run();

    std::string path_;
    std::unique_ptr<OutputFile> stream_; // a device or FIFO: written into, line by line
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::string text_; // every line so far
    size_t sent_ = 0;  // of text_, how much is written
    std::string error_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace zarn
