// SPDX-License-Identifier: GPL-3.0-or-later
// The one loop that hands bytes to a file descriptor, for the write path's files
// (AtomicFile.cpp, AppendFile.cpp): a short write goes on with the rest, an interrupted one
// is tried again.
#pragma once

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace zarn {

// Writes all of `bytes`; 0, or the errno of the write that failed.
inline int writeAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

} // namespace zarn
