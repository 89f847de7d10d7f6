// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SimulatedPort.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace zarn::test {

namespace {

// Milliseconds since the clock's zero, shared by every TestClock call in the process; it is atomic
// so that waits made on several threads add up without loss.
std::atomic<int64_t> testNowMs{0};

} // namespace

DialogueClock::TimePoint TestClock::now() {
    return DialogueClock::TimePoint(std::chrono::milliseconds(testNowMs.load()));
}

void TestClock::sleep(std::chrono::milliseconds d) {
    // A negative wait is clamped to 0, so the clock never moves back.
    testNowMs += std::max<int64_t>(0, d.count());
}

void SimulatedPort::open() {
    if (open_)
        throw EVaCommError("Port already open");
    // lost_ is never cleared, not even by close(), so after a hangup every later open fails with
    // EIO.
    if (lost_)
        throw EVaCommError("Unable to open specified device (5), Input/output error", EIO);
    open_ = true;
}

void SimulatedPort::close() {
    open_ = false;
    // Unread input is dropped, so a reopened port starts with nothing queued.
    input_.clear();
}

int SimulatedPort::inputCount() {
    if (!open_)
        return 0;
    // As the termios port: what came before the line went dead is still read once.
    if (lost_ && input_.empty())
        throw EVaCommError("Error retrieving statistics (5), Input/output error", EIO);
    return static_cast<int>(input_.size());
}

int SimulatedPort::readBytes(uint8_t* buffer, int n) {
    if (!open_ || n <= 0)
        return 0;
    const size_t count = std::min(input_.size(), static_cast<size_t>(n));
    std::copy_n(input_.begin(), count, buffer);
    input_.erase(0, count);
    return static_cast<int>(count);
}

int SimulatedPort::writeBytes(const uint8_t* buffer, int n) {
    if (!open_ || n <= 0)
        return 0;
    if (lost_)
        throw EVaCommError("Write error (5), Input/output error", EIO);
    // The instrument's reply is queued during the write, so it is already waiting when the program
    // asks for it.
    const auto reply = instrument_.receive(
        std::string_view(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n)));
    input_ += reply.bytes;
    // The hangup is marked after its reply is queued, so those last bytes can still be read before
    // inputCount() starts to throw.
    if (reply.hangup)
        lost_ = true;
    return n;
}

void SimulatedPort::waitForInput(int timeoutMs) {
    // Returns at once when input is queued or the line is lost; a closed port or an empty queue
    // moves the clock by the whole time-out.
    if (open_ && (!input_.empty() || lost_))
        return;
    TestClock::sleep(std::chrono::milliseconds(timeoutMs));
}

} // namespace zarn::test
