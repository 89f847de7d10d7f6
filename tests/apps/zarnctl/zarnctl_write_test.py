#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zarnctl and the files it writes: an output that is the input, devices, FIFOs, folders and
links as outputs, a disk that fills, a receive that gets nothing or cannot save, and SIGTERM
and SIGHUP during a reception. Each case checks the exit status, the message, that an
earlier file stays byte for byte and that no temporary file is left."""
import glob
import os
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
    """A child whose files cannot grow beyond `size` bytes: a disk that fills mid-write."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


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

    def assertNoTemporaryName(self, text):
        self.assertNotIn(b".tmp", text)
        self.assertNotIn(b".part", text)
        self.assertNotIn(b"QPainter", text)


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
        sim = Simulator(self.dir, "--generate", "50")
        try:
            r = subprocess.run([ZARNCTL, "receive", "--port", sim.device, "-o", "/dev/full"],
                               capture_output=True, timeout=60,
                               env=dict(os.environ, XDG_DATA_HOME=data_home))
        finally:
            sim.close()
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
