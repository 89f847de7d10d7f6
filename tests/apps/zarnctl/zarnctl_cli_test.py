#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zarnctl end to end: show, view and convert on structure files written by the program,
numbers on the command line of zarnctl and zarn-sim, and Ctrl-C during a reception."""

"""zarnctl end to end: show, view, convert and export on structure files written by the program."""
import fcntl
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from sim_log import commands

ZARNCTL = sys.argv.pop(1)
SAMPLES = sys.argv.pop(1)
ZARN_SIM = sys.argv.pop(1)
RICH = os.path.join(SAMPLES, "rich.zrn")
V10 = os.path.join(SAMPLES, "version10.zrn")


def run(*args):
    return subprocess.run([ZARNCTL, *args], capture_output=True)


class Show(unittest.TestCase):
    def test_json_has_the_fixed_names_and_decoded_text(self):
        out = run("show", RICH, "--json")
        self.assertEqual(out.returncode, 0, out.stderr)
        d = json.loads(out.stdout)
        self.assertEqual(list(d), ["version", "family", "trusted", "heading", "comments",
                                   "autotest_comments", "checks", "tree", "table", "protocol"])
        self.assertEqual((d["version"], d["family"], d["trusted"]), (11, 16, True))
        self.assertEqual(list(d["heading"]), ["OP1", "OP2", "OP3", "FOOTER", "FOOTER2", "FOOTER3",
                                              "site1", "site2", "site3", "Logo", "LogoText"])
        self.assertEqual(d["heading"]["LogoText"], 1)
        self.assertEqual(len(d["comments"]), 200)
        self.assertEqual(d["comments"][199], "last š")  # a legacy code-page byte
        self.assertEqual(len(d["autotest_comments"]), 5)
        self.assertEqual(d["checks"], "011")
        root = d["tree"][0]
        self.assertEqual(list(root), ["name", "kind", "id", "measures", "children"])
        self.assertEqual(root["children"][1]["name"], "Line\rtwo")
        self.assertEqual((d["table"]["rows"], d["table"]["cols"]), (4, 10))
        self.assertEqual(d["table"]["cells"][2][4], "AAAPASS\r001003 0.41!")
        pages = d["protocol"]
        self.assertEqual([p["kind"] for p in pages], [1, 2, 3, 4, 5, 6, 1])
        self.assertEqual(list(pages[0]), ["kind", "index", "object", "edits"])
        self.assertEqual(list(pages[1]), ["kind", "index", "object", "block", "edits", "checks"])
        self.assertEqual(pages[1]["checks"], "1" + "0" * 27 + "1")
        self.assertEqual(pages[3]["picture"], "/nonexistent/plan è.jpg")
        table = pages[4]["tables"][0]
        self.assertEqual(list(table), ["object", "block", "sub", "cells", "origins", "gone"])
        self.assertEqual(table["sub"], ["sub one", "sub two"])
        self.assertEqual(table["cells"][4][3], "0.35\r0.36")
        self.assertEqual(pages[6]["index"], 2)

    def test_not_a_structure_file_gives_null_version(self):
        with tempfile.NamedTemporaryFile(suffix=".zrn") as f:
            f.write(b"hello\r\n")
            f.flush()
            d = json.loads(run("show", f.name, "--json").stdout)
            self.assertIsNone(d["version"])
            self.assertEqual(d["tree"], [])

    def test_errors_exit_non_zero(self):
        self.assertEqual(run("show", "/nonexistent.zrn").returncode, 1)
        self.assertEqual(run("show").returncode, 2)
        self.assertEqual(run("show", RICH, "--bogus").returncode, 2)
        self.assertEqual(run("nosuchcommand").returncode, 2)
        self.assertEqual(run("--help").returncode, 0)
        self.assertIn(b"convert", run("--help").stdout)


class View(unittest.TestCase):
    def test_node_paths(self):
        d = json.loads(run("view", RICH, "--json").stdout)
        self.assertEqual(d["caption"], "")
        self.assertEqual(len(d["headings"]), 5)
        self.assertEqual([r[0] for r in d["rows"]], ["1", "2"])
        leaf = json.loads(run("view", RICH, "--node", "1.2", "--json").stdout)
        self.assertEqual(len(leaf["rows"]), 1)
        self.assertEqual(leaf["rows"][0][1], "Line")
        empty = json.loads(run("view", RICH, "--node", "3", "--json").stdout)
        self.assertEqual(empty["rows"], [])
        self.assertTrue(empty["caption"].endswith(" Empty root"), empty["caption"])
        self.assertEqual(run("view", RICH, "--node", "9").returncode, 1)
        self.assertEqual(run("view", RICH, "--node", "1..2").returncode, 2)


class Convert(unittest.TestCase):
    def test_round_trip_and_version_10(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.zrn")
            self.assertEqual(run("convert", RICH, "-o", out).returncode, 0)
            with open(RICH, "rb") as a, open(out, "rb") as b:
                self.assertEqual(a.read(), b.read())
            self.assertEqual(run("convert", V10, "-o", out).returncode, 0)
            with open(out, "rb") as f:
                converted = f.read()
            self.assertTrue(converted.startswith(b"*** INSTAL STRUCTURE v11\r\n16\r\nhead 0 "))
            again = os.path.join(tmp, "again.zrn")
            self.assertEqual(run("convert", out, "-o", again).returncode, 0)
            with open(again, "rb") as f:
                self.assertEqual(f.read(), converted)
            self.assertEqual(run("convert", RICH).returncode, 2)
            self.assertEqual(run("convert", "/etc/hostname", "-o", out).returncode, 1)

    def test_file_not_taken_whole_is_not_written_without_force(self):
        with open(RICH, "rb") as f:
            rich = f.read()
        lines = rich.split(b"\r\n")
        table = lines.index(b"*** TABLE DATA")

        def with_line(index, text):
            changed = list(lines)
            changed[index] = text
            return b"\r\n".join(changed)

        cases = {
            "rows over the limit": (with_line(table + 1, b"65537"), b"65536 rows"),
            "rows beyond 32 bits": (with_line(table + 1, b"4294967296"), b"65536 rows"),
            "columns over the limit": (with_line(table + 2, b"1001"), b"1000 columns"),
            "ends early": (rich[: rich.index(b"*** PROTOCOL DATA") + 30], b"ends before"),
            "checksum": (with_line(lines.index(b"*** STRUCTURE DATA") + 1, b"1"), b"checksum"),
        }
        # convert, export and report refuse alike: exit 3, the reason on stderr, nothing
        # written; --force writes what was read.
        commands = {"convert": (".zrn", b"*** INSTAL STRUCTURE v11\r\n"),
                    "export": (".txt", b""), "report": (".pdf", b"%PDF-")}
        if b"report" not in run("--help").stdout:
            del commands["report"]  # built without the printing layer
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "in.zrn")
            for command, (suffix, start) in commands.items():
                out = os.path.join(tmp, "out" + suffix)
                for name, (data, reason) in cases.items():
                    with self.subTest(command=command, case=name):
                        with open(src, "wb") as f:
                            f.write(data)
                        with open(out, "wb") as f:
                            f.write(b"previous")
                        r = run(command, src, "-o", out)
                        self.assertEqual(r.returncode, 3, r.stderr)
                        self.assertIn(reason, r.stderr)
                        self.assertIn(b"--force", r.stderr)
                        with open(out, "rb") as f:
                            self.assertEqual(f.read(), b"previous")
                        forced = run(command, src, "-o", out, "--force")
                        self.assertEqual(forced.returncode, 0, forced.stderr)
                        self.assertIn(reason, forced.stderr)
                        with open(out, "rb") as f:
                            written = f.read()
                        self.assertTrue(written.startswith(start) and written != b"previous")
                self.assertIn(b"--force", run("help", command).stdout + run(command, "--help").stdout)

    def test_output_through_a_link_keeps_the_link(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.mkdir(os.path.join(tmp, "real"))
            target = os.path.join(tmp, "real", "site.zrn")
            with open(target, "wb") as f:
                f.write(b"old")
            os.chmod(target, 0o640)
            link = os.path.join(tmp, "site.zrn")
            os.symlink("real/site.zrn", link)
            r = run("convert", RICH, "-o", link)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertTrue(os.path.islink(link))
            self.assertEqual(os.readlink(link), "real/site.zrn")
            self.assertEqual(os.stat(target).st_mode & 0o7777, 0o640)
            with open(RICH, "rb") as a, open(target, "rb") as b:
                self.assertEqual(a.read(), b.read())


class NumericOptions(unittest.TestCase):
    """Every number on the command line is read strictly: garbage is a usage error (2)."""

    GARBAGE = ["abc", "", "-1", "+1", " 5", "5x", "0x10", "1e3", "2.5", "99999999999999999999"]

    def test_garbage_is_refused_naming_the_option(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "never.zrn")
            commands = [
                ([ZARNCTL, "receive", "--port", "/dev/null", "-o", out], "--retries"),
                ([ZARNCTL, "receive", "--port", "/dev/null", "-o", out], "--baud"),
                ([ZARNCTL, "identify", "--port", "/dev/null"], "--retries"),
                ([ZARNCTL, "identify", "--port", "/dev/null"], "--baud"),
            ] + [([ZARN_SIM], option) for option in
                 ["--generate", "--baud", "--slow-ms", "--answer-latency", "--stop-after",
                  "--corrupt-record", "--count", "--hangup-after"]]
            for command, option in commands:
                for value in self.GARBAGE:
                    with self.subTest(program=os.path.basename(command[0]), option=option,
                                      value=value):
                        r = subprocess.run(command + [option, value], capture_output=True,
                                           timeout=20)
                        self.assertEqual(r.returncode, 2, r.stderr)
                        self.assertIn(option.encode() + b" needs a whole number", r.stderr)
                        self.assertFalse(os.path.exists(out))

    def test_node_positions_are_numbers_from_one(self):
        for path in ["0", "1.0", "-1", "+1", "a", "1.x", " 1"]:
            with self.subTest(path=path):
                self.assertEqual(run("view", RICH, "--node", path).returncode, 2)


class Interrupt(unittest.TestCase):
    def test_ctrl_c_keeps_every_row_in_the_tree_and_leaves_transfer_mode(self):
        with tempfile.TemporaryDirectory() as tmp:
            log = os.path.join(tmp, "commands.log")
            out = os.path.join(tmp, "cut.zrn")
            sim = subprocess.Popen([ZARN_SIM, "--generate", "300", "--slow-ms", "1",
                                    "--log", log], stdout=subprocess.PIPE, text=True)
            try:
                device = sim.stdout.readline().strip()
                receiving = subprocess.Popen([ZARNCTL, "receive", "--port", device, "-o", out],
                                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                deadline = time.time() + 30
                while time.time() < deadline and commands(log).count("MRE") < 20:
                    time.sleep(0.02)
                receiving.send_signal(signal.SIGINT)
                _, err = receiving.communicate(timeout=30)
                self.assertEqual(receiving.returncode, 130, err)
                deadline = time.time() + 5
                while time.time() < deadline and commands(log)[-1:] != ["MEX"]:
                    time.sleep(0.02)
                self.assertEqual(commands(log)[-1:], ["MEX"])
            finally:
                sim.terminate()
                sim.wait()
                sim.stdout.close()

            d = json.loads(run("show", out, "--json").stdout)
            rows = [cells[1].split("\r") for cells in d["table"]["cells"][1:]]
            self.assertGreaterEqual(len(rows), 10)
            self.assertLess(len(rows), 300, "the reception was not cut short")
            roots = {root["id"] for root in d["tree"]}
            leaves = {(root["id"], leaf["id"]) for root in d["tree"] for leaf in root["children"]}
            self.assertEqual(roots, {int(ids[1]) for ids in rows})
            self.assertEqual(leaves, {(int(ids[1]), int(ids[2])) for ids in rows})


class Export(unittest.TestCase):
    def test_defaults_are_tab_and_crlf_and_options_change_them(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "rich.txt")
            done = run("export", RICH, "-o", out)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(out, "rb") as f:
                default = f.read()
            # Names kept in the code page (English: 1252) come out as UTF-8, as shown on screen.
            default.decode("utf-8")
            self.assertTrue(default.startswith("\ufeffhead 0 Þ\t\thead 6 Þ\r\n".encode()))
            lines = default.split(b"\r\n")
            self.assertEqual(lines[lines.index(b"Block A") + 1], "\tSocket èrna".encode())
            numbered = [l for l in lines if l[:2] in (b"1\t", b"2\t", b"3\t")]
            self.assertEqual([l.split(b"\t")[:2] for l in numbered],
                             [[b"1", b"Socket"], [b"2", b"Line"]])
            other = os.path.join(tmp, "other.txt")
            self.assertEqual(run("export", RICH, "-o", other, "--col", "semicolon",
                                 "--row", "lf").returncode, 0)
            with open(other, "rb") as f:
                self.assertEqual(f.read(), default.replace(b"\t", b";").replace(b"\r\n", b"\n"))

    def test_garbage_options_are_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "x.txt")
            for args in (["--col", "comma"], ["--col", ""], ["--row", "CRLF"], ["--row"],
                         ["--col", "tab;"], ["--frobnicate"]):
                with self.subTest(args=args):
                    done = run("export", RICH, "-o", out, *args)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertIn(b"zarnctl export:", done.stderr)
                    self.assertFalse(os.path.exists(out))
            done = run("export", RICH, "-o", out, "--col", "comma")
            self.assertIn(b'--col takes one of tab, semicolon, not "comma"', done.stderr)
            self.assertEqual(run("export", RICH).returncode, 2)
            self.assertEqual(run("export", "/etc/hostname", "-o", out).returncode, 1)
            self.assertEqual(run("export", RICH, "-o", os.path.join(tmp, "no", "x.txt")).returncode, 1)


class ControlBytesInArguments(unittest.TestCase):
    """A file name or value quoted by a refusal or a failure shows its control characters and
    bytes that are no UTF-8 as \\xNN: it cannot clear the screen or retitle the terminal."""

    def test_errors_escape_what_they_quote(self):
        with tempfile.TemporaryDirectory() as tmp:
            clear = b"\x1b[2J"
            hostile = os.path.join(os.fsencode(tmp), clear + b"x\xff.zrn")
            out = os.path.join(tmp, "o.zrn")
            cases = [
                (["protocol", "fill", hostile, "-o", out], 1),
                (["protocol", "check", hostile], 2),
                (["convert", hostile, "-o", out], 1),
                (["receive", "--port", "/dev/null", "--into", hostile, "-o", out], 1),
                (["protocol", "report", RICH, "-o", out + ".pdf", "--paper", clear + b"A4"], 2),
                (["diff", hostile, RICH], 2),
                # A device's name in the port's failure, and an archive's in the trend's.
                (["identify", "--port", hostile], 1),
                (["receive", "--port", hostile, "-o", out], 1),
                (["archive", "trend", "--site", "x", "--archive", hostile], 2),
                (["export", RICH, "-o", out, "--col", clear], 2),
            ]
            for args, status in cases:
                with self.subTest(args=args):
                    done = run(*args)
                    self.assertEqual(done.returncode, status, done.stderr)
                    self.assertNotIn(b"\x1b", done.stderr)
                    self.assertIn(b"\\x1B[2J", done.stderr)
                    self.assertEqual(sorted(os.listdir(tmp)), [])


class LongAndEmptyArguments(unittest.TestCase):
    """A value no command takes is refused without being quoted whole: a 100,000-byte argument
    (longer than any file name) before anything is opened, and a long value of an option by
    its first characters and its length. An empty --archive is refused, never the default
    archive."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zarnctl-long-")
        self.env = dict(os.environ, HOME=self.tmp, XDG_DATA_HOME=os.path.join(self.tmp, "data"),
                        ZARN_ARCHIVE=os.path.join(self.tmp, "default.sqlite"))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def ctl(self, *args):
        return subprocess.run([ZARNCTL, *args], capture_output=True, cwd=self.tmp,
                              env=self.env, timeout=60)

    def test_long_values_are_refused_quoting_their_start(self):
        huge, long = "x" * 100000, "y" * 500
        out = os.path.join(self.tmp, "o.zrn")
        cases = [
            (["convert", huge, "-o", out], "100000 bytes"),
            (["--program-dir", huge, "show", RICH], "100000 bytes"),
            (["show", RICH, "--json", "--" + huge], "100002 bytes"),
            (["protocol", "set", RICH, "-o", out, "--page", "1", "--field", "edit:1",
              "--value", huge], "100000 bytes"),
            (["archive", "due", "--before", huge], "100000 bytes"),
            (["receive", "--port", "/dev/null", "--trace", huge, "-o", out], "100000 bytes"),
            (["export", RICH, "-o", out, "--col", long], "500 bytes"),
            (["report", RICH, "-o", out + ".pdf", "--paper", long], "500 bytes"),
            (["report", RICH, "-o", out + ".pdf", "--pages", long], "500 bytes"),
            (["report", RICH, "--printer", "nope", "--copies", long], "500 bytes"),
            (["identify", "--port", "/dev/null", "--baud", long], "500 bytes"),
            (["diff", RICH, RICH, "--tolerance", long], "500 bytes"),
            (["show", RICH, "--" + long], "502 bytes"),
            (["identify", "--port", "/dev/null", long], "500 bytes"),
            (["demo", os.path.join(self.tmp, "d"), "--baud", long], "500 bytes"),
        ]
        for args, said in cases:
            with self.subTest(args=[a[:20] for a in args]):
                r = self.ctl(*args)
                self.assertEqual(r.returncode, 2, r.stderr[:300])
                self.assertIn(said.encode(), r.stderr)
                self.assertLess(len(r.stderr), 600, r.stderr[:300])
                self.assertEqual(os.listdir(self.tmp), [])

    def test_an_empty_archive_is_refused_not_the_default(self):
        out = os.path.join(self.tmp, "o.zrn")
        for empty in (["--archive", ""], ["--archive="]):
            for args in (["archive", "add", RICH], ["archive", "list"], ["archive", "due"],
                         ["archive", "get", "1", "-o", out],
                         ["archive", "trend", "--site", "x"],
                         ["receive", "--port", "/dev/null", "-o", out, "--archive-add"],
                         ["protocol", "report", RICH, "--with-results", "--history",
                          "-o", out + ".pdf"]):
                with self.subTest(args=args + empty):
                    r = self.ctl(*args, *empty)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn(b"--archive needs an archive", r.stderr)
                    self.assertEqual(os.listdir(self.tmp), [])


class RepeatedOptions(unittest.TestCase):
    """An option given twice, also under its other name, is refused: neither the first nor the
    last one silently wins."""

    def test_refused_with_exit_2_and_nothing_written(self):
        with tempfile.TemporaryDirectory() as tmp:
            a = os.path.join(tmp, "a.out")
            b = os.path.join(tmp, "b.out")
            cases = [
                (["export", RICH, "-o", a, "-o", b], b"option -o is given more than once"),
                (["export", RICH, "-o", a, "--output", b],
                 b"options -o and --output are the same option"),
                (["export", RICH, "--output=" + a, "-o", b],
                 b"options --output and -o are the same option"),
                (["export", RICH, "-o", a, "--col", "tab", "--col", "semicolon"],
                 b"option --col is given more than once"),
                (["export", RICH, "-o", a, "--row", "lf", "--row=lf"],
                 b"option --row is given more than once"),
                (["convert", RICH, "-o", a, "--output", b], b"are the same option"),
                (["convert", RICH, "-o", a, "--force", "--force"],
                 b"option --force is given more than once"),
                (["report", RICH, "-o", a + ".pdf", "--output", b + ".pdf"],
                 b"are the same option"),
                (["view", RICH, "--node", "1", "--node", "2"],
                 b"option --node is given more than once"),
                (["show", RICH, "--json", "--json"], b"option --json is given more than once"),
                (["receive", "--port", "/dev/null", "--port", "/dev/zero", "-o", a],
                 b"option --port is given more than once"),
                (["--program-dir", tmp, "--program-dir", tmp, "show", RICH],
                 b"option --program-dir is given more than once"),
            ]
            for args, message in cases:
                with self.subTest(args=args):
                    done = run(*args)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertIn(message, done.stderr)
                    self.assertEqual(sorted(os.listdir(tmp)), [])

    def test_zarn_sim_follows_the_same_rules(self):
        # "--opt=value" is read as "--opt value" (70000 is out of range either way), and an
        # option given twice is refused; --help then ends a run that was read whole.
        cases = [
            (["--generate=5", "--help"], 0, b"Usage: zarn-sim"),
            (["--generate=70000"], 2, b"--generate needs a whole number"),
            (["--answer-latency=16", "--baud=9600", "--help"], 0, b"Usage: zarn-sim"),
            (["--generate", "5", "--generate", "6"], 2,
             b"option --generate is given more than once"),
            (["--generate=5", "--generate", "5"], 2, b"option --generate is given more than once"),
            (["--once", "--once"], 2, b"option --once is given more than once"),
            (["-h", "--help"], 2, b"options -h and --help are the same option"),
            (["--once=1"], 2, b"unknown option --once=1"),
            (["stray"], 2, b"unexpected argument stray"),
            # An empty name is refused before the device is made, never taken for no log.
            (["--log="], 2, b"--log needs a file name"),
            (["--link", ""], 2, b"--link needs a file name"),
            (["--fixture="], 2, b"--fixture needs a file name"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                done = subprocess.run([ZARN_SIM, *args], capture_output=True, timeout=20)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(message, done.stdout + done.stderr)


class SimulatorLink(unittest.TestCase):
    def test_a_taken_link_name_is_refused_and_kept(self):
        # The name is looked at before the device is announced: a file there was once
        # replaced by the link and then removed at exit.
        with tempfile.TemporaryDirectory() as tmp:
            port = os.path.join(tmp, "port")
            for put, reason in [(lambda: open(port, "wb").write(b"data"), b"a file is there"),
                                (lambda: os.symlink("gone", port),
                                 b"a dangling link to gone is there")]:
                with self.subTest(reason=reason):
                    put()
                    before = os.readlink(port) if os.path.islink(port) else open(port, "rb").read()
                    done = subprocess.run([ZARN_SIM, "--link", port], capture_output=True,
                                          timeout=20)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertEqual(done.stdout, b"")
                    self.assertIn(b"cannot create the link " + port.encode() + b": " + reason,
                                  done.stderr)
                    after = os.readlink(port) if os.path.islink(port) else open(port, "rb").read()
                    self.assertEqual(after, before)
                    os.remove(port)

    def test_the_link_is_there_when_the_device_is_announced_and_gone_after(self):
        with tempfile.TemporaryDirectory() as tmp:
            port = os.path.join(tmp, "port")
            sim = subprocess.Popen([ZARN_SIM, "--link", port], stdout=subprocess.PIPE)
            device = sim.stdout.readline().strip().decode()
            self.assertEqual(os.readlink(port), device)
            sim.terminate()
            self.assertEqual(sim.wait(timeout=20), 0)
            sim.stdout.close()
            self.assertEqual(os.listdir(tmp), [])


class Help(unittest.TestCase):
    def test_every_summary_is_a_whole_sentence_of_the_commands_help(self):
        text = run("--help").stdout.decode()
        commands = text.split("Commands:\n", 1)[1].split("\n\n", 1)[0].split("\n")
        entries = {}
        name = None
        for line in commands:
            if line.startswith("      "):
                entries[name].append(line.strip())
            else:
                name = line.split()[0]
                entries[name] = []
        self.assertIn("export", entries)
        for name, lines in entries.items():
            with self.subTest(command=name):
                summary = " ".join(lines)
                self.assertTrue(summary.endswith("."), summary)
                self.assertTrue(all(len(l) + 6 <= 79 for l in lines), lines)
                own = run("help", name)
                self.assertEqual(own.returncode, 0, own.stderr)
                body = own.stdout.decode().split("\n\n", 1)[1]
                self.assertTrue(" ".join(body.split()).startswith(summary), (summary, body))

    def test_help_help_and_unknown_commands(self):
        done = run("help", "help")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"Usage: zarnctl help [COMMAND]", done.stdout)
        self.assertEqual(run("help", "nosuchcommand").returncode, 2)
        self.assertEqual(run("help", "show", "view").returncode, 2)
        self.assertEqual(run("help").returncode, 0)

    def test_commands_document_their_exit_statuses(self):
        for name in ["export", "show", "view", "report", "find-port", "receive", "identify",
                     "demo", "convert", "diff"]:
            with self.subTest(command=name):
                done = run("help", name)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(b"Exit status:", done.stdout)


class ReceiveCount(unittest.TestCase):
    def test_more_records_than_counted_are_said_as_they_are(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "got.zrn")
            sim = subprocess.Popen([ZARN_SIM, "--generate", "30", "--count", "0", "--once"],
                                   stdout=subprocess.PIPE, text=True)
            try:
                device = sim.stdout.readline().strip()
                done = subprocess.run([ZARNCTL, "receive", "--port", device, "-o", out],
                                      capture_output=True, timeout=60)
            finally:
                sim.terminate()
                sim.wait()
                sim.stdout.close()
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn(b"30 records (the instrument counted 0) in " + out.encode(),
                          done.stderr)
            self.assertNotIn(b"of 0 records", done.stderr)


class FindPort(unittest.TestCase):
    def test_a_device_that_is_there_but_refuses_is_named_with_its_reason(self):
        with tempfile.TemporaryDirectory() as tmp:
            here = os.path.dirname(ZARNCTL)
            for name in glob.glob(os.path.join(here, "*.LNG")) + [os.path.join(here,
                                                                                "LNG_MAIN.INI")]:
                shutil.copy(name, tmp)
            master, slave = os.openpty()
            try:
                device = os.ttyname(slave)
                fcntl.flock(slave, fcntl.LOCK_EX)  # another program holds the port
                with open(os.path.join(tmp, "ZARN.INI"), "wb") as f:
                    f.write(b"[PORTS]\r\nCOM1=" + device.encode() + b"\r\n")
                done = subprocess.run([ZARNCTL, "--program-dir", tmp, "find-port"],
                                      capture_output=True, timeout=600)
            finally:
                os.close(slave)
                os.close(master)
            self.assertEqual(done.returncode, 1, done.stderr)
            err = done.stderr.decode()
            # After the not-found message, as Auto Find in the desktop shows them.
            self.assertRegex(err, r"Communication error\n.*A port was found but could not be "
                                  r"opened:\n")
            self.assertIn(device + " (16), Device or resource busy", err)
            self.assertEqual(err.count(device + " (16)"), 1, err)


if __name__ == "__main__":
    unittest.main()
