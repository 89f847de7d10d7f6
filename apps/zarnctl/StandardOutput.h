// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output as part of a command's result: what a command prints goes through one buffer
// that keeps the first write error, and main() turns that error into the command's exit status
// after the command returns, so that a listing cut short by a full disk or a reader that went
// away is never a success.
#pragma once

#include <array>
#include <streambuf>

namespace zarnctl {

class StandardOutput : public std::streambuf {
public:
    // Writes to descriptor `fd`.
    explicit StandardOutput(int fd);
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // errno of the first write that failed; 0 while none did. Once one failed, nothing more is
    // written (the stream goes bad).
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize n) override;
    int sync() override;

private:
    bool drain();
    bool writeAll(const char* data, size_t n);

    int fd_;
    int error_ = 0;
    std::array<char, 64 * 1024> buffer_;
};

} // namespace zarnctl
