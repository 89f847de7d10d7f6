// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace zarn::test {

TempDir::TempDir(std::string_view prefix, const std::filesystem::path& parent) {
    const std::filesystem::path base =
        parent.empty() ? std::filesystem::temp_directory_path() : parent;
    // mkdtemp replaces the six trailing X's in place and makes the folder with owner-only
    // permissions, so the pattern string becomes the folder's path.
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when the removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const {
    return (path_ / name).string();
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
    const std::string path = file(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here reports a failed open or write as an exception instead of losing it when the
    // stream closes.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string TempDir::read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    // A missing file leaves the stream failed, so both iterators compare equal at once and the
    // result is empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string asOrdinaryUser(const std::function<int()>& body, int& code) {
    if (::geteuid() != 0) {
        // When not root, body runs in this process and there is nothing to drop.
        code = body();
        return {};
    }
    constexpr int NotDropped = 77;
    const pid_t child = ::fork();
    if (child < 0)
        return std::string("fork: ") + std::strerror(errno);
    if (child == 0) {
        // Supplementary groups and the gid are dropped first, because after setuid the process can
        // no longer change them. _exit keeps the child from running the parent's exit handlers or
        // flushing its copied stdio buffers.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(NotDropped);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal reports 128 plus the signal number; for example, signal 9 gives
    // 137.
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Only the exit code NotDropped becomes the message; any other code is passed on as the body's
    // own.
    return code == NotDropped ? "the privileges could not be dropped" : std::string();
}

} // namespace zarn::test
