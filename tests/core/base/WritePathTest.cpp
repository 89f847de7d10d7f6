// SPDX-License-Identifier: GPL-3.0-or-later
// The one write path against every kind of target a user can name: each case checks what the
// write says, that an earlier file is kept byte for byte when it fails (or replaced whole when
// it succeeds), that links, devices, FIFOs and folders stay what they were, and that no
// temporary file is left behind.
#include "core/base/AtomicFile.h"
#include "support/TempDir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarn {
namespace {

namespace fs = std::filesystem;

const std::string Earlier = "the earlier file\n";

// What a folder holds: per name its kind, and the bytes of regular files.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& folder) {
    Snapshot s;
    for (const auto& e : fs::directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode & S_IFMT) + ":";
        if (S_ISLNK(st.st_mode))
            what += fs::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode)) {
            std::ifstream in(e.path(), std::ios::binary);
            what += std::string(std::istreambuf_iterator<char>(in), {});
        } else if (S_ISCHR(st.st_mode))
            what += std::to_string(st.st_rdev);
        s[e.path().filename().string()] = what;
    }
    return s;
}

std::string regular(const std::string& bytes) {
    return std::to_string(S_IFREG) + ":" + bytes;
}

bool root() {
    return ::geteuid() == 0;
}

struct Env {
    test::TempDir dir{"writepath"};
    fs::path folder;                 // where the target is and debris would be
    std::string target;              // the name given for output
    std::vector<std::string> inputs; // files the output must not be
    std::string bytes = "new content\n";
    std::string replaced;             // the file that is replaced on success ("" = target)
    std::vector<std::string> mounted; // unmounted at the end
    int readEnd = -1;                 // of a FIFO, opened before the write

    Env() : folder(dir.path()) {}
    ~Env() {
        if (readEnd >= 0)
            ::close(readEnd);
        for (auto it = mounted.rbegin(); it != mounted.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
    }
    std::string earlier(const std::string& name) const { return dir.write(name, Earlier); }
    // A small file system of its own at `name`; empty when it could be mounted, else why not.
    std::string mountTmpfs(const std::string& name, const char* options) {
        const std::string at = dir.file(name);
        fs::create_directory(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0)
            return std::string("mounting a tmpfs: ") + std::strerror(errno);
        mounted.push_back(at);
        folder = at;
        return {};
    }
};

enum class Expect {
    Replaced,    // the target file now holds the new bytes, nothing else changed
    WrittenInto, // a device or FIFO got the bytes and is still what it was
    Refused,     // nothing changed at all
};

struct WriteCase {
    const char* name;
    // Sets the folder up; a reason when the case cannot run on this machine.
    std::function<std::string(Env&)> setup;
    Expect expect;
    const char* reason = ""; // in the message of a refusal or failure
    // How the write is done; the plain call by default.
    std::function<WriteResult(Env&)> act = {};
};

// In a child whose files may not grow beyond `limit` bytes (ulimit -f): a disk that fills
// during the write. With `probe`, the write is probed first, as a reception probes its target.
WriteResult writeWithFileSizeLimit(Env& env, rlim_t limit = 64 * 1024, bool probe = false) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return writeFailure("pipe", errno);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // The program's own signal rules, which turn SIGXFSZ into EFBIG.
        ::signal(SIGXFSZ, SIG_DFL);
        installWriteSignals();
        const rlimit limits{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &limits);
        WriteResult r = probe ? probeOutput(env.target, env.inputs) : WriteResult{true, 0, {}};
        if (r.ok)
            r = writeFileAtomically(env.target, env.bytes, env.inputs);
        [[maybe_unused]] auto n = ::write(pipeFds[1], r.message.data(), r.message.size());
        ::_exit(r.ok ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string message;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        message.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return {ok, ok ? 0 : EFBIG, message};
}

// In a child that writes slowly and is sent `sig` once its temporary file is there (the
// child says so through a pipe after its first write).
WriteResult signalMidWrite(Env& env, int sig) {
    int begunFds[2];
    if (::pipe(begunFds) != 0)
        return writeFailure("pipe", errno);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(begunFds[0]);
        installWriteSignals();
        OutputFile out(env.target);
        for (bool told = false;; told = true) {
            out.write(std::string(4096, 'x'));
            if (!told) {
                [[maybe_unused]] auto n = ::write(begunFds[1], "b", 1);
                ::close(begunFds[1]);
            }
            ::usleep(1000);
        }
    }
    ::close(begunFds[1]);
    pollfd p{begunFds[0], POLLIN, 0};
    char b = 0;
    const bool begun = ::poll(&p, 1, 10000) == 1 && ::read(begunFds[0], &b, 1) == 1;
    ::close(begunFds[0]);
    ::kill(child, sig);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!begun)
        return writeFailure("the temporary file never appeared", ETIMEDOUT);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != sig)
        return writeFailure("the child did not end by the signal", ECHILD);
    return {false, EINTR, "terminated"};
}

// Why an unnamed temporary file cannot be made in `folder`; empty when it can.
std::string noUnnamedFiles(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::string("O_TMPFILE: ") + std::strerror(errno);
    ::close(fd);
    return {};
}

std::string fifo(Env& env, const std::string& name) {
    const std::string path = env.dir.file(name);
    return ::mkfifo(path.c_str(), 0600) == 0 ? std::string() : std::strerror(errno);
}

// A character device node of the given numbers (1,3 is null, 1,7 is full), made as root in the
// test's folder; otherwise a link to the system's node of that kind, which a user cannot
// replace anyway.
std::string device(Env& env, const std::string& name, unsigned minor, const char* system) {
    const std::string path = env.dir.file(name);
    if (root())
        return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0 ? std::string()
                                                                             : std::strerror(errno);
    fs::create_symlink(system, path);
    return {};
}

const WriteCase cases[] = {
    {"NewFile",
     [](Env& e) {
         e.target = e.dir.file("new.txt");
         return std::string();
     },
     Expect::Replaced},
    {"EarlierFile",
     [](Env& e) {
         e.target = e.earlier("out.txt");
         return std::string();
     },
     Expect::Replaced},
    {"SameFileAsInput",
     [](Env& e) {
         e.target = e.earlier("a.zrn");
         e.inputs = {e.dir.file("other.zrn"), e.target};
         return std::string();
     },
     Expect::Refused, "it is the input file"},
    {"SameFileAsInputThroughALink",
     [](Env& e) {
         e.inputs = {e.earlier("a.zrn")};
         e.target = e.dir.file("link.txt");
         fs::create_symlink("a.zrn", e.target);
         return std::string();
     },
     Expect::Refused, "it is the input file"},
    {"ThroughALink",
     [](Env& e) {
         e.replaced = e.earlier("real.pdf");
         e.target = e.dir.file("link.pdf");
         fs::create_symlink("real.pdf", e.target);
         return std::string();
     },
     Expect::Replaced},
    {"DanglingLinkMakesTheFileItNames",
     [](Env& e) {
         e.replaced = e.dir.file("named.pdf");
         e.target = e.dir.file("link.pdf");
         fs::create_symlink("named.pdf", e.target);
         return std::string();
     },
     Expect::Replaced},
    {"CharacterDeviceIsWrittenInto",
     [](Env& e) {
         e.target = e.dir.file("null");
         return device(e, "null", 3, "/dev/null");
     },
     Expect::WrittenInto},
    {"FullDeviceFailsAndStays",
     [](Env& e) {
         e.target = e.dir.file("full");
         return device(e, "full", 7, "/dev/full");
     },
     Expect::Refused, "write: No space left on device"},
    {"FifoWithAReaderIsWrittenInto",
     [](Env& e) {
         e.target = e.dir.file("fifo");
         if (auto why = fifo(e, "fifo"); !why.empty())
             return why;
         // The bytes fit in the pipe's buffer, so they wait there until read below.
         e.readEnd = ::open(e.target.c_str(), O_RDONLY | O_NONBLOCK);
         return e.readEnd >= 0 ? std::string() : std::strerror(errno);
     },
     Expect::WrittenInto},
    {"FifoWithoutAReaderFailsAtOnce",
     [](Env& e) {
         e.target = e.dir.file("fifo");
         return fifo(e, "fifo");
     },
     Expect::Refused, "no process reads the FIFO"},
    {"Folder",
     [](Env& e) {
         e.target = e.dir.file("out.txt");
         fs::create_directory(e.target);
         return std::string();
     },
     Expect::Refused, "it is a folder"},
    {"Socket",
     [](Env& e) {
         e.target = e.dir.file("sock");
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         if (e.target.size() >= sizeof addr.sun_path)
             return std::string("the folder's name is too long for a socket");
         std::copy(e.target.begin(), e.target.end(), addr.sun_path);
         const int bound = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
         ::close(s);
         return bound == 0 ? std::string() : std::strerror(errno);
     },
     Expect::Refused, "it is a socket"},
    {"MissingFolder",
     [](Env& e) {
         e.target = e.dir.file("missing/out.txt");
         return std::string();
     },
     Expect::Refused, "create: No such file or directory"},
    {"FullDiskTmpfs",
     [](Env& e) {
         if (!root())
             return std::string("mounting a tmpfs needs root");
         if (auto why = e.mountTmpfs("full", "size=64k"); !why.empty())
             return why;
         e.target = (e.folder / "r.pdf").string();
         std::ofstream(e.target) << Earlier;
         e.bytes = std::string(256 * 1024, 'p');
         return std::string();
     },
     Expect::Refused, "No space left on device"},
    {"FullDiskFileSizeLimit",
     [](Env& e) {
         e.target = e.earlier("r.pdf");
         e.bytes = std::string(256 * 1024, 'p');
         return std::string();
     },
     Expect::Refused, "write: File too large", [](Env& e) { return writeWithFileSizeLimit(e); }},
    {"ReadOnlyFolder",
     [](Env& e) {
         if (root()) {
             // Root writes through permission bits: a read-only file system stops it.
             if (auto why = e.mountTmpfs("ro", "size=64k"); !why.empty())
                 return why;
             e.target = (e.folder / "out.txt").string();
             std::ofstream(e.target) << Earlier;
             if (::mount(nullptr, e.folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr))
                 return std::string("remounting read-only: ") + std::strerror(errno);
         } else {
             e.target = e.earlier("out.txt");
             ::chmod(e.dir.path().c_str(), 0555);
         }
         return std::string();
     },
     Expect::Refused, "create: "},
    {"SigtermMidWrite",
     [](Env& e) {
         e.target = e.earlier("out.txt");
         return std::string();
     },
     Expect::Refused, "terminated", [](Env& e) { return signalMidWrite(e, SIGTERM); }},
    // Killed outright, no handler runs: the unnamed temporary file leaves nothing.
    {"SigkillMidWrite",
     [](Env& e) {
         e.target = e.earlier("out.txt");
         return noUnnamedFiles(e.folder);
     },
     Expect::Refused, "terminated", [](Env& e) { return signalMidWrite(e, SIGKILL); }},
    // ulimit -f 40 and a file of 18,850 bytes: the probe asks for no more than the limit.
    {"ProbeWithinAFileSizeLimit",
     [](Env& e) {
         e.target = e.earlier("r.zrn");
         e.bytes = std::string(18850, 'r');
         return std::string();
     },
     Expect::Replaced, "", [](Env& e) { return writeWithFileSizeLimit(e, 40 * 1024, true); }},
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class WritePath : public testing::TestWithParam<WriteCase> {};

TEST_P(WritePath, KeepsTheEarlierFileOrReplacesItWholeAndLeavesNoDebris) {
    const WriteCase& c = GetParam();
    Env env;
    if (const std::string why = c.setup(env); !why.empty())
        GTEST_SKIP() << c.name << " cannot run here: " << why;
    const Snapshot before = snapshot(env.folder);

    const WriteResult r =
        c.act ? c.act(env) : writeFileAtomically(env.target, env.bytes, env.inputs);
    std::string readBack;
    char buf[4096];
    for (ssize_t n; env.readEnd >= 0 && (n = ::read(env.readEnd, buf, sizeof buf)) > 0;)
        readBack.append(buf, static_cast<size_t>(n));
    ::chmod(env.dir.path().c_str(), 0700);

    Snapshot expected = before;
    switch (c.expect) {
    case Expect::Replaced: {
        ASSERT_TRUE(r.ok) << r.message;
        const fs::path file = env.replaced.empty() ? fs::path(env.target) : fs::path(env.replaced);
        expected[file.filename().string()] = regular(env.bytes);
        break;
    }
    case Expect::WrittenInto:
        ASSERT_TRUE(r.ok) << r.message;
        if (env.readEnd >= 0) {
            EXPECT_EQ(readBack, env.bytes);
        }
        break;
    case Expect::Refused:
        ASSERT_FALSE(r.ok);
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
        EXPECT_NE(r.error, 0);
        break;
    }
    // The message never names the hidden temporary file.
    EXPECT_EQ(r.message.find(".tmp"), std::string::npos) << r.message;
    EXPECT_EQ(snapshot(env.folder), expected);
}

INSTANTIATE_TEST_SUITE_P(Targets, WritePath, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two names of one file, made or not yet made, are one file; two files are two.
TEST(WritePath, SameFileNameFollowsLinksAndNamesNotYetMade) {
    test::TempDir dir("writepath");
    const std::string made = dir.write("made.zrn", Earlier);
    const std::string other = dir.write("other.zrn", Earlier);
    fs::create_symlink(made, dir.file("to-made"));
    fs::create_symlink(dir.file("unmade.zrn"), dir.file("to-unmade"));
    fs::create_directory(dir.file("sub"));
    const std::string unmade = dir.file("unmade.zrn");
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    for (const auto& c : std::vector<Case>{
             {made, made, true},
             {made, dir.file("to-made"), true},
             {made, dir.file("sub/../made.zrn"), true},
             {unmade, dir.file("./unmade.zrn"), true},
             {unmade, dir.file("sub/../unmade.zrn"), true},
             {unmade, dir.file("to-unmade"), true},
             {made, other, false},
             {made, unmade, false},
             {unmade, dir.file("sub/unmade.zrn"), false},
             {"/dev/stdout", "/proc/self/fd/1", true},
             {"/dev/null", made, false},
         })
        EXPECT_EQ(sameFileName(c.a, c.b), c.same) << c.a << " and " << c.b;
    // Names relative to the current folder, as typed on a command line.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    for (const auto& c : std::vector<Case>{
             {"unmade.zrn", "./unmade.zrn", true},
             {"unmade.zrn", unmade, true},
             {"unmade.zrn", "sub/../unmade.zrn", true},
             {"unmade.zrn", "to-unmade", true},
             {"made.zrn", "./made.zrn", true},
             {"unmade.zrn", "sub/unmade.zrn", false},
             {"unmade.zrn", "other.zrn", false},
         })
        EXPECT_EQ(sameFileName(c.a, c.b), c.same) << c.a << " and " << c.b;
    fs::current_path(cwd);
}

// Hidden temporaries that runs killed outright left beside a target are removed by the next
// write of it; those of a running process, of other targets and other files stay.
TEST(WritePath, TemporariesOfKilledRunsAreClearedByTheNextWrite) {
    test::TempDir dir("writepath");
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);
    const std::string alive = std::to_string(::getpid());
    const std::string target = dir.write("site.zrn", Earlier);
    for (const std::string& name :
         {".site.zrn." + dead + ".tmpAbC123", ".site.zrn." + alive + ".tmpAbC123",
          ".site.zrn.x" + dead + ".tmpAbC123", ".other.zrn." + dead + ".tmpAbC123",
          ".site.zrn." + dead + ".tmp", std::string("notes.txt")})
        dir.write(name, Earlier);
    ASSERT_TRUE(writeFileAtomically(target, "new\n").ok);
    Snapshot expected{{"site.zrn", regular("new\n")}};
    for (const std::string& name :
         {".site.zrn." + alive + ".tmpAbC123", ".site.zrn.x" + dead + ".tmpAbC123",
          ".other.zrn." + dead + ".tmpAbC123", ".site.zrn." + dead + ".tmp",
          std::string("notes.txt")})
        expected[name] = regular(Earlier);
    EXPECT_EQ(snapshot(dir.path()), expected);
}

// A replaced file keeps its permission bits; a new one gets 0666 less the umask.
TEST(WritePath, PermissionBitsOfTheEarlierFileStay) {
    test::TempDir dir("writepath");
    const std::string path = dir.write("kept.txt", Earlier);
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomically(path, "new").ok);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// What Save As and the export ask about: only a regular file is "a file to replace".
TEST(WritePath, InspectOutputNamesTheKind) {
    test::TempDir dir("writepath");
    const std::string file = dir.write("f", "x");
    fs::create_directory(dir.file("d"));
    ASSERT_EQ(::mkfifo(dir.file("p").c_str(), 0600), 0);
    fs::create_symlink("f", dir.file("l"));
    EXPECT_EQ(inspectOutput(dir.file("none")).kind, OutputKind::Absent);
    EXPECT_EQ(inspectOutput(file).kind, OutputKind::Regular);
    EXPECT_EQ(inspectOutput(dir.file("l")).kind, OutputKind::Regular);
    EXPECT_EQ(inspectOutput(dir.file("l")).path, file);
    EXPECT_EQ(inspectOutput(dir.file("d")).kind, OutputKind::Folder);
    EXPECT_EQ(inspectOutput(dir.file("p")).kind, OutputKind::Stream);
    EXPECT_EQ(inspectOutput("/dev/null").kind, OutputKind::Stream);
}

// The probe before a long job finds what the final write would find, and changes nothing.
TEST(WritePath, ProbeFindsAnUnwritableTargetAndChangesNothing) {
    test::TempDir dir("writepath");
    const std::string kept = dir.write("kept.zrn", Earlier);
    EXPECT_TRUE(probeOutput(kept).ok);
    EXPECT_TRUE(probeOutput(dir.file("new.zrn")).ok);
    EXPECT_FALSE(probeOutput(dir.file("missing/new.zrn")).ok);
    EXPECT_FALSE(probeOutput(kept, {kept}).ok);
    fs::create_directory(dir.file("folder.zrn"));
    EXPECT_FALSE(probeOutput(dir.file("folder.zrn")).ok);
    // A FIFO is not opened: its reader would see the probe's close as the end.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_TRUE(probeOutput(dir.file("fifo")).ok);
    EXPECT_EQ(snapshot(dir.path()), (Snapshot{{"kept.zrn", regular(Earlier)},
                                              {"folder.zrn", std::to_string(S_IFDIR) + ":"},
                                              {"fifo", std::to_string(S_IFIFO) + ":"}}));
}

// `-o /dev/stdout >> all.txt`: a name of an open descriptor, given or reached through a link, is
// written into that descriptor, so the shell's O_APPEND holds and the file keeps its inode.
TEST(WritePath, NameOfAnOpenDescriptorIsWrittenIntoIt) {
    test::TempDir dir("writepath");
    const std::string all = dir.write("all.txt", "PREVIOUS\n");
    struct stat before {};
    ASSERT_EQ(::stat(all.c_str(), &before), 0);
    const int fd = ::open(all.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string n = std::to_string(fd);
    fs::create_symlink("/dev/fd/" + n, dir.file("link"));
    std::string expected = "PREVIOUS\n";
    for (const std::string& name :
         {"/dev/fd/" + n, "/proc/self/fd/" + n, "/proc/" + std::to_string(::getpid()) + "/fd/" + n,
          dir.file("link")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(inspectOutput(name).kind, OutputKind::Stream);
        const WriteResult r = writeFileAtomically(name, name + "\n");
        EXPECT_TRUE(r.ok) << r.message;
        expected += name + "\n";
    }
    ::close(fd);
    // /dev/stdout and /dev/stderr as the shell hands them over, in a child.
    for (const int which : {1, 2}) {
        const pid_t child = ::fork();
        if (child == 0) {
            const int out = ::open(all.c_str(), O_WRONLY | O_APPEND);
            if (out < 0 || ::dup2(out, which) < 0)
                ::_exit(2);
            ::_exit(writeFileAtomically(which == 1 ? "/dev/stdout" : "/dev/stderr", "std\n").ok
                        ? 0
                        : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << which;
        expected += "std\n";
    }
    std::ifstream in(all, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    struct stat after {};
    ASSERT_EQ(::stat(all.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(snapshot(dir.path()).size(), 2u); // all.txt and the link, no debris
    // A descriptor that is not open, or open for reading only, is refused.
    const int reading = ::open(all.c_str(), O_RDONLY);
    for (const std::string& name :
         {"/dev/fd/" + std::to_string(reading), std::string("/dev/fd/999")}) {
        const WriteResult r = writeFileAtomically(name, "x");
        EXPECT_FALSE(r.ok) << name;
        EXPECT_NE(r.message.find("Bad file descriptor"), std::string::npos) << r.message;
    }
    ::close(reading);
}

// A name as long as the folder allows (255 bytes) is written and replaced; the temporary name
// is cut short to fit.
TEST(WritePath, NamesUpToTheLongestAreWritten) {
    test::TempDir dir("writepath");
    for (const size_t length : {size_t{244}, size_t{246}, size_t{250}, size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string name = dir.file(std::string(length - 4, 'n') + ".txt");
        ASSERT_TRUE(writeFileAtomically(name, "first").ok);
        const WriteResult r = writeFileAtomically(name, "second");
        ASSERT_TRUE(r.ok) << r.message;
        std::ifstream in(name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "second");
        EXPECT_TRUE(probeOutput(name).ok);
        fs::remove(name);
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

// A file the user may not write is refused as open(O_WRONLY) refuses it, and the dialog's
// question comes first; after a Yes it is replaced and keeps its bits. Run as an ordinary user.
TEST(WritePath, WriteProtectedFileIsRefusedUnlessTheUserAgrees) {
    test::TempDir dir("writepath");
    ::chmod(dir.path().c_str(), 0777);
    const std::string path = dir.file("prot.txt");
    int failedStep = 0;
    const std::string why = test::asOrdinaryUser(
        [&] {
            if (!writeFileAtomically(path, Earlier).ok || ::chmod(path.c_str(), 0444) != 0)
                return 10;
            const WriteResult r = writeFileAtomically(path, "new");
            if (r.ok || r.error != EACCES || r.message != "Permission denied")
                return 11;
            if (probeOutput(path).ok || checkOutput(path).ok)
                return 12;
            std::string bytes;
            if (!readWholeFile(path, bytes) || bytes != Earlier)
                return 13;
            const ChosenFile chosen = checkChosenFile(path);
            if (!chosen.exists || !chosen.writeProtected || !chosen.refusal.empty())
                return 14;
            allowReplacingWriteProtected(path);
            if (checkChosenFile(path).writeProtected || !writeFileAtomically(path, "new").ok)
                return 15;
            struct stat st {};
            if (!readWholeFile(path, bytes) || bytes != "new" || ::stat(path.c_str(), &st) != 0 ||
                (st.st_mode & 07777) != 0444)
                return 16;
            return 0;
        },
        failedStep);
    if (!why.empty())
        GTEST_SKIP() << why;
    EXPECT_EQ(failedStep, 0);
}

// Root replacing another user's file keeps its owner and group, so that the owner can still
// read it; an ordinary user keeps the group where it belongs to it.
TEST(WritePath, ReplacedFileKeepsItsOwnerAndGroup) {
    if (!root())
        GTEST_SKIP() << "giving a file to another user needs root";
    test::TempDir dir("writepath");
    const std::string path = dir.write("theirs.txt", Earlier);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomically(path, "new").ok);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// With the program's signal rules, a reader that went away is a write error (EPIPE) that is
// named, not a silent end of the process by SIGPIPE.
TEST(WritePath, ClosedPipeIsANamedErrorNotAnEnd) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The reader is gone before the child writes: closed after the fork, the parent's read end
    // could still be open when the child writes, and the pipe would take the bytes.
    ::close(fds[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        installWriteSignals();
        const WriteResult r = writeFileAtomically("/dev/fd/" + std::to_string(fds[1]), "bytes");
        ::_exit(!r.ok && r.message == "write: Broken pipe" ? 0 : 1);
    }
    ::close(fds[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --- Reading ---------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::function<std::string(test::TempDir&)> make; // gives the path to read
    uint64_t limit;
    const char* reason; // empty: read
};

const ReadCase readCases[] = {
    {"RegularFile", [](test::TempDir& d) { return d.write("f", "bytes"); }, MaxFileBytes, ""},
    {"AtTheLimit", [](test::TempDir& d) { return d.write("f", "12345"); }, 5, ""},
    {"OverTheLimit", [](test::TempDir& d) { return d.write("f", "123456"); }, 5,
     "larger than 5 bytes"},
    {"SparseFileOverTheDefaultLimit",
     [](test::TempDir& d) {
         const std::string path = d.file("sparse");
         std::ofstream(path).close();
         fs::resize_file(path, 2ull << 30); // 2 GiB that take no disk
         return path;
     },
     MaxFileBytes, "larger than"},
    {"Missing", [](test::TempDir& d) { return d.file("none"); }, MaxFileBytes,
     "No such file or directory"},
    {"Folder",
     [](test::TempDir& d) {
         fs::create_directory(d.file("d"));
         return d.file("d");
     },
     MaxFileBytes, "it is a folder"},
    {"FifoDoesNotBlock",
     [](test::TempDir& d) {
         ::mkfifo(d.file("p").c_str(), 0600);
         return d.file("p");
     },
     MaxFileBytes, "not a regular file"},
    {"Device", [](test::TempDir&) { return std::string("/dev/zero"); }, MaxFileBytes,
     "not a regular file"},
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadRegularFile : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadRegularFile, ReadsOnlyARegularFileWithinTheLimit) {
    const ReadCase& c = GetParam();
    test::TempDir dir("readpath");
    const FileBytes r = readRegularFile(c.make(dir), c.limit);
    if (*c.reason == '\0') {
        EXPECT_TRUE(r.ok) << r.message;
    } else {
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_NE(r.message.find(c.reason), std::string::npos) << r.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadRegularFile, testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zarn
