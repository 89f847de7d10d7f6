// SPDX-License-Identifier: GPL-3.0-or-later
// zarnctl as a child process with its output discarded (its messages too, when asked): exit
// status, wall and processor time and peak resident set, so that a command's memory is measured
// alone. ZARNCTL in the environment names another build's zarnctl, to compare with.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zarn::bench {

struct ZarnctlRun {
    int status = -1; // exit status; -1 when it did not exit normally
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the child
    double peakMb = 0;
};

// What becomes of the child's standard error (its standard output is always discarded).
enum class Output { Kept, Discarded };

inline ZarnctlRun runZarnctl(const std::vector<std::string>& args, Output err = Output::Kept) {
    const char* other = std::getenv("ZARNCTL");
    const std::string program =
        other && *other ? std::string(other) : std::string(ZARN_BIN_DIR) + "/zarnctl";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        if (err == Output::Discarded)
            ::dup2(null, STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ZarnctlRun run;
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return run;
}

} // namespace zarn::bench
