// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/LowLatency.h"

#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <system_error>

namespace zarn {

namespace {

class SystemIoctls : public SerialInfoIoctls {
public:
    // Returns 0 on success, otherwise the errno that the failing ioctl left.
    int get(int fd, serial_struct& info) override {
        return ::ioctl(fd, TIOCGSERIAL, &info) == 0 ? 0 : errno;
    }
    int set(int fd, const serial_struct& info) override {
        return ::ioctl(fd, TIOCSSERIAL, &info) == 0 ? 0 : errno;
    }
};

} // namespace

SerialInfoIoctls& systemSerialInfo() {
    // Built on the first call and shared by every later caller for the rest of the run.
    static SystemIoctls io;
    return io;
}

// When the flag is already on, this returns without writing, so restoreLowLatency will not clear a
// setting that the open did not make. A failure of either the read or the write gives Refused,
// carrying that call's errno.
LowLatency askLowLatency(SerialInfoIoctls& io, int fd) {
    serial_struct info{};
    if (const int error = io.get(fd, info))
        return {LowLatency::State::Refused, error};
    if (info.flags & ASYNC_LOW_LATENCY)
        return {LowLatency::State::AlreadyOn, 0};
    info.flags |= ASYNC_LOW_LATENCY;
    if (const int error = io.set(fd, info))
        return {LowLatency::State::Refused, error};
    return {LowLatency::State::Set, 0};
}

void restoreLowLatency(SerialInfoIoctls& io, int fd, const LowLatency& asked) {
    // Only a Set outcome means this code turned the flag on. AlreadyOn, Refused and NotAsked leave
    // the device untouched.
    if (asked.state != LowLatency::State::Set)
        return;
    // Read afresh: only the one flag is ours to put back.
    serial_struct info{};
    if (io.get(fd, info) != 0)
        return;
    info.flags &= ~ASYNC_LOW_LATENCY;
    // The result is ignored, because the port is being closed either way.
    io.set(fd, info);
}

std::string lowLatencyText(const LowLatency& outcome) {
    switch (outcome.state) {
    case LowLatency::State::NotAsked:
        return "low latency: not asked";
    case LowLatency::State::Set:
        return "low latency: on until close";
    case LowLatency::State::AlreadyOn:
        return "low latency: on already";
    case LowLatency::State::Refused:
        // Refused falls through to the message below, which shows the errno number and the
        // system's text for it.
        break;
    }
    return "low latency: not available (" + std::to_string(outcome.error) + ", " +
           std::system_category().message(outcome.error) + "); the port works as before";
}

} // namespace zarn
