// SPDX-License-Identifier: GPL-3.0-or-later
// The reference for a whole reception: the same dialogue with the same bytes as zarnctl
// receive, and nothing else. Each step writes its request and reads the answer frame with
// poll and read alone; the frame's own length says when it is complete. The 100 ms pause
// before the identification is the dialogue's own, so it is made here too.
//   bare_receive DEVICE
// Exit status 0 when the instrument said it has no more records, 1 otherwise.
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

int fd = -1;
unsigned char frame[70000];

// Reads until `done` says the frame is whole; its size, or -1 on a silent second.
long answer(long (*done)(long got)) {
    long got = 0;
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            return -1;
        const ssize_t n = read(fd, frame + got, sizeof frame - static_cast<size_t>(got));
        if (n > 0)
            got += n;
        const long want = done(got);
        if (want > 0 && got >= want)
            return got;
    }
}

long fixed5(long got) {
    return got >= 5 ? 5 : 0;
}
long fixed6(long got) {
    return got >= 6 ? 6 : 0;
}
long identification(long got) {
    return got >= 5 ? 5 + ((frame[3] << 8) | frame[4]) : 0;
}
long record(long got) {
    return got >= 4 ? 4 + frame[3] : 0;
}

long ask(const char* request, size_t size, long (*done)(long got)) {
    if (write(fd, request, size) != static_cast<ssize_t>(size))
        return -1;
    return answer(done);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: bare_receive DEVICE\n");
        return 2;
    }
    fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    if (ask("MRD", 4, fixed5) < 0)
        return 1;
    const struct timespec pause = {0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    if (ask("MWH", 3, identification) < 0 || ask("MNU", 3, fixed6) < 0 || ask("MSS", 3, fixed5) < 0)
        return 1;
    long records = 0;
    for (;;) {
        const long n = ask("MRE", 3, record);
        if (n < 0)
            return 1;
        if (n == 4)
            break;
        ++records;
    }
    if (ask("MEX", 4, fixed5) < 0)
        return 1;
    close(fd);
    fprintf(stderr, "%ld records\n", records);
    return 0;
}
