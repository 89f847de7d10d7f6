// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimulatorLink.h"

#include "core/comm/LineTermios.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

namespace {

// Reads errno at the call, so it must follow the failing call directly.
std::runtime_error systemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

timespec toTimespec(std::chrono::steady_clock::duration d) {
    // Negative durations become zero, so ppoll returns at once; e.g. 1.5 s gives {1, 500000000}.
    if (d < std::chrono::steady_clock::duration::zero())
        d = std::chrono::steady_clock::duration::zero();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// The text of the symbolic link `path`, or nothing when it is none.
std::optional<std::string> linkText(const std::string& path) {
    std::string text(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    // A result that fills the whole buffer may be cut short, so it is treated like a failure; a
    // path that is no link also gives nothing.
    if (n < 0 || static_cast<size_t>(n) >= text.size())
        return std::nullopt;
    text.resize(static_cast<size_t>(n));
    return text;
}

// What stands at `path`, in the words of a refusal.
std::string whatIsAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    // lstat looks at the link itself; stat follows it, and its failure marks the link as dangling.
    if (S_ISLNK(st.st_mode)) {
        const std::string to = linkText(path).value_or("?");
        struct stat end {};
        return ::stat(path.c_str(), &end) == 0 ? "a link to " + to + " is there"
                                               : "a dangling link to " + to + " is there";
    }
    if (S_ISDIR(st.st_mode))
        return "a folder is there";
    if (S_ISREG(st.st_mode))
        return "a file is there";
    return "something that is no link is there";
}

} // namespace

DeviceLink::DeviceLink(std::string path, std::string device)
    : path_(std::move(path)), device_(std::move(device)) {
    // symlink() never replaces an existing name: anything there gives EEXIST, and the message then
    // says what stands at the path.
    if (::symlink(device_.c_str(), path_.c_str()) != 0)
        throw std::runtime_error("cannot create the link " + path_ + ": " +
                                 (errno == EEXIST ? whatIsAt(path_) : std::strerror(errno)));
    struct stat st {};
    // The link's own device and inode are kept so that remove() can tell it from a later link at
    // the same name.
    if (::lstat(path_.c_str(), &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    made_ = true;
}

DeviceLink::~DeviceLink() {
    remove();
}

void DeviceLink::remove() {
    if (!made_)
        return;
    // Cleared first, so remove() acts at most once, even when the checks below leave the path
    // alone.
    made_ = false;
    struct stat st {};
    // The name is removed only while it is still a link with the recorded device, inode and
    // target; anything put there since is left untouched.
    if (::lstat(path_.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_dev != dev_ ||
        st.st_ino != ino_ || linkText(path_) != device_)
        return;
    ::unlink(path_.c_str());
}

SimulatorLink::SimulatorLink(InstrumentSimulator simulator, SimulatorPacing pacing,
                             const std::string& logPath)
    : simulator_(std::move(simulator)), pacing_(pacing) {
    if (!logPath.empty())
        log_ = std::make_unique<CommandLogFile>(logPath);
    // The slave is held before the thread starts, so the master never sees a hang-up while the
    // program has the port closed.
    pty_.holdSlave();
    // Non-blocking, so the single wake byte written by stop() never blocks.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw systemError("pipe");
    // Started last, once the pseudo-terminal, log file and pipe all exist.
    thread_ = std::thread([this] { serve(); });
}

SimulatorLink::~SimulatorLink() {
    stop();
    // The pipe is closed only after stop() has joined the thread that polls it.
    closeFd(wake_[0]);
    closeFd(wake_[1]);
}

void SimulatorLink::stop() {
    // exchange() lets only the first call write the wake byte. The byte is never read, so every
    // later poll and pause in the thread returns at once.
    if (!stopping_.exchange(true)) {
        const char b = 1;
        [[maybe_unused]] auto n = ::write(wake_[1], &b, 1);
    }
    if (thread_.joinable())
        thread_.join();
    // Closed after the join, so the serving thread never uses a closed descriptor.
    pty_.hangUp();
}

bool SimulatorLink::waitTransferEnded(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // transferEnded_ is never reset, so once a transfer has ended every later call returns true at
    // once.
    return changed_.wait_for(lock, timeout, [this] { return transferEnded_ || hungUp_.load(); });
}

std::vector<std::string> SimulatorLink::commandLog() const {
    std::lock_guard lock(mutex_);
    // Copied under the lock because the serving thread appends to the log inside receive().
    return simulator_.commandLog();
}

bool SimulatorLink::waitForLog(const std::function<bool(const std::vector<std::string>&)>& done,
                               std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate runs under the lock each time serve() notifies, once per piece of input.
    return changed_.wait_for(lock, timeout, [&] { return done(simulator_.commandLog()); });
}

std::string SimulatorLink::flushLog() {
    return log_ ? log_->flush() : std::string();
}

bool SimulatorLink::pauseFor(std::chrono::steady_clock::duration d) {
    pollfd p{wake_[0], POLLIN, 0};
    const timespec ts = toTimespec(d);
    ::ppoll(&p, 1, &ts, nullptr);
    // Returns early when the wake pipe is readable; only stopping_ decides the result, so an early
    // return for any other cause still reads as true.
    return !stopping_;
}

bool SimulatorLink::writeSome(const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(pty_.masterFd(), data, n);
        if (w > 0) {
            data += w;
            n -= static_cast<size_t>(w);
            bytesSent_ += static_cast<uint64_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno != EAGAIN)
            return false;
        // Waits up to 100 ms for room, or less if stop() writes its wake byte, then checks
        // stopping_ again.
        pollfd p[2] = {{pty_.masterFd(), POLLOUT, 0}, {wake_[0], POLLIN, 0}};
        ::poll(p, 2, 100);
        if (stopping_)
            return false;
    }
    return true;
}

bool SimulatorLink::send(const std::string& bytes) {
    using clock = std::chrono::steady_clock;
    // Counted before the latency pause, so an answer cut off by stop() is counted too.
    ++answersSent_;
    if (pacing_.answerLatencyMs > 0 &&
        !pauseFor(std::chrono::milliseconds(pacing_.answerLatencyMs)))
        return false;
    // Slow mode ignores baud: one byte per write, with the pause only between bytes, not before
    // the first.
    if (pacing_.slowMs > 0) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0 && !pauseFor(std::chrono::milliseconds(pacing_.slowMs)))
                return false;
            if (!writeSome(&bytes[i], 1))
                return false;
        }
        return true;
    }
    if (pacing_.baud <= 0)
        return writeSome(bytes.data(), bytes.size());
    // Each byte occupies the line for 11 bit times; bytes are handed over when the last bit
    // of their chunk would have arrived. Chunks of up to 16 ms keep the wake-ups (and the
    // scheduling delays that come with each) few; a short frame goes in one piece.
    const auto byteTime = std::chrono::duration<double>(11.0 / pacing_.baud);
    // For example, 9600 baud gives 13-byte chunks of about 14.9 ms each. Below about 688 baud the
    // division gives 0, and the floor of 1 keeps the loop moving.
    const size_t chunk = std::max<size_t>(1, static_cast<size_t>(pacing_.baud * 16 / 11000));
    // An answer starts no earlier than the moment the previous one's last byte would have left, so
    // answers queue behind each other on the simulated line.
    const auto start = std::max(clock::now(), lineFree_);
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t n = std::min(chunk, bytes.size() - done);
        const auto due =
            start + std::chrono::duration_cast<clock::duration>(byteTime * double(done + n));
        const auto now = clock::now();
        if (due > now && !pauseFor(due - now))
            return false;
        if (!writeSome(bytes.data() + done, n))
            return false;
        done += n;
        lineFree_ = due;
    }
    return true;
}

void SimulatorLink::hangUp() {
    // As an unplugged cable: the program's side sees the line go away.
    pty_.hangUp();
    hungUp_ = true;
    // Notified under the lock, so a waiter that has just checked its predicate cannot miss the
    // hang-up.
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

void SimulatorLink::serve() {
    // Pacing sleeps are short; the default timer slack (50 us) would stretch every one.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    char buffer[4096];
    while (!stopping_) {
        pollfd p[2] = {{pty_.masterFd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno != EINTR)
            return;
        if (stopping_)
            return;
        // POLLHUP and POLLERR lead into read(), which then reports the failure.
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::read(pty_.masterFd(), buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // With the slave held open this does not happen; avoid spinning if it does.
            pauseFor(std::chrono::milliseconds(20));
            continue;
        }
        bytesReceived_ += static_cast<uint64_t>(n);
        // An instrument set to one speed hears only noise from a PC at another.
        if (pacing_.baud > 0 && currentSpeed(pty_.masterFd()) != pacing_.baud)
            continue;
        InstrumentSimulator::Reply reply;
        {
            std::lock_guard lock(mutex_);
            reply = simulator_.receive(std::string_view(buffer, static_cast<size_t>(n)));
            const auto& log = simulator_.commandLog();
            if (log_) {
                // logged_ marks how far the log file has been fed, so each command goes into it
                // once.
                for (; logged_ < log.size(); ++logged_)
                    log_->add(log[logged_]);
            }
            changed_.notify_all();
        }
        // Sent outside the lock, so waiters are not held up by paced output. A failed send (stop
        // or write error) ends the thread.
        if (!reply.bytes.empty() && !send(reply.bytes))
            return;
        // Any bytes of the reply go out before the line is hung up.
        if (reply.hangup) {
            hangUp();
            return;
        }
        if (reply.transferEnded) {
            std::lock_guard lock(mutex_);
            transferEnded_ = true;
            changed_.notify_all();
        }
    }
}

} // namespace zarn
