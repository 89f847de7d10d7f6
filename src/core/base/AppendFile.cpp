// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/AppendFile.h"

#include "core/base/WriteAll.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

AppendFile::AppendFile(const std::string& path, std::string_view mark,
                       const std::vector<std::string>& inputs, StreamWrites streamWrites)
    : target_(path) {
    if (result_ = checkOutput(path, inputs); !result_.ok)
        return;
    const OutputTarget t = inspectOutput(path);
    target_ = t.path;
    // Non-blocking, so that a FIFO without a reader is an error (ENXIO) and not a wait.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                 0666);
    if (fd_ < 0) {
        fail(errno == ENXIO ? "open (no process reads the FIFO)" : "open", errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        fail("stat", errno);
        return;
    }
    // A stream that drops what it has no room for stays non-blocking; every other one waits
    // for its reader as usual (a regular file never waits).
    dropWhenFull_ = streamWrites == StreamWrites::Drop && !S_ISREG(st.st_mode);
    const int flags = ::fcntl(fd_, F_GETFL);
    if (!dropWhenFull_ && (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)) {
        fail("open", errno);
        return;
    }
    if (!S_ISREG(st.st_mode) || st.st_size == 0) {
        write(mark);
        return;
    }
    // Only the beginning is looked at, through a descriptor of its own (this one only writes).
    std::string start(mark.size(), '\0');
    const int reader = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    ssize_t got = -1;
    if (reader >= 0) {
        got = ::pread(reader, start.data(), start.size(), 0);
        ::close(reader);
    }
    if (got < 0) {
        fail("read", errno);
        return;
    }
    start.resize(static_cast<size_t>(got));
    if (start != mark) {
        ::close(fd_);
        fd_ = -1;
        std::string what(mark.substr(0, mark.find('\n')));
        result_ = {false, EEXIST,
                   "it is not a file of this kind (it does not begin with \"" + what + "\")"};
    }
}

AppendFile::~AppendFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

void AppendFile::fail(std::string_view step, int err) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    result_ = writeFailure(step, err);
}

bool AppendFile::write(std::string_view bytes) {
    return offer(bytes) == Offered::Written;
}

AppendFile::Offered AppendFile::offer(std::string_view bytes) {
    if (!result_.ok)
        return Offered::Failed;
    if (const int error = writeAll(fd_, bytes)) {
        if (dropWhenFull_ && (error == EAGAIN || error == EWOULDBLOCK))
            return Offered::Dropped;
        fail("write", error);
        return Offered::Failed;
    }
    return Offered::Written;
}

} // namespace zarn
