// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/CommandLogFile.h"

#include "core/base/AtomicFile.h"

#include <stdexcept>

namespace zarn {

// For a device or FIFO the stream is opened once and kept. For a file, an empty log is written at
// once, so a target that cannot be written fails here, on the caller's thread, and not later on
// the writer thread.
CommandLogFile::CommandLogFile(std::string path) : path_(std::move(path)) {
    if (inspectOutput(path_).kind == OutputKind::Stream) {
        stream_ = std::make_unique<OutputFile>(path_);
        if (!stream_->ok())
            throw std::runtime_error("cannot write the log file " + path_ + ": " +
                                     stream_->result().message);
    } else if (const WriteResult empty = writeFileAtomically(path_, {}); !empty.ok) {
        throw std::runtime_error("cannot write the log file " + path_ + ": " + empty.message);
    }
    // The thread starts only after every member it reads is set and the last throw is past; a
    // throw after this line would leave a joinable std::thread behind.
    thread_ = std::thread([this] { run(); });
}

CommandLogFile::~CommandLogFile() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that run's wait predicate cannot miss it. run returns only once
        // sent_ reaches text_.size(), so join waits for the pending lines.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // Committed only after join, when no writer thread uses the stream.
    if (stream_)
        stream_->commit();
}

void CommandLogFile::add(const std::string& command) {
    {
        std::lock_guard lock(mutex_);
        text_ += command;
        text_ += '\n';
    }
    wake_.notify_all();
}

std::string CommandLogFile::flush() {
    std::unique_lock lock(mutex_);
    // Woken by run after each round. sent_ advances even when a write fails, so this returns
    // rather than hangs, and the failed lines are not retried.
    written_.wait(lock, [this] { return sent_ == text_.size() || !error_.empty(); });
    return error_;
}

void CommandLogFile::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || sent_ < text_.size(); });
        if (sent_ == text_.size() && stopping_)
            return;
        // Lines that come in meanwhile wait for the next round: one write takes all of them.
        const size_t upTo = text_.size();
        // A stream gets only the unsent tail. A file is rewritten whole with every line so far,
        // because each atomic write replaces it.
        const std::string part = stream_ ? text_.substr(sent_) : text_;
        // Released during the write so that add never waits on the disk.
        lock.unlock();
        const WriteResult done =
            stream_ ? (stream_->write(part) ? WriteResult{true, 0, {}} : stream_->result())
                    : writeFileAtomically(path_, part);
        lock.lock();
        if (!done.ok && error_.empty())
            error_ = done.message;
        sent_ = upTo;
        written_.notify_all();
    }
}

} // namespace zarn
