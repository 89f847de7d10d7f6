#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zarnctl protocol end to end: show, fill, set and check on structure files, every option
tried with garbage, and the outputs' rules (OUT never FILE, a failure leaves OUT as it was)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ZARNCTL = sys.argv.pop(1)
DATA = sys.argv.pop(1)  # the program's data folder (language files)


def structure_file(nodes, rows, site="Site X"):
    """A version 11 structure file: nodes are (name, kind, id) in pre-order, rows the result
    rows' cells 0..9. Field 4 of the identification is empty, so the checksum is fixed."""
    lines = ["*** INSTAL STRUCTURE v11", "16"]
    lines += ["", "", "", "", "", "", site, "", "", ""]
    lines += ["0"] + [""] * 20 + [""] + [""] * 5 + ["", "101"] + [""] * 5
    lines += ["*** COMMENTS2"] + [""] * 200 + ["*** STRUCTURE DATA", "28374623"]
    lines += ["%s\t%d\t%d\t" % n for n in nodes] + [""] * 25
    table = [[""] * 10] + rows
    lines += ["*** TABLE DATA", str(len(table)), "10"]
    for row in table:
        lines += [c.replace("\r", "\x02") for c in row]
    lines += [""] * 25 + ["*** KONEC"]
    return ("\r\n".join(lines) + "\r\n").encode()


def result(block, element, function, r="", m="", p="", d="", t=""):
    return ["", "1\r%d\r%d" % (block, element), "001\r%03d\r%03d\r6,13" % (block, element),
            "%d\rname" % function, r, m, p, d, t, ""]


SITE = structure_file(
    [("Block A", 1, 1), ("L1", 13, 1), ("L2", 13, 2), ("L3", 13, 3)],
    [result(1, 1, 3, "004002250"), result(1, 1, 3, "004003>999"), result(1, 1, 5, "0060013.1\r008008190"),
     result(1, 2, 3, "004003>999"), result(1, 2, 1, "0010010.2"),
     result(1, 2, 8, "01201035", "0100054.1", "01300730", "TypeA")])


class Protocol(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zarnctl-protocol-")
        self.prog = os.path.join(self.dir, "prog")
        shutil.copytree(DATA, self.prog)
        self.site = self.path("site.zrn", SITE)
        os.utime(self.site, (1767225600, 1767225600 + 12 * 3600))  # 2026-01-01 noon UTC

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name, data=None):
        p = os.path.join(self.dir, name)
        if data is not None:
            with open(p, "wb") as f:
                f.write(data)
        return p

    def run_ctl(self, *args):
        return subprocess.run([ZARNCTL, "--program-dir", self.prog, "protocol", *args],
                              capture_output=True, timeout=60)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def pages(self, path):
        out = self.run_ctl("show", path, "--json")
        self.assertEqual(out.returncode, 0, out.stderr)
        return json.loads(out.stdout)["pages"]

    def fill(self, src, out, *extra):
        r = self.run_ctl("fill", src, "-o", out, *extra)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r

    def test_fill_makes_the_pages_and_the_schedule(self):
        out = self.path("filled.zrn")
        r = self.fill(self.site, out)
        self.assertIn(b"3 pages made", r.stdout)
        pages = self.pages(out)
        self.assertEqual([(p["page"], p["kind"], p["index"]) for p in pages],
                         [(1, 1, 1), (2, 2, 1), (3, 5, 1)])
        self.assertEqual(pages[0]["edits"][1], "Site X")
        self.assertRegex(pages[0]["edits"][11], r"^2026-01-0[12]$")  # the file's date
        schedule = pages[2]["tables"][0]["cells"]
        self.assertEqual(schedule[1][5], "MΩ")
        self.assertEqual([row[:2] for row in schedule[2:]], [["1", "L1"], ["2", "L2"], ["3", "L3"]])
        self.assertEqual(schedule[2][5], "0.25")
        self.assertEqual(schedule[2][7], "3.1")
        self.assertEqual(schedule[3][5], "> 999")
        rcd = pages[2]["tables"][1]["cells"]
        self.assertEqual(rcd[2], ["2", "A", "30", "35", "4.1"])
        # The summary names the filled file to check, and no such file where the output keeps
        # none.
        self.assertRegex(r.stdout, rb"Checks: \d+ findings \(zarnctl protocol check .*filled\.zrn\)")
        dropped = self.fill(self.site, os.devnull)
        self.assertRegex(dropped.stdout, rb"Checks: \d+ findings\n")
        # Filling the output again changes no byte.
        again = self.path("again.zrn")
        self.fill(out, again)
        self.assertEqual(self.read(again), self.read(out))

    def test_fill_replaces_measured_values_and_lists_them(self):
        filled = self.path("filled.zrn")
        self.fill(self.site, filled)
        typed = self.path("typed.zrn")
        r = self.run_ctl("set", filled, "-o", typed, "--page", "3", "--field", "cell:1,2,7",
                         "--value", "9.9", "--field", "cell:1,2,2", "--value", "B")
        self.assertEqual(r.returncode, 0, r.stderr)
        again = self.path("again.zrn")
        r = self.fill(typed, again)
        self.assertIn(b"1 values replaced", r.stdout)
        # The results own the measured Zloop; the fuse type is the user's.
        self.assertIn("Block A / L1, Zloop: 9.9 \u2192 3.1".encode(), r.stderr)
        cells = self.pages(again)[2]["tables"][0]["cells"]
        self.assertEqual((cells[2][7], cells[2][2]), ("3.1", "B"))
        # Nothing to tell: nothing on standard error.
        r = self.fill(again, self.path("third.zrn"))
        self.assertEqual(r.stderr, b"")

    def test_set_writes_each_kind_of_field(self):
        filled = self.path("filled.zrn")
        self.fill(self.site, filled)
        out = self.path("set.zrn")
        r = self.run_ctl("set", filled, "-o", out, "--page", "1", "--field", "edit:13",
                         "--value", "2031-01-01", "--page=2", "--field=check:29", "--value=1",
                         "--field", "check:1", "--value", "0", "--page", "3",
                         "--field", "cell:2,5,4", "--value", "line one\rline two",
                         "--field", "cell:2,6,4", "--value", "a\r\nb\nc\x02d",
                         "--page", "1", "--field", "edit:14", "--value", "x\ty\nz")
        self.assertEqual(r.returncode, 0, r.stderr)
        pages = self.pages(out)
        self.assertEqual(pages[0]["edits"][12], "2031-01-01")
        # Mended as the protocol window mends what is typed (tests/ui/test_ui_faces.cpp).
        self.assertEqual(pages[2]["tables"][1]["cells"][6][4], "a\rb\rcd")
        self.assertEqual(pages[0]["edits"][13], "x y z")
        self.assertEqual(len(pages[1]["checks"]), 29)
        self.assertEqual(pages[1]["checks"][28], "1")
        self.assertEqual(pages[1]["checks"][0], "0")
        self.assertEqual(pages[2]["tables"][1]["cells"][5][4], "line one\rline two")
        # The file read back and written again is the same (convert is the reader's write).
        conv = subprocess.run([ZARNCTL, "--program-dir", self.prog, "convert", out, "-o",
                               self.path("conv.zrn")], capture_output=True)
        self.assertEqual(conv.returncode, 0, conv.stderr)
        self.assertEqual(self.read(self.path("conv.zrn")), self.read(out))

    def test_set_refuses_garbage_and_writes_nothing(self):
        filled = self.path("filled.zrn")
        self.fill(self.site, filled)
        out = self.path("out.zrn", b"earlier")
        cases = [
            ([], b"nothing to set"),
            (["--field", "edit:1", "--value", "x"], b"needs a --page"),
            (["--page", "1", "--field", "edit:1"], b"has no --value"),
            (["--page", "1", "--value", "x"], b"needs a --field"),
            (["--page", "0", "--field", "edit:1", "--value", "x"], b"--page"),
            (["--page", "x", "--field", "edit:1", "--value", "x"], b"--page"),
            (["--page", "9", "--field", "edit:1", "--value", "x"], b"has 3 pages"),
            (["--page", "1", "--field", "edit:15", "--value", "x"], b"has no edit 15"),
            (["--page", "1", "--field", "check:1", "--value", "1"], b"has no check box 1"),
            (["--page", "2", "--field", "check:30", "--value", "1"], b"has no check box 30"),
            (["--page", "2", "--field", "check:1", "--value", "yes"], b"takes 1 or 0"),
            (["--page", "1", "--field", "edit:x", "--value", "1"], b"not a number"),
            (["--page", "1", "--field", "edit:-1", "--value", "1"], b"not a number"),
            (["--page", "1", "--field", "bogus:1", "--value", "1"], b"edit:K, check:K"),
            (["--page", "1", "--field", "cell:1,2,3", "--value", "1"], b"has no tables"),
            (["--page", "3", "--field", "cell:3,2,3", "--value", "1"], b"tables 1 and 2"),
            (["--page", "3", "--field", "cell:1,1,3", "--value", "1"], b"header and unit"),
            (["--page", "3", "--field", "cell:1,2,11", "--value", "1"], b"has no column 11"),
            (["--page", "3", "--field", "cell:1,2", "--value", "1"], b"cell:T,R,C"),
            (["--page", "3", "--field", "cell:1,2,3,4", "--value", "1"], b"cell:T,R,C"),
            (["--page", "3", "--field", "cell:1,99999,3", "--value", "1"], b"65535"),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                r = self.run_ctl("set", filled, "-o", out, *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(words, r.stderr)
                self.assertEqual(self.read(out), b"earlier")
        # The first setting is fine, the second is not: nothing is written.
        r = self.run_ctl("set", filled, "-o", out, "--page", "1", "--field", "edit:1",
                         "--value", "ok", "--field", "edit:99", "--value", "no")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(self.read(out), b"earlier")

    def test_outputs_and_options_garbage(self):
        cases = [
            (["fill", self.site], 2),                        # no -o
            (["fill", self.site, "-o", self.site], 2),       # OUT is FILE
            (["fill", self.site, "-o", self.dir], 1),        # a folder
            (["fill", "/nonexistent.zrn", "-o", self.path("x.zrn")], 1),
            (["fill", self.site, "-o", self.path("x.zrn"), "--replace-typed"], 2),
            (["fill", self.site, "-o", self.path("x.zrn"), "--bogus"], 2),
            (["fill", self.site, self.site, "-o", self.path("x.zrn")], 2),
            (["set", self.site, "-o", self.site, "--page", "1", "--field", "edit:1",
              "--value", "x"], 2),
            (["show"], 2),
            (["show", self.site, "--json=1"], 2),
            (["show", "/nonexistent.zrn"], 2),
            (["check", self.site, "--bogus"], 2),
            (["check", "/nonexistent.zrn"], 2),
            (["check"], 2),
            (["bogus", self.site], 2),
            ([], 2),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                r = self.run_ctl(*args)
                self.assertEqual(r.returncode, status, r.stderr)
        self.assertFalse(os.path.exists(self.path("x.zrn")))
        self.assertEqual(self.read(self.site), SITE)
        plain = self.path("plain.txt", b"hello\r\n")
        self.assertEqual(self.run_ctl("fill", plain, "-o", self.path("y.zrn")).returncode, 1)
        self.assertEqual(self.run_ctl("check", plain).returncode, 2)

    def test_show_and_check_of_files_without_a_protocol(self):
        """No protocol pages: said, exit 1. A file that cannot be read, or holds another
        family's results: exit 2 with the reason (1 would say "findings")."""
        other = self.path("other.zrn", SITE.replace(b"v11\r\n16\r\n", b"v11\r\n17\r\n", 1))
        self.path("denied.zrn", SITE)
        os.chmod(self.path("denied.zrn"), 0)
        cases = [
            (self.site, 1, b"has no protocol pages"),
            (other, 2, b"data family 17"),
            (self.path("plain.txt", b"hello\r\n"), 2, b"not a structure file"),
            ("/nonexistent.zrn", 2, b"/nonexistent.zrn"),
            (self.dir, 2, self.dir.encode()),
        ]
        if os.geteuid() != 0:
            cases.append((self.path("denied.zrn"), 2, b"denied.zrn"))
        for command in ("show", "check"):
            for path, status, words in cases:
                with self.subTest(command=command, path=path):
                    r = self.run_ctl(command, path)
                    self.assertEqual(r.returncode, status, r.stderr)
                    self.assertIn(words, r.stderr)
                    self.assertIn(b"zarnctl protocol " + command.encode(), r.stderr)
                    self.assertEqual(r.stdout, b"")

    def test_show_separates_a_cells_lines_from_its_columns(self):
        filled = self.path("filled.zrn")
        self.fill(self.site, filled)
        r = self.run_ctl("show", filled)
        self.assertEqual(r.returncode, 0, r.stderr)
        heading = [l for l in r.stdout.decode().splitlines() if l.strip().startswith("0: No.")]
        self.assertEqual(heading[0].split(" | ")[:3], ["    0: No.", "Circuit", "Fuse / type"])

    def test_show_tells_typed_measured_values_from_filled_ones(self):
        filled = self.path("filled.zrn")
        self.fill(self.site, filled)
        typed = self.path("typed.zrn")
        r = self.run_ctl("set", filled, "-o", typed, "--page", "3", "--field", "cell:1,3,6",
                         "--value", "0.4", "--field", "cell:1,2,2", "--value", "B")
        self.assertEqual(r.returncode, 0, r.stderr)
        # The printout's sign after a typed value, its legend once; a typed fuse type is no
        # measured value.
        lines = self.run_ctl("show", typed).stdout.decode().splitlines()
        self.assertEqual([l.split(" | ")[6] for l in lines if l.startswith("    3:")][0], "0.4 *")
        self.assertEqual([l.split(" | ")[:3] for l in lines if l.startswith("    2:")][0],
                         ["    2: 1", "L1", "B"])
        self.assertEqual(sum("*" in l for l in lines), 2)
        self.assertIn("  * entered by hand, not from this inspection's results", lines)
        for name, path in (("filled", filled), ("typed", typed)):
            table = self.pages(path)[2]["tables"][0]
            # The record of the fill is no text of the page.
            self.assertEqual(table["sub"][1], "", name)
            origins = table["origins"]
            self.assertEqual(origins[2][5], "filled", name)
            self.assertEqual(origins[2][7], "filled", name)
            self.assertEqual((origins[2][2], origins[2][0], origins[0][5]), (None, None, None))
            self.assertEqual(origins[3][6], "typed" if name == "typed" else "filled", name)
            self.assertEqual(table["gone"], [], name)

    def test_show_check_and_fill_escape_control_bytes(self):
        # An instrument's value or a place's name with ESC sequences is text to be shown, never
        # a command to the terminal: show, check and fill's list of replaced values escape it.
        hostile = structure_file([("B\x1b]0;t\x07", 1, 1), ("C\x1b[2J", 13, 1)],
                                 [result(1, 1, 3, "0040035\x1b[31m")], site="S\x1b[2J")
        src = self.path("hostile.zrn", hostile)
        filled = self.path("filled.zrn")
        self.fill(src, filled)
        typed = self.path("typed.zrn")
        r = self.run_ctl("set", filled, "-o", typed, "--page", "3", "--field", "cell:1,2,5",
                         "--value", "7")
        self.assertEqual(r.returncode, 0, r.stderr)
        for args in (["show", filled], ["check", filled], ["fill", typed, "-o",
                                                           self.path("again.zrn")]):
            with self.subTest(args=args[0]):
                r = self.run_ctl(*args)
                self.assertLess(r.returncode, 2, r.stderr)
                self.assertNotIn(b"\x1b", r.stdout + r.stderr)
                self.assertNotIn(b"\x07", r.stdout + r.stderr)
                self.assertIn(b"\\x1B", r.stdout + r.stderr)
        # The archive's lists and the trend's warnings alike.
        archive = self.path("a.sqlite")
        r = subprocess.run([ZARNCTL, "--program-dir", self.prog, "archive", "add", "--archive",
                            archive, filled], capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        for args in (["list"], ["show", "1"], ["history", "S"], ["failures"]):
            with self.subTest(args=args[0]):
                r = subprocess.run([ZARNCTL, "--program-dir", self.prog, "archive", *args,
                                    "--archive", archive], capture_output=True, timeout=60)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertNotIn(b"\x1b", r.stdout + r.stderr)
        # And a setting of ZARN.INI that cannot be read, named by the checks and the trend.
        with open(os.path.join(self.prog, "ZARN.INI"), "ab") as f:
            f.write(b"\r\n[PROTOCOLCHECK]\r\nU0=\x1b[2J\r\nRisoStepFactor=\x1b]0;t\x07\r\n")
        for args in (["protocol", "check", filled, "--history", archive],
                     ["protocol", "fill", typed, "-o", self.path("again.zrn")],
                     ["archive", "trend", "--site", "S", "--archive", archive]):
            with self.subTest(args=args[:2]):
                r = subprocess.run([ZARNCTL, "--program-dir", self.prog, *args],
                                   capture_output=True, timeout=60)
                self.assertLess(r.returncode, 2, r.stderr)
                self.assertIn(b"cannot be read", r.stderr)
                self.assertNotIn(b"\x1b", r.stdout + r.stderr)
                self.assertNotIn(b"\x07", r.stdout + r.stderr)

    def test_check_exit_status_and_json(self):
        filled = self.path("filled.zrn")
        self.fill(self.site, filled)
        r = self.run_ctl("check", filled, "--json")
        self.assertEqual(r.returncode, 1, r.stderr)
        findings = json.loads(r.stdout)["findings"]
        kinds = {(f["row"], f["column"], f["kind"]) for f in findings}
        self.assertIn((2, 5, "insulation-low"), kinds)       # 0.25 MΩ
        self.assertIn((4, 5, "not-measured"), kinds)         # L3
        self.assertEqual(findings[0]["table"], 1)
        self.assertEqual(list(findings[0]), ["page", "table", "row", "column", "heading", "kind",
                                             "marker", "message"])
        # Typed values that meet every limit: no findings, exit 0.
        clean = structure_file([("B", 1, 1), ("C1", 13, 1)],
                               [result(1, 1, 3, "004003>999"), result(1, 1, 5, "0060010.5")])
        src = self.path("clean.zrn", clean)
        self.fill(src, self.path("clean-filled.zrn"))
        ok = self.path("ok.zrn")
        r = self.run_ctl("set", self.path("clean-filled.zrn"), "-o", ok, "--page", "3",
                         "--field", "cell:1,2,2", "--value", "B", "--field", "cell:1,2,3",
                         "--value", "16")
        self.assertEqual(r.returncode, 0, r.stderr)
        r = self.run_ctl("check", ok)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn(b"0 findings", r.stdout)
        # A limit from ZARN.INI: U0 = 20 V makes 0.5 Ω too high for B16 (0.25 Ω).
        with open(os.path.join(self.prog, "ZARN.INI"), "ab") as f:
            f.write(b"\r\n[PROTOCOLCHECK]\r\nU0=20\r\n")
        r = self.run_ctl("check", ok)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"Zloop", r.stdout)
        self.assertEqual(r.stderr, b"")
        # Keys that cannot be read are named, and their defaults used (B16 at 230 V: 2.875 Ω).
        ini = os.path.join(self.prog, "ZARN.INI")
        with open(ini, "rb") as f:
            settings = f.read()
        with open(ini, "wb") as f:
            f.write(settings.replace(b"U0=20\r\n", b"U0=400 V\r\nCmin=-1\r\n"))
        r = self.run_ctl("check", ok)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(r.stderr.decode().splitlines(), [
            "zarnctl protocol check: ZARN.INI [PROTOCOLCHECK] U0=400 V cannot be read; 230 is used.",
            "zarnctl protocol check: ZARN.INI [PROTOCOLCHECK] Cmin=-1 cannot be read; 1 is used."])
        # The fill checks too, and says the same.
        r = self.run_ctl("fill", src, "-o", self.path("refilled.zrn"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"zarnctl protocol fill: ZARN.INI [PROTOCOLCHECK] U0=400 V cannot be read; "
                      b"230 is used.\n", r.stderr)

    def test_remembered_defaults_from_zarn_ini(self):
        with open(os.path.join(self.prog, "ZARN.INI"), "ab") as f:
            f.write(b"\r\n[OBJPAGE]\r\nnetwork=TN-S\r\n[BLOKPAGE]\r\ncheck=" + b"1" * 29 + b"\r\n")
        out = self.path("filled.zrn")
        self.fill(self.site, out)
        pages = self.pages(out)
        self.assertEqual(pages[0]["edits"][3], "TN-S")
        self.assertEqual(pages[1]["checks"], "1" * 29)


if __name__ == "__main__":
    unittest.main()
