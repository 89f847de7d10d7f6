#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zarnctl and the files it writes: an output that is the input, devices, FIFOs, folders and
links as outputs, names of open descriptors, names that are not UTF-8 and names of the longest
length, write-protected files and other users' files, a disk that fills and a reader that goes
away, a receive that gets nothing or cannot save, and SIGTERM and SIGHUP during a reception.
Each case checks the exit status, the message, that an earlier file stays byte for byte and
that no temporary file is left."""
import glob
import os
import re
import resource
import select
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from sim_log import commands

ZARNCTL = sys.argv.pop(1)
ZARN_SIM = sys.argv.pop(1)
SAMPLES = sys.argv.pop(1)
HAS_REPORT = sys.argv.pop(1) == "1"
RICH = os.path.join(SAMPLES, "rich.zrn")
EARLIER = b"the earlier file\n"


def run(*args, **kw):
    return subprocess.run([ZARNCTL, *args], capture_output=True, timeout=120, **kw)


def listing(folder):
    """Every entry of the folder (hidden ones too): its kind and, for files, its bytes."""
    out = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        mode = os.lstat(path).st_mode
        if stat.S_ISREG(mode):
            with open(path, "rb") as f:
                out[name] = f.read()
        elif stat.S_ISLNK(mode):
            out[name] = "link to " + os.readlink(path)
        else:
            out[name] = stat.S_IFMT(mode)
    return out


def limit_file_size(size):
    """A child whose files cannot grow beyond `size` bytes: a disk that fills mid-write. SIGXFSZ
    keeps its default, which ends the process unless zarnctl turns it into a write error."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def as_nobody():
    """Drops root's right to write anything: the child runs as nobody:nogroup."""
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)


def dead_pid():
    """The process number of a process that has ended."""
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


class Folder(unittest.TestCase):
    """A private folder with the sample structure file a.zrn."""

    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.dir = self._tmp.name
        self.zrn = os.path.join(self.dir, "a.zrn")
        with open(RICH, "rb") as f, open(self.zrn, "wb") as out:
            out.write(f.read())

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def earlier(self, name):
        with open(self.path(name), "wb") as f:
            f.write(EARLIER)
        return self.path(name)

    def writers(self, out):
        """Every command that writes an output file, with its arguments for `out`."""
        cases = [["export", self.zrn, "-o", out], ["convert", self.zrn, "-o", out]]
        if HAS_REPORT:
            cases.append(["report", self.zrn, "-o", out])
        return cases

    def all_writers(self, out):
        """writers(), and `archive get` from an archive kept in a folder of its own."""
        if not hasattr(self, "_archive"):
            self._archive_dir = tempfile.TemporaryDirectory()
            self.addCleanup(self._archive_dir.cleanup)
            self._archive = os.path.join(self._archive_dir.name, "a.sqlite")
            added = run("archive", "add", "--archive", self._archive, RICH)
            self.assertEqual(added.returncode, 0, added.stderr)
        return self.writers(out) + [["archive", "get", "1", "--archive", self._archive, "-o", out]]

    def assertNoTemporaryName(self, text):
        self.assertNotIn(b".tmp", text)
        self.assertNotIn(b".part", text)
        self.assertNotIn(b"QPainter", text)


class StandardOutput(Folder):
    def test_every_writer_gives_the_same_bytes_to_standard_output_as_to_a_file(self):
        # What a command says of its work goes to standard error when its output is standard
        # output: the bytes there are those of -o FILE, and still read as what they are.
        filled = self.path("filled.zrn")
        r = run("protocol", "fill", self.zrn, "-o", filled)
        self.assertEqual(r.returncode, 0, r.stderr)
        sim = Simulator(self.dir, "--generate", "20")
        self.addCleanup(sim.close)
        commands = self.all_writers("OUT") + [
            ["protocol", "fill", self.zrn, "-o", "OUT"],
            ["protocol", "set", filled, "-o", "OUT", "--page", "1", "--field", "edit:13",
             "--value", "Ana"],
            ["receive", "--port", sim.device, "-o", "OUT"],
        ]
        if HAS_REPORT:
            commands.append(["protocol", "report", filled, "-o", "OUT"])

        def same_bytes(got, expected):
            if not expected.startswith(b"%PDF-"):
                return self.assertEqual(got, expected)
            # Two runs of a PDF differ in the time it names and in the order Qt embeds the
            # fonts; a message after the data would make it longer or end it elsewhere.
            self.assertEqual(len(got), len(expected))
            self.assertTrue(got.endswith(b"%%EOF\n"), got[-80:])
            self.assertEqual(re.sub(rb"/CreationDate \(D:\d{14}", b"", got)[:100],
                             re.sub(rb"/CreationDate \(D:\d{14}", b"", expected)[:100])

        for command in commands:
            with self.subTest(command=command[:2]):
                to_file = self.path("out.bin")
                named = run(*[to_file if a == "OUT" else a for a in command])
                self.assertEqual(named.returncode, 0, named.stderr)
                with open(to_file, "rb") as f:
                    expected = f.read()
                os.remove(to_file)
                with open(self.path("stdout.bin"), "wb") as out:
                    piped = subprocess.run(
                        [ZARNCTL, *["/dev/stdout" if a == "OUT" else a for a in command]],
                        stdout=out, stderr=subprocess.PIPE, timeout=120)
                self.assertEqual(piped.returncode, 0, piped.stderr)
                with open(self.path("stdout.bin"), "rb") as f:
                    got = f.read()
                same_bytes(got, expected)
                # What was said to the terminal before is said on standard error now.
                self.assertIn(named.stdout.replace(to_file.encode(), b"/dev/stdout"),
                              piped.stderr)


class OutputIsTheInput(Folder):
    def test_refused_with_exit_2_and_the_input_kept(self):
        os.symlink("a.zrn", self.path("link.zrn"))
        before = listing(self.dir)
        for out in [self.zrn, self.path("link.zrn"), os.path.join(self.dir, ".", "a.zrn")]:
            for args in self.writers(out):
                with self.subTest(command=args[0], out=out):
                    r = run(*args)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn(b"is the input file", r.stderr)
                    self.assertEqual(listing(self.dir), before)


class Targets(Folder):
    def test_folder_is_refused(self):
        os.mkdir(self.path("out"))
        before = listing(self.dir)
        for args in self.writers(self.path("out")):
            with self.subTest(command=args[0]):
                r = run(*args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"it is a folder", r.stderr)
                self.assertEqual(listing(self.dir), before)

    def device(self, name, minor):
        """A node like /dev/null (3) or /dev/full (7): made in the test's folder as root, so
        that a fault cannot replace the system's; a user cannot replace the system's own."""
        if os.geteuid() != 0:
            return "/dev/" + name
        path = self.path(name)
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, minor))
        return path

    def test_character_device_is_written_into_and_stays(self):
        null = self.device("null", 3)
        for args in self.writers(null):
            with self.subTest(command=args[0]):
                r = run(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(stat.S_ISCHR(os.stat(null).st_mode))
        full = self.device("full", 7)
        for args in self.writers(full):
            with self.subTest(command=args[0]):
                r = run(*args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"cannot write " + full.encode(), r.stderr)
                self.assertIn(b"No space left on device", r.stderr)
                self.assertNoTemporaryName(r.stderr)
                self.assertNotIn(b"wrote", r.stdout)
                self.assertTrue(stat.S_ISCHR(os.stat(full).st_mode))

    def test_standard_output_through_a_pipe(self):
        expected = run("export", self.zrn, "-o", self.path("plain.txt"))
        self.assertEqual(expected.returncode, 0, expected.stderr)
        r = run("export", self.zrn, "-o", "/dev/stdout")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("plain.txt"), "rb") as f:
            self.assertEqual(r.stdout, f.read())

    def test_fifo_is_written_into_or_refused_without_a_reader(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        r = run("export", self.zrn, "-o", fifo)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"no process reads the FIFO", r.stderr)
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))

        got = []
        # The reader is there before zarnctl looks for one: its end is open already. Until a
        # writer comes, poll waits; once it has gone, the read finds the end.
        fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)

        def read():
            poller = select.poll()
            poller.register(fd, select.POLLIN)
            chunks = []
            while poller.poll(30000):
                try:
                    chunk = os.read(fd, 65536)
                except BlockingIOError:
                    continue
                if not chunk:
                    break
                chunks.append(chunk)
            os.close(fd)
            got.append(b"".join(chunks))
        reader = threading.Thread(target=read)
        reader.start()
        r = run("export", self.zrn, "-o", fifo)
        reader.join(30)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        run("export", self.zrn, "-o", self.path("plain.txt"))
        with open(self.path("plain.txt"), "rb") as f:
            self.assertEqual(got, [f.read()])

    def test_link_is_written_through(self):
        for args in self.writers(self.path("link.out")):
            with self.subTest(command=args[0]):
                self.earlier("real.out")
                if not os.path.islink(self.path("link.out")):
                    os.symlink("real.out", self.path("link.out"))
                r = run(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(os.path.islink(self.path("link.out")))
                with open(self.path("real.out"), "rb") as f:
                    self.assertNotEqual(f.read(), EARLIER)

    def test_full_disk_keeps_the_earlier_file_and_says_why(self):
        for args in self.writers(self.path("out")):
            with self.subTest(command=args[0]):
                self.earlier("out")
                before = listing(self.dir)
                r = run(*args, preexec_fn=limit_file_size(200))
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"cannot write " + self.path("out").encode(), r.stderr)
                self.assertIn(b"File too large", r.stderr)
                self.assertNoTemporaryName(r.stderr)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(listing(self.dir), before)

    def test_read_errors_name_the_reason(self):
        os.mkdir(self.path("folder.zrn"))
        with open(self.path("junk.zrn"), "wb") as f:
            f.write(b"not a structure file\r\n")
        cases = [(self.path("none.zrn"), b"No such file or directory"),
                 (self.path("folder.zrn"), b"it is a folder"),
                 (self.path("junk.zrn"), b"is not a structure file")]
        commands_ = [["show"], ["view"], ["export", "-o", self.path("x.txt")]]
        if HAS_REPORT:
            commands_.append(["report", "-o", self.path("x.pdf")])
        for name, reason in cases:
            for cmd in commands_:
                with self.subTest(command=cmd[0], file=name):
                    r = run(cmd[0], name, *cmd[1:])
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertIn(reason, r.stderr)
                    self.assertNoTemporaryName(r.stderr)
        self.assertFalse(os.path.exists(self.path("x.txt")))
        self.assertFalse(os.path.exists(self.path("x.pdf")))


class DescriptorNames(Folder):
    """A name of an open descriptor is written into it: `-o /dev/stdout >> all.txt` appends."""

    def test_stdout_redirected_with_append_keeps_the_file_and_its_inode(self):
        for name in ["/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"]:
            for args in self.all_writers(name):
                with self.subTest(command=args[:2], name=name):
                    alone = run(*[self.path("alone") if a == name else a for a in args])
                    self.assertEqual(alone.returncode, 0, alone.stderr)
                    with open(self.path("alone"), "rb") as f:
                        expected = f.read()
                    all_txt = self.path("all.txt")
                    with open(all_txt, "wb") as f:
                        f.write(b"PREVIOUS\n")
                    inode = os.stat(all_txt).st_ino
                    with open(all_txt, "ab") as f:
                        r = subprocess.run([ZARNCTL, *args], stdout=f, stderr=subprocess.PIPE,
                                           timeout=120)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(os.stat(all_txt).st_ino, inode)
                    with open(all_txt, "rb") as f:
                        got = f.read()
                    self.assertTrue(got.startswith(b"PREVIOUS\n"), got[:40])
                    if args[0] == "report":  # a PDF carries the time it was made
                        self.assertEqual(got[9:14], b"%PDF-")
                    else:
                        self.assertEqual(got, b"PREVIOUS\n" + expected)
                    self.assertEqual(sorted(os.listdir(self.dir)), ["a.zrn", "all.txt", "alone"])

    def test_a_reader_that_went_away_is_a_named_error(self):
        # SIGPIPE would end zarnctl before it could say anything (exit 141).
        for args in self.all_writers("/dev/stdout"):
            with self.subTest(command=args[:2]):
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    r = subprocess.run([ZARNCTL, *args], stdout=write_end,
                                       stderr=subprocess.PIPE, timeout=120)
                finally:
                    os.close(write_end)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"cannot write /dev/stdout: write: Broken pipe", r.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), ["a.zrn"])


class OutputProbe(Folder):
    """Every file a command writes (-o, --trace, --archive, --plot, --to) against the port, the
    inputs and the other outputs: one check for all commands, before anything is opened or
    asked of the instrument."""

    def test_an_output_that_is_the_port_an_input_or_another_output_is_refused(self):
        archive = self.path("a.sqlite")
        r = run("archive", "add", "--archive", archive, self.zrn)
        self.assertEqual(r.returncode, 0, r.stderr)
        sim_dir = tempfile.TemporaryDirectory()
        self.addCleanup(sim_dir.cleanup)
        sim = Simulator(sim_dir.name)
        self.addCleanup(sim.close)
        dev = sim.device
        os.symlink(dev, self.path("port-link"))
        os.symlink("new.zrn", self.path("new-link"))
        os.symlink("a.sqlite", self.path("archive-link"))
        new, new_db, trace = self.path("new.zrn"), self.path("new.sqlite"), self.path("t.trace")
        receive = ["receive", "--port", dev]
        cases = [
            (receive + ["-o", dev], b"the output " + dev.encode() + b" is the port"),
            (receive + ["-o", self.path("port-link")], b"is the port " + dev.encode()),
            (receive + ["-o", new, "--trace", dev], b"--trace " + dev.encode() + b" is the port"),
            (["identify", "--port", dev, "--trace", self.path("port-link")], b"is the port"),
            (receive + ["-o", new, "--trace", os.path.join(self.dir, ".", "new.zrn")],
             b"--trace and -o name the same file"),
            (receive + ["-o", self.path("new-link"), "--trace", new],
             b"--trace and -o name the same file"),
            (receive + ["-o", new_db, "--archive-add", "--archive", new_db],
             b"--archive and -o name the same file"),
            (receive + ["-o", new, "--archive-add", "--archive", trace, "--trace", trace],
             b"--trace and --archive name the same file"),
            (receive + ["-o", self.path("archive-link"), "--archive-add", "--archive", archive],
             b"--archive and -o name the same file"),
            (receive + ["-o", self.zrn, "--into", self.zrn],
             b"is the input file " + self.zrn.encode() + b" of --into"),
            (receive + ["-o", new, "--into", self.zrn, "--trace", self.zrn],
             b"--trace " + self.zrn.encode() + b" is the input file"),
            (["convert", self.zrn, "-o", os.path.join(self.dir, ".", "a.zrn")],
             b"is the input file"),
            (["archive", "get", "1", "--archive", archive, "-o", self.path("archive-link")],
             b"is the input file"),
            (["archive", "add", "--archive", os.path.join(self.dir, ".", "a.zrn"), self.zrn],
             b"is the input file " + self.zrn.encode()),
            (["archive", "sync", "--from", archive, "--to", self.path("archive-link")],
             b"--from and --to name the same archive"),
            (["archive", "sync", "--from", new_db, "--to", os.path.join(self.dir, ".", "new.sqlite")],
             b"--from and --to name the same archive"),
        ]
        before = listing(self.dir)
        for args, message in cases:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(listing(self.dir), before)
        # Nothing reached the instrument: a command sent now is the first it hears.
        with open(dev, "wb", buffering=0) as line:
            line.write(b"MSS")
        self.assertEqual(sim.wait_for_last("MSS"), ["MSS"])


class Names(Folder):
    """File names are bytes from the command line to the file: any name the folder takes is
    written under exactly that name."""

    def assertOnlyNew(self, folder, before, name):
        self.assertEqual(set(os.listdir(folder)) - before, {name})

    def test_names_that_are_not_utf8_are_written_as_given(self):
        bdir = os.fsencode(self.dir)
        # An input whose name is the UTF-8 of a replacement character must not be taken for
        # an output whose name is one invalid byte.
        look_alike = os.path.join(bdir, b"site\xef\xbf\xbd.zrn")
        with open(RICH, "rb") as f, open(look_alike, "wb") as out:
            out.write(f.read())
        with open(look_alike, "rb") as f:
            input_bytes = f.read()
        for name in [b"r\xff\xfe.out", b"site\xe8.zrn", b"\xc3(.txt"]:
            out = os.path.join(bdir, name)
            for args in self.all_writers(out):
                args = [look_alike if a == os.fsencode(self.zrn) or a == self.zrn else a
                        for a in args]
                with self.subTest(command=args[:2], name=name):
                    before = set(os.listdir(bdir))
                    r = run(*args)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertOnlyNew(bdir, before, name)
                    with open(look_alike, "rb") as f:
                        self.assertEqual(f.read(), input_bytes)
                    os.remove(out)

    def test_names_of_246_to_255_bytes_are_written_and_replaced(self):
        for length in [246, 250, 255]:
            name = "n" * (length - 4) + ".out"
            for args in self.all_writers(self.path(name)):
                with self.subTest(command=args[:2], length=length):
                    self.earlier(name)
                    r = run(*args)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    with open(self.path(name), "rb") as f:
                        self.assertNotEqual(f.read(), EARLIER)
                    self.assertEqual(sorted(os.listdir(self.dir)), sorted(["a.zrn", name]))
                    os.remove(self.path(name))


class Permissions(Folder):
    """A write-protected file is refused as the shell's `>` refuses it, and a replaced file
    keeps its owner and group."""

    def test_write_protected_file_is_refused_for_an_ordinary_user(self):
        if os.geteuid() != 0:
            self.skipTest("the test gives its files to nobody, which needs root")
        os.chmod(self.dir, 0o777)
        os.chmod(self.zrn, 0o644)
        writers = self.all_writers(self.path("prot.txt"))
        os.chmod(self._archive_dir.name, 0o777)
        os.chmod(self._archive, 0o666)
        for args in writers:
            with self.subTest(command=args[:2]):
                prot = self.earlier("prot.txt")
                os.chown(prot, 65534, 65534)
                os.chmod(prot, 0o444)
                before = listing(self.dir)
                r = run(*args, preexec_fn=as_nobody)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"cannot write " + prot.encode() + b": Permission denied", r.stderr)
                self.assertEqual(listing(self.dir), before)
                # The same user writes a file of its own that it may write.
                os.chmod(prot, 0o644)
                r = run(*args, preexec_fn=as_nobody)
                self.assertEqual(r.returncode, 0, r.stderr)

    def test_another_users_file_keeps_its_owner_and_group(self):
        if os.geteuid() != 0:
            self.skipTest("giving a file to another user needs root")
        for args in self.all_writers(self.path("theirs.txt")):
            with self.subTest(command=args[:2]):
                theirs = self.earlier("theirs.txt")
                os.chown(theirs, 65534, 65534)
                os.chmod(theirs, 0o640)
                r = run(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                st = os.stat(theirs)
                self.assertEqual((st.st_uid, st.st_gid, stat.S_IMODE(st.st_mode)),
                                 (65534, 65534, 0o640))
                with open(theirs, "rb") as f:
                    self.assertNotEqual(f.read(), EARLIER)


class Messages(Folder):
    """What the commands say: once, in the same words, naming the real file."""

    def truncated(self):
        with open(RICH, "rb") as f:
            data = f.read()
        path = self.path("cut.zrn")
        with open(path, "wb") as f:
            f.write(data[:len(data) // 2])
        return path

    def test_show_and_view_of_a_truncated_file_say_what_was_not_read_as_convert_does(self):
        cut = self.truncated()
        convert = run("convert", cut, "-o", self.path("x.zrn"))
        self.assertEqual(convert.returncode, 3, convert.stderr)
        lost = [line.split(b": ", 1)[1] for line in convert.stderr.splitlines()
                if line.startswith(b"zarnctl convert: " + cut.encode())]
        self.assertTrue(lost, convert.stderr)
        self.assertIn(b"ends before its end marker", b"\n".join(lost))
        for command in ["show", "view"]:
            with self.subTest(command=command):
                r = run(command, cut)
                self.assertEqual(r.returncode, 0, r.stderr)
                said = [line.split(b": ", 1)[1] for line in r.stderr.splitlines()
                        if line.startswith(b"zarnctl " + command.encode() + b": ")]
                self.assertEqual(said, lost)
                self.assertNotEqual(r.stdout, b"")
        whole = run("show", self.zrn)
        self.assertEqual(whole.stderr, b"")

    def test_a_file_not_read_whole_names_force_only_where_there_is_one(self):
        cut = self.truncated()
        out = self.path("x.out")
        cases = [(["convert", cut, "-o", out], True), (["export", cut, "-o", out], True),
                 (["protocol", "fill", cut, "-o", out], False),
                 (["protocol", "set", cut, "-o", out, "--page", "1", "--field", "edit:13",
                   "--value", "Ana"], False)]
        if HAS_REPORT:
            cases.append((["report", cut, "-o", out], True))
        for args, has_force in cases:
            with self.subTest(command=args[:2]):
                r = run(*args)
                self.assertEqual(r.returncode, 3, r.stderr)
                self.assertIn(out.encode() + b" not written, as it would lack the above", r.stderr)
                self.assertEqual(b"--force" in r.stderr, has_force, r.stderr)
                self.assertFalse(os.path.exists(out))

    def test_report_and_view_of_another_family_name_the_family(self):
        other = self.path("other.zrn")
        with open(other, "wb") as f:
            f.write(b"*** INSTAL STRUCTURE v11\r\n4\r\n")
        commands_ = [["view", other], ["convert", other, "-o", self.path("x")],
                     ["export", other, "-o", self.path("x")]]
        if HAS_REPORT:
            commands_.append(["report", other, "-o", self.path("x.pdf")])
        for args in commands_:
            with self.subTest(command=args[0]):
                r = run(*args)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(other.encode() + b" holds results of data family 4", r.stderr)
                self.assertNotIn(b"no node", r.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.zrn", "other.zrn"])

    def test_a_write_error_is_said_once(self):
        r = run("convert", self.zrn, "-o", "/dev/full")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stderr.count(b"No space left on device"), 1, r.stderr)

    def test_a_trend_or_check_cut_short_by_a_full_disk_is_trouble(self):
        # Their exit status 0 or 1 tells of warnings and findings: a listing that never got
        # written is status 2 with the reason, not "no warnings".
        archive = self.path("a.sqlite")
        r = run("archive", "add", "--archive", archive, RICH)
        self.assertEqual(r.returncode, 0, r.stderr)
        for args in (["archive", "trend", "--archive", archive, "--site", "head 6"],
                     ["archive", "trend", "--archive", archive, "--site", "head 6", "--csv"],
                     ["protocol", "check", RICH, "--history", archive, "--json"]):
            with self.subTest(command=args[:2] + args[-1:]):
                with open("/dev/full", "wb") as full:
                    r = subprocess.run([ZARNCTL, *args], stdout=full, stderr=subprocess.PIPE,
                                       timeout=120)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stderr.count(b"cannot write the standard output: No space "
                                                b"left on device\n"), 1, r.stderr)

    def test_a_program_folder_without_languages_names_lng_main_ini(self):
        empty = self.path("program")
        os.mkdir(empty)
        r = run("--program-dir", empty, "show", self.zrn)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"LNG_MAIN.INI", r.stderr)
        self.assertNotIn(b"LANGUAGE.INI", r.stderr)


class StandardOutputIsTheResult(Folder):
    """What a command prints is part of its result: a standard output that cannot take it all
    is a failure of the command, whatever the command itself would have said."""

    def commands(self, sim):
        """Every command that prints on standard output, ready to run in self.dir."""
        filled = self.path("filled.zrn")
        r = run("protocol", "fill", self.zrn, "-o", filled)
        self.assertEqual(r.returncode, 0, r.stderr)
        archive = self.path("a.sqlite")
        r = run("archive", "add", "--archive", archive, self.zrn)
        self.assertEqual(r.returncode, 0, r.stderr)
        on = ["--archive", archive]
        cases = [
            ["--version"], ["--help"], ["help", "show"],
            ["show", self.zrn], ["show", self.zrn, "--json"],
            ["view", self.zrn], ["view", self.zrn, "--json"],
            ["diff", self.zrn, filled], ["diff", self.zrn, filled, "--json"],
            ["protocol", "show", filled], ["protocol", "show", filled, "--json"],
            ["protocol", "check", filled], ["protocol", "check", filled, "--json"],
            ["protocol", "fill", self.zrn, "-o", self.path("again.zrn")],
            ["archive", "add", "--archive", self.path("b.sqlite"), self.zrn],
            ["archive", "list", *on], ["archive", "list", "--json", *on],
            ["archive", "show", "1", *on], ["archive", "history", "head", *on],
            ["archive", "failures", "--since", "2000-01-01", *on],
            ["archive", "due", "--before", "2100-01-01", *on],
            ["archive", "sync", "--from", archive, "--to", self.path("c.sqlite")],
            ["archive", "upgrade", *on],
            ["archive", "trend", "--site", "head 6", *on],
            ["identify", "--port", sim.device],
        ]
        if HAS_REPORT:
            cases += [["report", self.zrn, "-o", self.path("a.pdf")],
                      ["demo", self.path("demo"), "--records", "5"]]
        return cases

    def test_every_command_into_a_full_disk_exits_2_and_says_why(self):
        sim = Simulator(tempfile.mkdtemp(dir=self.dir))
        self.addCleanup(sim.close)
        for args in self.commands(sim):
            with self.subTest(command=args[:2]):
                with open("/dev/full", "wb") as full:
                    r = subprocess.run([ZARNCTL, *args], stdout=full, stderr=subprocess.PIPE,
                                       timeout=120)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stderr.count(b"cannot write the standard output: No space "
                                                b"left on device\n"), 1, r.stderr)

    def test_a_reader_that_stopped_early_is_141_without_a_word(self):
        # As a program that SIGPIPE ends: `zarnctl archive list | head -1` says nothing more.
        sim = Simulator(tempfile.mkdtemp(dir=self.dir))
        self.addCleanup(sim.close)
        for args in self.commands(sim):
            with self.subTest(command=args[:2]):
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    r = subprocess.run([ZARNCTL, *args], stdout=write_end,
                                       stderr=subprocess.PIPE, timeout=120)
                finally:
                    os.close(write_end)
                self.assertEqual(r.returncode, 141, r.stderr)
                self.assertNotIn(b"standard output", r.stderr)


class ControlBytesInNames(Folder):
    """A name is shown with its control bytes escaped on every line, a newline included: it
    neither retitles nor clears the terminal, and one name stays one line."""

    NAME = "x\x1b]0;pwned\x07\x1b[2J\nline2"
    SHOWN = b"x\\x1B]0;pwned\\x07\\x1B[2J\\x0Aline2"

    def assertShownEscaped(self, r):
        said = r.stdout + r.stderr
        self.assertNotIn(b"\x1b", said)
        self.assertNotIn(b"\x07", said)
        self.assertIn(self.SHOWN, said)
        for line in said.splitlines():
            self.assertFalse(line.startswith(b"line2"), said)

    def test_success_and_error_lines_escape_names(self):
        named = self.path(self.NAME + ".zrn")
        with open(self.zrn, "rb") as f, open(named, "wb") as out:
            out.write(f.read())
        filled = self.path(self.NAME + "-filled.zrn")
        sim = Simulator(tempfile.mkdtemp(dir=self.dir), "--generate", "5")
        self.addCleanup(sim.close)
        cases = [
            ["protocol", "fill", named, "-o", filled],
            ["show", named], ["diff", named, filled], ["protocol", "show", filled],
            ["archive", "add", "--archive", self.path("a.sqlite"), named],
            ["receive", "--port", sim.device, "-o", self.path(self.NAME + "-received.zrn")],
            # Errors: a name that is not there, an output that is the input.
            ["show", self.path(self.NAME + "-missing.zrn")],
            ["convert", named, "-o", named],
            ["convert", named, "-o", self.path(self.NAME + "/x.zrn")],
            ["archive", "list", "--archive", self.path(self.NAME + ".sqlite")],
            ["receive", "--port", self.path(self.NAME), "-o", self.path("r.zrn")],
        ]
        if HAS_REPORT:
            cases += [["report", named, "-o", self.path(self.NAME + ".pdf")],
                      ["report", named, "-o", self.path(self.NAME + "/x.pdf")],
                      ["demo", self.path(self.NAME + "-demo"), "--records", "5"]]
        for args in cases:
            with self.subTest(command=args[:2]):
                r = run(*args)
                self.assertShownEscaped(r)
                if args[0] == "demo":
                    # The line to open the file quotes it so that a shell gives the name back.
                    word = r.stdout.rstrip(b"\n").split(b"\n")[-1].split(b" ", 7)[-1]
                    back = subprocess.run(["bash", "-c", b"printf %s " + word],
                                          capture_output=True)
                    self.assertEqual(back.stdout, os.path.join(args[1], "demo.zrn").encode())


class RoughEdges(Folder):
    def test_read_commands_leave_no_side_files_beside_an_archive_in_wal_mode(self):
        import sqlite3
        archive = self.path("a.sqlite")
        r = run("archive", "add", "--archive", archive, self.zrn)
        self.assertEqual(r.returncode, 0, r.stderr)
        db = sqlite3.connect(archive)
        self.assertEqual(db.execute("PRAGMA journal_mode=WAL").fetchone()[0], "wal")
        db.close()
        before = listing(self.dir)
        on = ["--archive", archive]
        env = dict(os.environ, ZARN_ARCHIVE=archive)
        for args in (["archive", "list", *on], ["archive", "show", "1", *on],
                     ["archive", "history", "head", *on],
                     ["archive", "failures", "--since", "2000-01-01", *on],
                     ["archive", "due", *on], ["archive", "trend", "--site", "head 6", *on],
                     ["archive", "get", "1", "-o", "/dev/null", *on],
                     ["diff", "archive:1", self.zrn],
                     ["protocol", "check", self.zrn, "--history", archive]):
            with self.subTest(command=args[:2]):
                r = run(*args, env=env)
                self.assertIn(r.returncode, (0, 1), r.stderr)
                self.assertEqual(listing(self.dir), before)

    def test_demo_that_fails_takes_away_the_folders_it_made(self):
        # A file size limit stands in for a full disk; a folder that was there stays.
        os.mkdir(self.path("there"))
        for target in (self.path("new/deeper"), self.path("there/new")):
            with self.subTest(target=target):
                before = listing(self.dir)
                r = subprocess.run([ZARNCTL, "demo", target, "--records", "300"],
                                   capture_output=True, timeout=120,
                                   preexec_fn=limit_file_size(4096))
                self.assertNotEqual(r.returncode, 0, r.stderr)
                self.assertEqual(listing(self.dir), before)
                self.assertEqual(os.listdir(self.path("there")), [])


class Simulator:
    """zarn-sim on a pseudo-terminal of its own, logging the commands it receives."""

    def __init__(self, folder, *args):
        self.log = os.path.join(folder, "commands.log")
        self.proc = subprocess.Popen([ZARN_SIM, "--log", self.log, *args],
                                     stdout=subprocess.PIPE, text=True)
        self.device = self.proc.stdout.readline().strip()

    def wait_for_last(self, command):
        deadline = time.time() + 10
        while time.time() < deadline and commands(self.log)[-1:] != [command]:
            time.sleep(0.02)
        return commands(self.log)

    def close(self):
        self.proc.terminate()
        self.proc.wait()
        self.proc.stdout.close()


class Receive(Folder):
    def receive(self, sim, out, **kw):
        return run("receive", "--port", sim.device, "-o", out, **kw)

    def receive_into_full(self, data_home):
        """50 records received into /dev/full, with the user's data folder in `data_home`."""
        sim = Simulator(self.dir, "--generate", "50")
        try:
            return self.receive(sim, "/dev/full", env=dict(os.environ, XDG_DATA_HOME=data_home))
        finally:
            sim.close()

    def test_nothing_received_leaves_the_file_as_it_was(self):
        keep = self.earlier("keep.zrn")
        for faults in [["--bad-identification"], ["--hangup-on-identify"]]:
            with self.subTest(faults=faults):
                sim = Simulator(self.dir, *faults)
                try:
                    r = self.receive(sim, keep)
                finally:
                    sim.close()
                self.assertNotEqual(r.returncode, 0, r.stderr)
                self.assertIn(b"left as it was", r.stderr)
                with open(keep, "rb") as f:
                    self.assertEqual(f.read(), EARLIER)

    def test_unwritable_target_is_found_before_the_first_command(self):
        os.mkdir(self.path("folder.zrn"))
        for out, reason in [(self.path("missing/x.zrn"), b"No such file or directory"),
                            (self.path("folder.zrn"), b"it is a folder")]:
            with self.subTest(out=out):
                sim = Simulator(self.dir)
                try:
                    r = self.receive(sim, out)
                    # The line keeps bytes in order: once the instrument has logged a command
                    # sent now, it has heard what zarnctl sent before. MSS outside transfer
                    # mode is ignored.
                    with open(sim.device, "wb", buffering=0) as line:
                        line.write(b"MSS")
                    self.assertEqual(sim.wait_for_last("MSS"), ["MSS"])
                finally:
                    sim.close()
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(reason, r.stderr)
                self.assertIn(b"nothing was asked of the instrument", r.stderr)

    def test_progress_goes_to_a_standard_error_that_is_no_terminal_only_when_asked(self):
        for extra, shown in (([], False), (["--progress"], True)):
            with self.subTest(extra=extra):
                sim = Simulator(self.dir, "--generate", "20")
                try:
                    r = run("receive", "--port", sim.device, "-o", self.path("r.zrn"), *extra)
                finally:
                    sim.close()
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(b"\n100%\n" in b"\n" + r.stderr, shown, r.stderr)
                self.assertIn(b"records in " + self.path("r.zrn").encode(), r.stderr)

    def test_a_relative_port_name_is_a_file_of_the_current_folder(self):
        sim = Simulator(self.dir, "--generate", "5")
        self.addCleanup(sim.close)
        os.symlink(sim.device, self.path("mylink"))
        for port in ("mylink", "./mylink"):
            with self.subTest(port=port):
                r = run("receive", "--port", port, "-o", "r.zrn", cwd=self.dir)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(run("show", self.path("r.zrn")).returncode, 0)
                os.remove(self.path("r.zrn"))

    def test_the_archive_is_no_output(self):
        archive = self.path("a.sqlite")
        added = run("archive", "add", "--archive", archive, self.zrn)
        self.assertEqual(added.returncode, 0, added.stderr)
        os.symlink("a.sqlite", self.path("link.sqlite"))
        before = listing(self.dir)
        for out in [archive, self.path("link.sqlite")]:
            with self.subTest(out=out):
                r = run("receive", "--port", self.path("no-port"), "-o", out, "--archive-add",
                        "--archive", archive)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(b"--archive and -o name the same file", r.stderr)
                self.assertEqual(listing(self.dir), before)

    def test_outputs_named_by_descriptors_and_bytes(self):
        for out, stdout_file in [(os.path.join(os.fsencode(self.dir), b"r\xff\xfe.zrn"), None),
                                 ("/dev/stdout", self.path("all.zrn"))]:
            with self.subTest(out=out):
                sim = Simulator(self.dir, "--generate", "20")
                try:
                    if stdout_file:
                        with open(stdout_file, "wb") as f:
                            f.write(b"PREVIOUS\n")
                        with open(stdout_file, "ab") as f:
                            r = subprocess.run([ZARNCTL, "receive", "--port", sim.device, "-o",
                                                out], stdout=f, stderr=subprocess.PIPE,
                                               timeout=60)
                    else:
                        r = self.receive(sim, out)
                finally:
                    sim.close()
                self.assertEqual(r.returncode, 0, r.stderr)
                written = stdout_file or out
                with open(written, "rb") as f:
                    got = f.read()
                if stdout_file:
                    self.assertTrue(got.startswith(b"PREVIOUS\n*** INSTAL STRUCTURE"), got[:40])
                else:
                    self.assertTrue(got.startswith(b"*** INSTAL STRUCTURE"), got[:40])
                    self.assertEqual(run("show", out).returncode, 0)
                os.remove(sim.log)

    def test_a_file_size_limit_is_a_named_error_and_leaves_no_temporary_file(self):
        # ulimit -f: SIGXFSZ would end zarnctl with no word and its temporary file left.
        target_dir = self.path("target")
        os.mkdir(target_dir)
        data_home = self.path("data")
        sim = Simulator(self.dir, "--generate", "2000")
        try:
            r = subprocess.run([ZARNCTL, "receive", "--port", sim.device, "-o",
                                os.path.join(target_dir, "site.zrn")], capture_output=True,
                               timeout=120, preexec_fn=limit_file_size(100 * 1024),
                               env=dict(os.environ, XDG_DATA_HOME=data_home))
        finally:
            sim.close()
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"cannot write " + target_dir.encode() + b"/site.zrn: write: File too large",
                      r.stderr)
        # Every recovery file is as large, so none can be kept; the reasons are named.
        self.assertIn(b"the records could not be kept anywhere (" + target_dir.encode() +
                      b": write: File too large", r.stderr)
        self.assertEqual(os.listdir(target_dir), [])
        self.assertEqual(os.listdir(os.path.join(data_home, "zarn")), [])

    def test_a_file_within_the_size_limit_is_received(self):
        # ulimit -f 40: the probe before the reception asks for no more than the limit, so a
        # file of some 18 KB is written, not refused for a probe of 64 KiB.
        out = self.path("site.zrn")
        sim = Simulator(self.dir, "--generate", "200")
        try:
            r = subprocess.run([ZARNCTL, "receive", "--port", sim.device, "-o", out],
                               capture_output=True, timeout=120,
                               preexec_fn=limit_file_size(40 * 1024))
        finally:
            sim.close()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertLess(os.path.getsize(out), 40 * 1024)
        self.assertGreater(os.path.getsize(out), 16 * 1024)

    def test_a_second_recovery_within_a_second_gets_a_name_of_its_own(self):
        data_home = self.path("data")
        kept_dir = os.path.join(data_home, "zarn")
        os.makedirs(kept_dir)
        # Every name of the next minute is taken already, as by earlier recoveries.
        now = time.time()
        taken = {time.strftime("full-recovered-%Y%m%d-%H%M%S.zrn", time.localtime(now + s))
                 for s in range(-1, 60)}
        for name in taken:
            with open(os.path.join(kept_dir, name), "wb") as f:
                f.write(EARLIER)
        r = self.receive_into_full(data_home)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(r.stderr.count(b"No space left on device"), 1, r.stderr)
        new = set(os.listdir(kept_dir)) - taken
        self.assertEqual(len(new), 1, r.stderr)
        kept = new.pop()
        self.assertRegex(kept, r"^full-recovered-\d{8}-\d{6}-2\.zrn$")
        self.assertIn(b"records are kept in " + os.path.join(kept_dir, kept).encode(), r.stderr)
        shown = run("show", os.path.join(kept_dir, kept))
        self.assertIn(b"50 results", shown.stdout)
        for name in taken:
            with open(os.path.join(kept_dir, name), "rb") as f:
                self.assertEqual(f.read(), EARLIER)

    def test_simulator_log_named_by_a_descriptor_is_appended_to(self):
        # zarn-sim writes its log by the same rules: --log /dev/stderr keeps `2>>`.
        log = self.path("sim.err")
        with open(log, "wb") as f:
            f.write(b"PREVIOUS\n")
        with open(log, "ab") as err:
            sim = subprocess.Popen([ZARN_SIM, "--log", "/dev/stderr", "--generate", "3"],
                                   stdout=subprocess.PIPE, stderr=err, text=True)
        device = sim.stdout.readline().strip()
        try:
            r = run("receive", "--port", device, "-o", self.path("r.zrn"))
        finally:
            sim.terminate()
            sim.wait()
            sim.stdout.close()
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(log, "rb") as f:
            got = f.read().split()
        self.assertEqual(got[0], b"PREVIOUS")
        self.assertIn(b"MEX", got)

    def test_records_that_cannot_be_saved_go_to_a_recovery_file(self):
        target_dir = self.path("target")
        os.mkdir(target_dir)
        data_home = self.path("data")
        sim = Simulator(self.dir, "--generate", "200", "--slow-ms", "1")
        try:
            env = dict(os.environ, XDG_DATA_HOME=data_home)
            receiving = subprocess.Popen(
                [ZARNCTL, "receive", "--port", sim.device, "-o",
                 os.path.join(target_dir, "r.zrn")],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
            deadline = time.time() + 30
            while time.time() < deadline and commands(sim.log).count("MRE") < 5:
                time.sleep(0.02)
            os.rmdir(target_dir)  # the folder goes away during the transfer
            _, err = receiving.communicate(timeout=60)
        finally:
            sim.close()
        self.assertEqual(receiving.returncode, 1, err)
        self.assertIn(b"cannot write", err)
        self.assertIn(b"records are kept in " + data_home.encode(), err)
        kept = os.listdir(os.path.join(data_home, "zarn"))
        self.assertEqual(len(kept), 1, kept)
        self.assertRegex(kept[0], r"^r-recovered-\d{8}-\d{6}\.zrn$")
        shown = run("show", os.path.join(data_home, "zarn", kept[0]))
        self.assertEqual(shown.returncode, 0, shown.stderr)

    def test_records_for_a_device_that_fails_are_kept_in_the_data_folder(self):
        # /dev/full takes nothing; the records must not become a file beside it in /dev.
        data_home = self.path("data")
        before = {n for n in os.listdir("/dev") if "recovered" in n}
        r = self.receive_into_full(data_home)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"No space left on device", r.stderr)
        self.assertEqual({n for n in os.listdir("/dev") if "recovered" in n} - before, set())
        kept = os.listdir(os.path.join(data_home, "zarn"))
        self.assertEqual(len(kept), 1, kept)
        self.assertRegex(kept[0], r"^full-recovered-\d{8}-\d{6}\.zrn$")
        shown = run("show", os.path.join(data_home, "zarn", kept[0]))
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertIn(b"50 results", shown.stdout)

    def test_sigterm_and_sighup_leave_transfer_mode_and_keep_what_came(self):
        for sig in [signal.SIGTERM, signal.SIGHUP]:
            with self.subTest(signal=sig.name):
                out = self.path("cut.zrn")
                sim = Simulator(self.dir, "--generate", "300", "--slow-ms", "1")
                try:
                    receiving = subprocess.Popen(
                        [ZARNCTL, "receive", "--port", sim.device, "-o", out],
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    deadline = time.time() + 30
                    while time.time() < deadline and commands(sim.log).count("MRE") < 20:
                        time.sleep(0.02)
                    receiving.send_signal(sig)
                    _, err = receiving.communicate(timeout=30)
                    self.assertEqual(receiving.returncode, 128 + sig, err)
                    self.assertEqual(sim.wait_for_last("MEX")[-1:], ["MEX"])
                finally:
                    sim.close()
                self.assertEqual(run("show", out).returncode, 0)
                self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".")], [])
                os.remove(out)
                os.remove(sim.log)

    def test_a_fifo_trace_nobody_reads_never_holds_the_dialogue_up(self):
        # The FIFO has a reader that never reads: it is full after 64 KiB, long before the
        # 2000 records have gone by. The reception goes on, SIGINT and SIGTERM end it as
        # always, and the instrument's transfer mode is left each time.
        fifo = self.path("trace.fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        for sig in [None, signal.SIGINT, signal.SIGTERM]:
            with self.subTest(signal=sig and sig.name):
                out = self.path("traced.zrn")
                sim = Simulator(self.dir, "--generate", "2000")
                try:
                    receiving = subprocess.Popen(
                        [ZARNCTL, "receive", "--port", sim.device, "-o", out, "--trace", fifo,
                         "--progress"],
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    said = b""
                    if sig:
                        # The progress lines say when a quarter of the records has come.
                        while b"\n25%\n" not in said:
                            ready, _, _ = select.select([receiving.stderr], [], [], 60)
                            self.assertTrue(ready, said)
                            chunk = os.read(receiving.stderr.fileno(), 4096)
                            self.assertTrue(chunk, said)
                            said += chunk
                        receiving.send_signal(sig)
                    rest, err = receiving.communicate(timeout=120)
                    err = said + err
                    self.assertEqual(receiving.returncode, 128 + sig if sig else 0, err)
                    self.assertEqual(sim.wait_for_last("MEX")[-1:], ["MEX"])
                finally:
                    sim.close()
                self.assertIn(b"the trace " + fifo.encode() + b" fell behind its reader; ", err)
                self.assertIn(b" events were left out", err)
                self.assertEqual(run("show", out).returncode, 0)
                os.remove(out)
                os.remove(sim.log)

    def test_ctrl_c_before_any_record_leaves_the_file_as_it_was(self):
        keep = self.earlier("keep.zrn")
        sim = Simulator(self.dir, "--slow-ms", "5")
        try:
            receiving = subprocess.Popen([ZARNCTL, "receive", "--port", sim.device, "-o", keep],
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            deadline = time.time() + 30
            while time.time() < deadline and "MRD" not in commands(sim.log):
                time.sleep(0.005)
            receiving.send_signal(signal.SIGINT)
            _, err = receiving.communicate(timeout=30)
        finally:
            sim.close()
        self.assertEqual(receiving.returncode, 130, err)
        with open(keep, "rb") as f:
            self.assertEqual(f.read(), EARLIER)


@unittest.skipUnless(HAS_REPORT, "zarnctl is built without the printing layer")
class Demo(Folder):
    NAMES = ["demo.zrn", "demo.txt", "demo.pdf", "demo.log"]

    def test_an_obstacle_of_one_target_replaces_none(self):
        out = self.path("site")
        os.mkdir(out)
        for name in self.NAMES[:2] + self.NAMES[3:]:
            with open(os.path.join(out, name), "wb") as f:
                f.write(EARLIER)
        os.mkdir(os.path.join(out, "demo.pdf"))
        before = listing(out)
        r = run("demo", out, "--records", "5")
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"demo.pdf: it is a folder", r.stderr)
        self.assertIn(b"nothing was replaced", r.stderr)
        self.assertEqual(listing(out), before)

    def test_names_that_are_not_utf8_and_debris_of_killed_runs(self):
        out = os.path.join(os.fsencode(self.dir), b"site\xff")
        os.mkdir(out)
        gone = b".demo.zrn.%d.part" % dead_pid()
        running = b".demo.pdf.%d.part" % os.getpid()
        for name in [gone, running]:
            with open(os.path.join(out, name), "wb") as f:
                f.write(EARLIER)
        r = run("demo", out, "--records", "5")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(out)),
                         sorted([running] + [n.encode() for n in self.NAMES]))

    def test_sigterm_writes_nothing_and_leaves_no_debris(self):
        out = self.path("site")
        os.mkdir(out)
        with open(os.path.join(out, "demo.zrn"), "wb") as f:
            f.write(EARLIER)
        before = listing(out)
        demo = subprocess.Popen([ZARNCTL, "demo", out, "--records", "2000", "--baud", "115200"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # Under way: the staged command log has begun.
        deadline = time.time() + 30
        while time.time() < deadline and not glob.glob(os.path.join(out, ".demo.log.*")):
            time.sleep(0.02)
        demo.send_signal(signal.SIGTERM)
        _, err = demo.communicate(timeout=60)
        self.assertEqual(demo.returncode, 143, err)
        self.assertEqual(listing(out), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
