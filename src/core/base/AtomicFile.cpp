// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/AtomicFile.h"

#include "core/base/WriteAll.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <mutex>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn {

namespace {

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string ownName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The descriptor of this process that a name stands for: /dev/stdout, /dev/fd/N,
// /proc/self/fd/N and the like. Such a name is a way to say "the file I already opened"; the
// kernel's link behind it leads to that file's path, and replacing the file there would undo
// the shell's `>>` (and its inode).
std::optional<int> descriptorNamed(const std::string& path) {
    if (path == "/dev/stdin")
        return 0;
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    const std::string own = "/proc/" + std::to_string(static_cast<long>(::getpid())) + "/fd/";
    for (const std::string_view folder :
         {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
          std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
        if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
            continue;
        const std::string_view number = std::string_view(path).substr(folder.size());
        if (number.size() > 9 ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        int fd = 0;
        for (const char c : number)
            fd = fd * 10 + (c - '0');
        return fd;
    }
    return std::nullopt;
}

// The file a save replaces: the end of the chain of symbolic links from `path`, so that the
// links stay links. A dangling link gives the name it points to, which the save creates. The
// chain stops at the name of a descriptor (descriptorNamed), which is written into.
std::optional<std::string> linkTarget(const std::string& path) {
    constexpr int MaxLinks = 40; // as the kernel's own limit before ELOOP
    std::string current = path;
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        if (descriptorNamed(current))
            return current;
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current; // anything else is reported by the steps that use the name
        std::string target(std::max<size_t>(static_cast<size_t>(st.st_size) + 1, 256), '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
            if (n < 0)
                return current;
            if (static_cast<size_t>(n) < target.size()) {
                target.resize(static_cast<size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (target.empty())
            return current;
        current = target[0] == '/' ? target : folderOf(current) + "/" + target;
    }
    return std::nullopt;
}

WriteResult refused(int err, std::string why) {
    return {false, err, std::move(why)};
}

// The hidden name a file is written under before it replaces `target`:
// ".NAME.PID.tmpXXXXXX" for mkstemp, with NAME cut short where the whole would be longer than
// the folder's names may be. The process number tells a later run whether the file is left
// from a run that was killed outright (clearStaleFiles).
std::string temporaryHead(const std::string& target) {
    constexpr size_t Fixed = 1 + 1 + 10 + 4 + 6; // "." NAME "." PID ".tmp" XXXXXX
    const std::string folder = folderOf(target);
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    std::string name = ownName(target);
    const size_t room = static_cast<size_t>(nameMax) - Fixed;
    if (name.size() > room)
        name.resize(room);
    return "." + name + ".";
}

constexpr std::string_view TemporaryTail = ".tmp";
constexpr size_t TemporaryRandom = 6;

std::string temporaryName(const std::string& target) {
    return folderOf(target) + "/" + temporaryHead(target) +
           std::to_string(static_cast<long>(::getpid())) + std::string(TemporaryTail) +
           std::string(TemporaryRandom, 'X');
}

// An unnamed file in `folder` (O_TMPFILE): nothing is left of it when the process is killed
// before it is linked. -1 with errno EOPNOTSUPP when the folder's file system (or the kernel)
// has none, or when it could not be given a name later (no /proc).
int openUnnamed(const std::string& folder) {
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return fd;
    }
#else
    (void)folder;
#endif
    errno = EOPNOTSUPP;
    return -1;
}

// Gives the unnamed file `fd` a hidden name of its own beside `target` (linkat through /proc,
// as AT_EMPTY_PATH needs a privilege); the name, or empty with errno set.
std::string linkUnnamed(int fd, const std::string& target) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryName(target);
        // The random part as mkstemp would make it: a file made and removed at once.
        const int probe = ::mkstemp(name.data());
        if (probe < 0)
            return {};
        ::close(probe);
        ::unlink(name.c_str());
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// Resolved names of write-protected files the user agreed to have replaced.
std::mutex writeProtectedClaim;
std::set<std::string>& writeProtectedAllowed() {
    static std::set<std::string> allowed;
    return allowed;
}

bool mayReplaceWriteProtected(const std::string& resolved) {
    const std::lock_guard lock(writeProtectedClaim);
    return writeProtectedAllowed().count(resolved) > 0;
}

// --- Temporary files removed on a signal -------------------------------------------------
// Fixed storage, so that the handler only reads memory and calls unlink().

constexpr size_t MaxTemporaries = 32;
constexpr size_t MaxTemporaryName = 4096;

struct Temporary {
    std::atomic<bool> used{false};
    std::array<char, MaxTemporaryName> name{};
};

std::array<Temporary, MaxTemporaries> temporaries;
std::mutex temporariesClaim;

extern "C" void removeTemporariesAndEnd(int sig) {
    for (auto& t : temporaries)
        if (t.used.load(std::memory_order_acquire))
            ::unlink(t.name.data());
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

WriteResult writeFailure(std::string_view step, int err) {
    return {false, err, std::string(step) + ": " + std::strerror(err)};
}

std::string OutputTarget::refusal() const {
    switch (kind) {
    case OutputKind::Absent:
    case OutputKind::Regular:
    case OutputKind::Stream:
        return {};
    case OutputKind::Folder:
        return "it is a folder";
    case OutputKind::Unusable:
        break;
    }
    if (error == ELOOP)
        return "its symbolic links go round in a loop";
    if (error != 0)
        return std::strerror(error);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        return "it is a socket";
    if (::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        return "it is a block device";
    return "it is not a file that can be written";
}

OutputTarget inspectOutput(const std::string& path) {
    OutputTarget t;
    if (const auto end = linkTarget(path)) {
        if (const auto fd = descriptorNamed(*end)) {
            t.path = *end;
            const int flags = ::fcntl(*fd, F_GETFL);
            if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
                t.kind = OutputKind::Unusable;
                t.error = EBADF; // not open, or open for reading only
                return t;
            }
            t.kind = OutputKind::Stream;
            t.descriptor = *fd;
            return t;
        }
    }
    // Anything but a regular file is taken by the name given, as the kernel follows its links:
    // /dev/stdout names a pipe through /proc's links, whose text is no path.
    if (struct stat named{}; ::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        t.path = path;
        t.kind = S_ISCHR(named.st_mode) || S_ISFIFO(named.st_mode) ? OutputKind::Stream
                 : S_ISDIR(named.st_mode)                          ? OutputKind::Folder
                                                                   : OutputKind::Unusable;
        return t;
    }
    const auto target = linkTarget(path);
    if (!target) {
        t.kind = OutputKind::Unusable;
        t.path = path;
        t.error = ELOOP;
        return t;
    }
    t.path = *target;
    struct stat st {};
    if (::stat(t.path.c_str(), &st) != 0) {
        t.kind = errno == ENOENT ? OutputKind::Absent : OutputKind::Unusable;
        t.error = errno == ENOENT ? 0 : errno;
        return t;
    }
    if (S_ISREG(st.st_mode))
        t.kind = OutputKind::Regular;
    else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
        t.kind = OutputKind::Stream;
    else if (S_ISDIR(st.st_mode))
        t.kind = OutputKind::Folder;
    else
        t.kind = OutputKind::Unusable;
    return t;
}

WriteResult checkOutput(const std::string& path, const std::vector<std::string>& inputs) {
    const OutputTarget t = inspectOutput(path);
    if (const std::string why = t.refusal(); !why.empty())
        return refused(t.kind == OutputKind::Folder ? EISDIR : (t.error ? t.error : EINVAL), why);
    // A file the user may not write is refused as open(O_WRONLY) would refuse it, although the
    // folder would let it be replaced: the protection is the owner's word.
    if (t.kind == OutputKind::Regular &&
        ::faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES &&
        !mayReplaceWriteProtected(t.path))
        return refused(EACCES, std::strerror(EACCES));
    struct stat out {};
    if (t.kind != OutputKind::Absent && ::stat(t.path.c_str(), &out) == 0) {
        for (const auto& input : inputs) {
            struct stat in {};
            if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
                in.st_ino == out.st_ino)
                return refused(EEXIST, "it is the input file " + input);
        }
    }
    return {true, 0, {}};
}

bool sameFileName(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    const bool aExists = ::stat(a.c_str(), &sa) == 0;
    const bool bExists = ::stat(b.c_str(), &sb) == 0;
    if (aExists || bExists)
        return aExists && bExists && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    const auto resolved = [](const std::string& path) {
        std::error_code ec;
        // Absolute first: of a relative name whose folder part does not exist ("x.zrn", no
        // folder part at all), weakly_canonical keeps the name relative.
        const std::filesystem::path end =
            std::filesystem::absolute(linkTarget(path).value_or(path), ec);
        std::filesystem::path p = std::filesystem::weakly_canonical(end, ec);
        return ec ? end.lexically_normal() : p;
    };
    return resolved(a) == resolved(b);
}

ChosenFile checkChosenFile(const std::string& path, const std::vector<std::string>& inputs) {
    const OutputTarget t = inspectOutput(path);
    if (t.kind == OutputKind::Stream)
        return {false, false, "it is a device or FIFO, not a file"};
    ChosenFile chosen;
    chosen.exists = t.kind == OutputKind::Regular;
    chosen.writeProtected = chosen.exists &&
                            ::faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) != 0 &&
                            errno == EACCES && !mayReplaceWriteProtected(t.path);
    if (chosen.writeProtected)
        return chosen; // the question comes first; a Yes allows it (allowReplacingWriteProtected)
    if (const WriteResult usable = checkOutput(path, inputs); !usable.ok)
        return {false, false, usable.message};
    return chosen;
}

void allowReplacingWriteProtected(const std::string& path) {
    const OutputTarget t = inspectOutput(path);
    const std::lock_guard lock(writeProtectedClaim);
    writeProtectedAllowed().insert(t.path);
}

OutputFile::OutputFile(const std::string& path, const std::vector<std::string>& inputs)
    : target_(path) {
    if (result_ = checkOutput(path, inputs); !result_.ok)
        return;
    const OutputTarget t = inspectOutput(path);
    target_ = t.path;
    if (t.descriptor >= 0) {
        // Written into as it is, at its offset and with its O_APPEND.
        fd_ = ::fcntl(t.descriptor, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0)
            fail("open", errno);
        return;
    }
    if (t.kind == OutputKind::Stream) {
        // Non-blocking, so that a FIFO without a reader is an error (ENXIO) and not a wait;
        // the writes then block as usual.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) {
            fail(errno == ENXIO ? "open (no process reads the FIFO)" : "open", errno);
            return;
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
            fail("open", errno);
        return;
    }
    replacing_ = true;
    clearStaleFiles(folderOf(target_), temporaryHead(target_), TemporaryTail, TemporaryRandom);
    // Unnamed where the file system allows it: a SIGKILL then leaves nothing behind.
    fd_ = openUnnamed(folderOf(target_));
    if (fd_ < 0 && errno != EOPNOTSUPP) {
        fail("create", errno);
        return;
    }
    if (fd_ < 0) {
        std::string name = temporaryName(target_);
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0) {
            fail("create", errno);
            return;
        }
        temporary_ = std::move(name);
        slot_ = rememberTemporary(temporary_);
        (void)::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    }
    // New files get the usual 0666 & ~umask; replaceWith() keeps an existing target's bits.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd_, 0666 & ~mask);
}

OutputFile::~OutputFile() {
    if (!committed_)
        discard();
}

WriteResult OutputFile::fail(std::string_view step, int err) {
    discard();
    result_ = writeFailure(step, err);
    return result_;
}

void OutputFile::discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    forgetTemporary(slot_);
    slot_ = -1;
    temporary_.clear();
}

bool OutputFile::write(std::string_view bytes) {
    if (!result_.ok || committed_)
        return false;
    if (const int error = writeAll(fd_, bytes)) {
        fail("write", error);
        return false;
    }
    written_ += bytes.size();
    startWriteback();
    return true;
}

// A file written in pieces starts going to the disk while the next piece is made, so the
// fsync at the end waits only for the last of it. Best effort: fsync reports any failure.
void OutputFile::startWriteback() {
#ifdef __linux__
    constexpr uint64_t Piece = 1u << 20;
    if (!replacing_ || written_ - writeback_ < Piece)
        return;
    ::sync_file_range(fd_, static_cast<off_t>(writeback_),
                      static_cast<off_t>(written_ - writeback_), SYNC_FILE_RANGE_WRITE);
    writeback_ = written_;
#endif
}

WriteResult OutputFile::commit() {
    if (!result_.ok || committed_)
        return result_;
    if (!replacing_) {
        // A stream: nothing to sync or rename, but its close still reports a lost write.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            return fail("close", errno);
        committed_ = true;
        return result_;
    }
    if (::fsync(fd_) != 0)
        return fail("fsync", errno);
    if (temporary_.empty()) {
        // The unnamed file gets its hidden name only now, for the rename.
        std::string name = linkUnnamed(fd_, target_);
        if (name.empty())
            return fail("link", errno);
        temporary_ = std::move(name);
        slot_ = rememberTemporary(temporary_);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return fail("close", errno);
    if (WriteResult renamed = replaceWith(temporary_, target_); !renamed.ok) {
        discard();
        result_ = std::move(renamed);
        return result_;
    }
    forgetTemporary(slot_);
    slot_ = -1;
    committed_ = true;
    return result_;
}

WriteResult writeFileAtomically(const std::string& path, std::string_view bytes,
                                const std::vector<std::string>& inputs) {
    OutputFile out(path, inputs);
    out.write(bytes);
    return out.commit();
}

WriteResult probeOutput(const std::string& path, const std::vector<std::string>& inputs) {
    // A stream is not opened: a reader of a FIFO would take the probe's close for the end.
    if (WriteResult usable = checkOutput(path, inputs);
        !usable.ok || inspectOutput(path).kind == OutputKind::Stream)
        return usable;
    OutputFile probe(path, inputs);
    if (!probe.ok())
        return probe.result();
    // Space for a first part of the file; the probe is then dropped, never renamed. It asks
    // for no more than a file may have (ulimit -f): a file the limit lets through is never
    // refused by its probe.
    size_t probeBytes = 64 * 1024;
    if (rlimit limit{}; ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        probeBytes = std::min<size_t>(probeBytes, static_cast<size_t>(limit.rlim_cur));
    if (!probe.write(std::string(probeBytes, '\0')))
        return probe.result();
    return {true, 0, {}};
}

WriteResult replaceWith(const std::string& from, const std::string& to) {
    const auto target = linkTarget(to);
    if (!target)
        return writeFailure("resolve", ELOOP);
    struct stat st {};
    if (::stat(target->c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return refused(
                S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
                OutputTarget{S_ISDIR(st.st_mode) ? OutputKind::Folder : OutputKind::Unusable,
                             *target, 0, -1}
                    .refusal());
        // Owner and group first, as a change of owner clears the set-id bits. Another user's
        // file keeps its owner where the process may set it (root), else at least its group.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::chown(from.c_str(), st.st_uid, st.st_gid) != 0) {
            [[maybe_unused]] const int groupOnly =
                ::chown(from.c_str(), static_cast<uid_t>(-1), st.st_gid);
        }
        (void)::chmod(from.c_str(), st.st_mode & 07777);
    }
    if (::rename(from.c_str(), target->c_str()) != 0)
        return writeFailure("rename", errno);
    syncFolder(folderOf(*target));
    return {true, 0, {}};
}

namespace {

// The process a name HEAD PID TAIL and `random` characters belongs to; 0 when `entry` is no
// such name.
long staleProcess(std::string_view entry, std::string_view head, std::string_view tail,
                  size_t random) {
    if (entry.size() <= head.size() + tail.size() + random || !entry.starts_with(head))
        return 0;
    const std::string_view rest = entry.substr(head.size(), entry.size() - head.size() - random);
    if (!rest.ends_with(tail))
        return 0;
    const std::string_view digits = rest.substr(0, rest.size() - tail.size());
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    return std::stol(std::string(digits));
}

} // namespace

void clearStaleFiles(const std::string& folder, std::string_view head, std::string_view tail,
                     size_t random) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const long pid = staleProcess(e->d_name, head, tail, random);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

void syncFolder(const std::string& folder) {
    const int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        (void)::fsync(dirfd);
        ::close(dirfd);
    }
}

int rememberTemporary(const std::string& path) {
    if (path.size() >= MaxTemporaryName)
        return -1;
    const std::lock_guard lock(temporariesClaim);
    for (size_t i = 0; i < temporaries.size(); ++i) {
        auto& t = temporaries[i];
        if (t.used.load(std::memory_order_acquire))
            continue;
        std::copy(path.begin(), path.end(), t.name.begin());
        t.name[path.size()] = '\0';
        t.used.store(true, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void forgetTemporary(int slot) {
    if (slot >= 0 && static_cast<size_t>(slot) < temporaries.size())
        temporaries[static_cast<size_t>(slot)].used.store(false, std::memory_order_release);
}

void installWriteSignals() {
    struct sigaction sa {};
    sa.sa_handler = removeTemporariesAndEnd;
    sigemptyset(&sa.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
    // A file over the size limit and a reader that went away are write errors (EFBIG, EPIPE)
    // that the write path names and cleans up after, not a silent end of the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int sig : {SIGXFSZ, SIGPIPE})
        ::sigaction(sig, &ignore, nullptr);
}

FileBytes readRegularFile(const std::string& path, uint64_t limit) {
    FileBytes r;
    auto failed = [&r](int err, std::string why) {
        r.error = err;
        r.message = std::move(why);
        return r;
    };
    // Non-blocking, so that the name of a FIFO cannot hang the program; the checks run on the
    // opened file itself, before a byte is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(errno, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return failed(err, std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? failed(EISDIR, "it is a folder")
                                   : failed(EINVAL, "it is not a regular file");
    }
    if (static_cast<uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return failed(EFBIG, "it is larger than " + std::to_string(limit) +
                                 " bytes, the most a file read by zarn may have");
    }
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return failed(err, std::strerror(err));
        }
        if (n == 0)
            break; // the file shrank meanwhile: keep what is there
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    r.ok = true;
    r.bytes = std::move(bytes);
    r.modified = static_cast<int64_t>(st.st_mtime);
    return r;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    FileBytes r = readRegularFile(path);
    if (!r.ok)
        return false;
    bytes = std::move(r.bytes);
    return true;
}

} // namespace zarn
