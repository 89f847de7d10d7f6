// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FileEvents.h"

#include <chrono>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace zarn::test {

// Non-blocking inotify. On failure fd_ stays negative, and watch and await then return false.
FileEvents::FileEvents() : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {}

FileEvents::~FileEvents() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileEvents::watch(const std::string& path, uint32_t mask) {
    return fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), mask) >= 0;
}

bool FileEvents::await(uint32_t mask, const std::string& name) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    alignas(inotify_event) char buffer[4096];
    // Polls once a second until the deadline and reads a batch of events. An event that does not
    // match is dropped, so a later await never sees it.
    while (fd_ >= 0 && std::chrono::steady_clock::now() < end) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // Events vary in length: each is a header followed by e->len bytes of name. The bound
        // stops before a header that would run past the bytes read.
        for (ssize_t at = 0; n > 0 && at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // A named match needs an event that carries a name, which only events on a watched
            // folder's entries do.
            if ((e->mask & mask) && (name.empty() || (e->len > 0 && name == e->name)))
                return true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return false;
}

} // namespace zarn::test
