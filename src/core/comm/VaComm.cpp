// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/VaComm.h"

#include "core/comm/LineTermios.h"
#include "core/lang/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zarn {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PollSliceMs = 20; // longest sleep between two looks at the port's state
// What a read asks the driver for beyond the bytes wanted: a whole record frame (at most 259
// bytes) mostly arrives at once, and its rest is then taken without another system call.
constexpr size_t ReadAhead = 512;
const char* const WhileOpen = "Can't perform this operation while port is open";
const char* const OutputFull = "Output buffer is full. Please check comm status.";

std::string systemText(int error) {
    return std::system_category().message(error);
}

// "<what> (<errno>), <system text>", the form of every driver failure.
std::string withSystemError(const std::string& what, int error) {
    return what + " (" + std::to_string(error) + "), " + systemText(error);
}

[[noreturn]] void raise(const std::string& what, int error, std::string hint = {}) {
    throw EVaCommError(withSystemError(what, error), error, std::move(hint));
}

bool isGoneError(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

} // namespace

TVaComm::~TVaComm() {
    close();
}

// --- properties -------------------------------------------------------------------------

void TVaComm::failWhenOpen() const {
    if (isOpen())
        throw EVaCommError(WhileOpen);
}

void TVaComm::setPortNum(int portNum) {
    failWhenOpen();
    portNum_ = portNum;
}

void TVaComm::setDeviceName(std::string format) {
    failWhenOpen();
    deviceName_ = std::move(format);
}

void TVaComm::setLineSettings(const LineSettings& line) {
    line_ = line;
    if (isOpen() && updateDCB_)
        sendLineSettings();
}

void TVaComm::setBaudrate(TVaBaudrate baudrate) {
    LineSettings line = line_;
    line.baudrate = baudrate;
    if (baudrate != TVaBaudrate::brUser)
        line.userBaudrate = 0;
    setLineSettings(line);
}

void TVaComm::setUserBaudrate(int speed) {
    LineSettings line = line_;
    line.userBaudrate = speed;
    line.baudrate = TVaBaudrate::brUser;
    setLineSettings(line);
}

void TVaComm::setParity(TVaParity parity) {
    LineSettings line = line_;
    line.parity = parity;
    setLineSettings(line);
}

void TVaComm::setParityCheck(bool on) {
    LineSettings line = line_;
    line.parityCheck = on;
    setLineSettings(line);
}

void TVaComm::setDatabits(TVaDatabits databits) {
    LineSettings line = line_;
    line.databits = databits;
    setLineSettings(line);
}

void TVaComm::setStopbits(TVaStopbits stopbits) {
    LineSettings line = line_;
    line.stopbits = stopbits;
    setLineSettings(line);
}

void TVaComm::setFlowControl(const TVaFlowControl& flowControl) {
    LineSettings line = line_;
    line.flowControl = flowControl;
    setLineSettings(line);
}

void TVaComm::setWriteTimeout(int ms) {
    failWhenOpen();
    writeTimeout_ = ms;
}

void TVaComm::setUpdateDCB(bool on) {
    failWhenOpen();
    updateDCB_ = on;
}

std::string TVaComm::formattedDeviceName() const {
    std::string name = deviceName_;
    auto at = name.find("%d");
    if (at != std::string::npos)
        name.replace(at, 2, std::to_string(portNum_));
    return name;
}

std::string TVaComm::devicePath() const {
    std::string name = formattedDeviceName();
    if (name.find('/') != std::string::npos)
        return name;
    int com = ComPortMap::comNumber(name);
    const ComPortMap& map = portMap_ ? *portMap_ : ComPortMap::startup();
    return com > 0 ? map.pathOf(com) : std::string();
}

// --- line settings ----------------------------------------------------------------------

void TVaComm::sendLineSettings() {
    if (!isOpen() || !updateDCB_)
        return;
    const char* what = "Error writing dcb";
    const auto settings = termiosFor(line_);
    if (!settings)
        raise(what, EINVAL);
    if (int error = applyTermios(fd_, *settings))
        raise(what, error);
}

// --- open and close ---------------------------------------------------------------------

void TVaComm::open() {
    failWhenOpen();
    std::string name = formattedDeviceName();
    std::string path = devicePath();
    const std::string shown = path.empty() ? name : path;
    const std::string what = "Unable to open specified device " + escapeControls(shown);
    if (path.empty()) // a COM item without a device: never open a relative file "COM9"
        raise(what, ENOENT);

    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        raise(what, error, error == EACCES ? deviceAccessHint(path) : std::string());
    }
    // TIOCEXCL keeps other programs out; root is not stopped by it, but by the lock.
    if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        raise(what, error);
    }
    fd_ = fd;
    lost_ = false;
    lostError_ = 0;
    pending_.clear();
    lowLatency_ = askLowLatency(*serialInfo_, fd_);
    try {
        sendLineSettings();
    } catch (...) {
        restoreLowLatency(*serialInfo_, fd_, lowLatency_);
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

void TVaComm::close() {
    if (!isOpen())
        return;
    if (!lost_)
        restoreLowLatency(*serialInfo_, fd_, lowLatency_);
    // The exclusive flag outlives this descriptor when another one stays open (the
    // simulator keeps its end): clear it so that the next open succeeds.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    lost_ = false;
    pending_.clear();
}

// --- lost device ------------------------------------------------------------------------

void TVaComm::markLost(int error) {
    if (lost_)
        return;
    lost_ = true;
    lostError_ = error ? error : EIO;
}

// The far side is gone: whatever had arrived before is still readable once.
void TVaComm::drainAfterHangUp() {
    uint8_t chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            pending_.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || isGoneError(errno))
            markLost(n == 0 ? EIO : errno);
        return;
    }
}

void TVaComm::raiseLost(const char* what) const {
    raise(what, lostError_);
}

// --- reading ----------------------------------------------------------------------------

int TVaComm::inputCount() {
    if (!isOpen())
        return 0;
    if (lost_) {
        if (!pending_.empty())
            return static_cast<int>(std::min<size_t>(pending_.size(), INT32_MAX));
        raiseLost("Error retrieving statistics");
    }
    int queued = 0;
    if (::ioctl(fd_, TIOCINQ, &queued) != 0) {
        int error = errno;
        if (!isGoneError(error))
            raise("Error retrieving statistics", error);
        drainAfterHangUp();
        markLost(error);
        if (!pending_.empty())
            return static_cast<int>(std::min<size_t>(pending_.size(), INT32_MAX));
        raiseLost("Error retrieving statistics");
    }
    return static_cast<int>(
        std::min<size_t>(pending_.size() + static_cast<size_t>(std::max(queued, 0)), INT32_MAX));
}

int TVaComm::readBytes(uint8_t* buffer, int n) {
    if (!isOpen() || buffer == nullptr || n <= 0)
        return 0;
    size_t want = static_cast<size_t>(n);
    size_t got = std::min(want, pending_.size());
    if (got > 0) {
        std::memcpy(buffer, pending_.data(), got);
        pending_.erase(0, got);
    }
    while (got < want && !lost_) {
        // Fewer bytes than a read-ahead are read through `chunk`, and what comes beyond them
        // is kept; more go straight to the caller.
        uint8_t chunk[ReadAhead];
        const bool direct = want - got >= sizeof chunk;
        ssize_t r =
            direct ? ::read(fd_, buffer + got, want - got) : ::read(fd_, chunk, sizeof chunk);
        if (r > 0) {
            size_t arrived = static_cast<size_t>(r);
            if (!direct) {
                const size_t taken = std::min(arrived, want - got);
                std::copy_n(chunk, taken, buffer + got);
                pending_.append(reinterpret_cast<const char*>(chunk) + taken, arrived - taken);
                arrived = taken;
            }
            got += arrived;
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno == EAGAIN)
            break;
        if (r == 0 || isGoneError(errno)) {
            markLost(r == 0 ? EIO : errno);
            break;
        }
        raise("Read error", errno);
    }
    return static_cast<int>(got);
}

std::optional<uint8_t> TVaComm::readByte() {
    uint8_t b = 0;
    if (readBytes(&b, 1) == 1)
        return b;
    return std::nullopt;
}

void TVaComm::waitForInput(int timeoutMs) {
    if (!isOpen())
        return;
    if (!pending_.empty())
        return; // bytes read ahead are there already
    timeoutMs = std::max(timeoutMs, 0);
    if (lost_) {
        // Nothing more can come; sleeping keeps a caller's polling loop from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return;
    }
    // The first slice needs no clock: most waits end in it, woken by the answer.
    int slice = std::min(timeoutMs, PollSliceMs);
    std::optional<Clock::time_point> deadline;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, slice);
        if (r < 0 && errno != EINTR)
            return;
        if (r > 0) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                drainAfterHangUp();
                markLost(EIO);
            }
            return;
        }
        if (slice == 0)
            return;
        const auto now = Clock::now();
        if (!deadline) {
            deadline = now + std::chrono::milliseconds(timeoutMs);
            if (r == 0)
                *deadline -= std::chrono::milliseconds(slice); // the slice just passed
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now);
        slice = static_cast<int>(std::clamp<long long>(left.count(), 0, PollSliceMs));
    }
}

// --- writing ----------------------------------------------------------------------------

int TVaComm::outputPending() {
    if (!isOpen() || lost_)
        return 0;
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0)
        return 0;
    return std::max(queued, 0);
}

int TVaComm::writeBytes(const uint8_t* buffer, int n) {
    if (!isOpen() || buffer == nullptr || n <= 0)
        return 0;
    if (lost_)
        raiseLost("Write error");
    // The time limit starts when the queue is first found full; a write that goes at once
    // needs no clock.
    std::optional<Clock::time_point> deadline;
    size_t sent = 0;
    const size_t total = static_cast<size_t>(n);
    while (sent < total) {
        const ssize_t r = ::write(fd_, buffer + sent, total - sent);
        if (r > 0) {
            sent += static_cast<size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno != EAGAIN) {
            const int error = errno;
            if (isGoneError(error)) {
                markLost(error);
                raiseLost("Write error");
            }
            raise("Write error", error);
        }
        // The driver's queue is full: wait for room, but not for ever. A command cut short
        // would confuse the instrument, so the caller learns of it.
        const auto now = Clock::now();
        if (!deadline)
            deadline = now + std::chrono::milliseconds(std::max(writeTimeout_, 0));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now);
        if (left.count() <= 0)
            throw EVaCommError(OutputFull);
        pollfd p{fd_, POLLOUT, 0};
        const int ready =
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), PollSliceMs)));
        if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            markLost(EIO);
            raiseLost("Write error");
        }
    }
    return n;
}

// --- purge ------------------------------------------------------------------------------

void TVaComm::purgeAll() {
    if (!isOpen())
        return;
    pending_.clear();
    if (::tcflush(fd_, TCIOFLUSH) != 0) {
        int error = errno;
        if (isGoneError(error))
            markLost(error);
        raise("Error clearing buffers", error);
    }
}

} // namespace zarn
