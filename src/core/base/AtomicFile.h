// SPDX-License-Identifier: GPL-3.0-or-later
// The one way zarn writes a file, and the one way it reads a whole file.
//
// Every file the program writes goes through OutputFile (writeFileAtomically is its short
// form): structure files, text exports, PDF reports, ZARN.INI and the demo's files. So the same
// rules hold for all of them:
//  - A regular file is replaced whole. The bytes go to a temporary file beside it: an unnamed
//    one (O_TMPFILE) where the file system has it, which a killed process (SIGKILL) leaves
//    nothing of, else a hidden one ".NAME.PID.tmpXXXXXX". Every write, the fsync and the
//    close are checked, and only then is it given a hidden name and renamed over the target
//    (the folder is synced last). On any failure the earlier file stays byte for byte and the
//    temporary file is removed. Hidden temporaries of the same target that killed runs left
//    (their process is gone) are removed by the next write.
//  - A symbolic link is followed to the end of its chain: the file it names is replaced,
//    keeping its permission bits, and the links stay links.
//  - A character device or a FIFO is written straight into: no temporary file, no rename, so it
//    is never replaced. A FIFO that no process reads is an error at once, not a wait.
//  - A name of one of the process's open descriptors (/dev/stdout, /dev/stderr, /dev/fd/N,
//    /proc/self/fd/N), given or reached through links, is written into that descriptor, at its
//    offset and with its O_APPEND: `-o /dev/stdout >> all.txt` appends to all.txt.
//  - A regular file the user may not write (`chmod 444`) is refused with "Permission denied",
//    as open(O_WRONLY) would refuse it, unless the user agreed (allowReplacingWriteProtected).
//    A replaced file keeps its owner and group where the process may set them.
//  - The hidden temporary name is cut short for a long name, so any name the folder takes can
//    be written.
//  - A folder, a socket and a block device are refused, and so is a target that is the same
//    file (device and inode, after following links) as one of the given inputs.
//  - A failure names the step and the system's reason ("write: No space left on device") or
//    why the target is refused ("it is a folder"), never the temporary name; callers put the
//    target's name in front.
// A process that calls installWriteSignals() leaves no temporary file behind when SIGINT,
// SIGTERM or SIGHUP ends it, and gets EFBIG and EPIPE as write errors instead of being ended
// by SIGXFSZ and SIGPIPE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

struct WriteResult {
    bool ok = false;
    int error = 0;       // errno of the failing step
    std::string message; // "<step>: <strerror>" or why the target is refused; empty on success
};

// The result of a failed step: "<step>: <strerror>".
WriteResult writeFailure(std::string_view step, int err);

// What a name given for output is, after following symbolic links.
enum class OutputKind {
    Absent,   // nothing of that name: a new file is made
    Regular,  // a file that a write replaces (Save As and the export ask first)
    Stream,   // a character device or FIFO: written straight into
    Folder,   // refused
    Unusable, // a socket, a block device, or a name that cannot be looked at: refused
};

struct OutputTarget {
    OutputKind kind = OutputKind::Absent;
    std::string path;    // the end of the chain of links: the file that is written
    int error = 0;       // why it could not be looked at (Unusable), else 0
    int descriptor = -1; // the open descriptor a Stream's name stands for (/dev/stdout: 1)
    // Why nothing can be written there ("it is a folder"); empty when something can.
    std::string refusal() const;
};

// Looks at a name without opening it (a FIFO cannot block).
OutputTarget inspectOutput(const std::string& path);

// A name chosen in a file dialog (Save As, File › Export, Save as PDF): the one check of "a file
// of that name exists". A dialog saves files only: a device or FIFO is refused there, as are a
// folder, a socket and the same file as one of `inputs`.
struct ChosenFile {
    bool exists = false;         // a regular file is there: ask before replacing it
    bool writeProtected = false; // and the user may not write it: ask that first (the other
                                 // checks follow once allowReplacingWriteProtected is given)
    std::string refusal;         // why nothing can be saved there; empty when it can
};
ChosenFile checkChosenFile(const std::string& path, const std::vector<std::string>& inputs = {});

// The user's Yes to "this file is write-protected; replace it?": writes may replace the file
// `path` names (links followed) for the rest of the run, keeping its permission bits.
void allowReplacingWriteProtected(const std::string& path);

// Whether two names stand for one file: the same device and inode when both exist, else the
// same path once links are followed to their end and "." and ".." are resolved ("./x.zrn" and
// "x.zrn", a dangling link and the name it points to, before either is made).
bool sameFileName(const std::string& a, const std::string& b);

// Whether `path` can be written: it is not refused by its kind and is not the same file as
// any of `inputs` (inputs that do not exist are passed over). ok, or the reason; the error is
// EEXIST for "it is the input file …", EISDIR for a folder.
WriteResult checkOutput(const std::string& path, const std::vector<std::string>& inputs = {});

// One file being written. The constructor checks the target (checkOutput) and opens the
// temporary file or the stream; write() appends; commit() finishes and renames. Every
// failure is kept in result(), and later calls do nothing. Destroyed without a successful
// commit(), it removes its temporary file and the target stays as it was.
class OutputFile {
public:
    explicit OutputFile(const std::string& path, const std::vector<std::string>& inputs = {});
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool ok() const { return result_.ok; }
    const WriteResult& result() const { return result_; }
    // The file that is replaced or written into (links followed).
    const std::string& target() const { return target_; }

    bool write(std::string_view bytes);
    // fsync, close, rename over the target, sync the folder.
    WriteResult commit();

private:
    WriteResult fail(std::string_view step, int err);
    void discard();
    void startWriteback();

    std::string target_;
    std::string temporary_;  // the hidden name; empty for a stream and an unnamed file
    bool replacing_ = false; // a regular file is replaced (not a stream written into)
    int fd_ = -1;
    int slot_ = -1;          // in the list of temporary files removed on a signal
    uint64_t written_ = 0;   // bytes written so far
    uint64_t writeback_ = 0; // bytes handed to the disk ahead of the fsync
    bool committed_ = false;
    WriteResult result_{true, 0, {}};
};

// The whole of `bytes` as `path`, by OutputFile's rules.
WriteResult writeFileAtomically(const std::string& path, std::string_view bytes,
                                const std::vector<std::string>& inputs = {});

// Whether a file can be written as `path` at all, found before any work is done: the target's
// kind, the same-file rule and, for a file that would be replaced or made, a temporary file of
// 64 KiB (no more than the file size limit, ulimit -f) beside it that is written and removed (a
// read-only, missing or full folder fails here). A device or FIFO is not opened. Nothing of `path`
// is changed.
WriteResult probeOutput(const std::string& path, const std::vector<std::string>& inputs = {});

// Renames `from` (a complete file written by OutputFile) over the regular file or free name
// `to`, following links and keeping the permission bits of a target that exists. The step
// that several files replaced together (StagedFiles) share with OutputFile.
WriteResult replaceWith(const std::string& from, const std::string& to);

// Removes the files of `folder` named HEAD PID TAIL and then `random` characters whose process
// no longer exists: what runs killed outright (SIGKILL, a power cut) left of their temporary
// files. The one sweep of OutputFile and StagedFiles.
void clearStaleFiles(const std::string& folder, std::string_view head, std::string_view tail,
                     size_t random = 0);

// Flushes a folder's entries (renames into it) to disk; best effort.
void syncFolder(const std::string& folder);

// Names removed when SIGINT, SIGTERM or SIGHUP ends the process (OutputFile's temporary files
// are listed by it). remember() gives a slot for forget(), or -1 when the list is full.
int rememberTemporary(const std::string& path);
void forgetTemporary(int slot);
// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the listed files and then end
// the process as the signal would have, and ignores SIGXFSZ and SIGPIPE, so that a file over
// the size limit (ulimit -f) and a reader that stopped early (`| head`) reach the write path
// as EFBIG and EPIPE: the error is named and the temporary file removed. Every program calls
// it at start. A handler installed later (a command that cancels its work on these signals)
// takes over until it puts this one back.
void installWriteSignals();

// The largest file read whole (256 MiB). The largest structure file zarn writes holds 65,535
// results, each decoded from a record frame of at most 255 bytes, with its tree and protocol
// pages: tens of megabytes (the largest test document, 65,535 results and 2,000 nodes, is
// under a quarter of the limit; StructSaveTest checks it). Settings and language files are
// far smaller.
inline constexpr uint64_t MaxFileBytes = 256ull << 20;

struct FileBytes {
    bool ok = false;
    int error = 0;       // errno, or EFBIG for a file over the limit
    std::string message; // why it was not read ("No such file or directory", "it is a folder")
    std::string bytes;
    int64_t modified = 0; // the file's modification time (Unix seconds), of the file read
};

// The bytes of a regular file of at most `limit` bytes. Anything else (a folder, a FIFO, a
// device, a larger file) is refused before a byte is read, and a FIFO cannot block the open.
FileBytes readRegularFile(const std::string& path, uint64_t limit = MaxFileBytes);

// readRegularFile() within MaxFileBytes; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes);

} // namespace zarn
