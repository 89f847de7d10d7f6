// SPDX-License-Identifier: GPL-3.0-or-later
#include "StandardOutput.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zarnctl {

// The put area is the whole buffer from its start. Each drain resets it the same way.
StandardOutput::StandardOutput(int fd) : fd_(fd) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// Loops because `write` may take fewer bytes than asked. A call cut short by EINTR is retried. A
// zero return sets no errno, so it is stored as EIO, and once `error_` is set nothing more is
// written.
bool StandardOutput::writeAll(const char* data, size_t n) {
    while (n > 0 && error_ == 0) {
        const ssize_t w = ::write(fd_, data, n);
        if (w > 0) {
            data += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            error_ = w < 0 ? errno : EIO;
        }
    }
    return error_ == 0;
}

bool StandardOutput::drain() {
    const bool ok = writeAll(pbase(), static_cast<size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return ok;
}

// Called when the buffer is full or on a flush. It drains first, then puts `c` into the emptied
// buffer; an eof `c` only drains.
StandardOutput::int_type StandardOutput::overflow(int_type c) {
    if (!drain())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

// Returning 0 makes the ostream go bad.
std::streamsize StandardOutput::xsputn(const char* data, std::streamsize n) {
    if (error_)
        return 0;
    const auto room = epptr() - pptr();
    if (n <= room) {
        std::memcpy(pptr(), data, static_cast<size_t>(n));
        pbump(static_cast<int>(n));
        return n;
    }
    // A large piece goes out at once, after what is buffered.
    if (!drain() || !writeAll(data, static_cast<size_t>(n)))
        return 0;
    return n;
}

// Reports the stored first error through errno.
int StandardOutput::sync() {
    if (drain())
        return 0;
    errno = error_;
    return -1;
}

} // namespace zarnctl
