#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zarnctl diff as a user runs it: exit statuses, the table and JSON outputs, and garbage on
every option."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

ZARNCTL = sys.argv.pop(1)
SAMPLES = sys.argv.pop(1)
RICH = os.path.join(SAMPLES, "rich.zrn")


def run(*args):
    return subprocess.run([ZARNCTL, *args], capture_output=True)


def structure(rows, checksum=28374623):
    """A structure file holding result rows (block, block name, element, element name,
    function, R values); the identification is empty, so the checksum is the family's."""
    with open(os.path.join(SAMPLES, "small.zrn"), "rb") as f:
        head = f.read().split(b"*** STRUCTURE DATA\r\n")[0]
    lines = [str(checksum)]
    seen = set()
    for block, bname, element, ename, _, _ in rows:
        if block not in seen:
            seen.add(block)
            lines.append(f"{bname}\t1\t{block}\t")
        if (block, element) not in seen and element:
            seen.add((block, element))
            lines.append(f"{ename}\t13\t{element}\t")
    lines += [""] * 25 + ["*** TABLE DATA", str(len(rows) + 1), "10"] + [""] * 10
    for block, bname, element, ename, function, r in rows:
        lines += ["", f"1\x02{block}\x02{element}", f"001\x02{bname}\x02{ename}\x026,13",
                  f"{function}\x02F", r.replace("\r", "\x02"), "", "", "", "", ""]
    lines += [""] * 25 + ["*** KONEC"]
    return head + b"*** STRUCTURE DATA\r\n" + "\r\n".join(lines).encode() + b"\r\n"


EARLIER = [(1, "Board", 1, "Kitchen", 3, "004003>999"),
           (1, "Board", 2, "Hall", 8, "01201025.0!"),
           (1, "Board", 3, "Bath", 1, "0010010.50"),
           (1, "Board", 4, "Garage", 5, "0060010.80")]
LATER = [(1, "Board", 1, "Kitchen", 3, "004002>999000"),  # the same in kΩ
         (1, "Board", 2, "Hall", 8, "01201024.0"),        # failure fixed
         (1, "Board", 3, "Bath", 1, "0010010.90!"),       # changed, new failure
         (1, "Board", 5, "Attic", 5, "0060011.10")]       # Garage gone, Attic new


class Diff(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def file(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def pair(self):
        return self.file("earlier.zrn", structure(EARLIER)), self.file("later.zrn", structure(LATER))

    def test_same_inspection_exits_0(self):
        out = run("diff", RICH, RICH)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn(b"Summary: 2 unchanged, 0 changed, 0 new, 0 gone;", out.stdout)

    def test_changes_exit_1_with_a_row_per_result_and_the_summary(self):
        earlier, later = self.pair()
        out = run("diff", earlier, later)
        self.assertEqual(out.returncode, 1, out.stderr)
        text = out.stdout.decode()
        self.assertIn("Summary: 1 unchanged, 2 changed, 1 new, 1 gone; 1 new failure, "
                      "1 failure fixed, 0 still failing", text)
        lines = text.splitlines()
        self.assertTrue(any(l.startswith("changed, new failure") and "Board / Bath" in l
                            for l in lines), text)
        self.assertTrue(any(l.startswith("changed, failure fixed") and "Hall" in l
                            for l in lines), text)
        self.assertTrue(any(l.startswith("new") and "Attic" in l for l in lines), text)
        self.assertTrue(any(l.startswith("gone") and "Garage" in l for l in lines), text)
        self.assertTrue(any(l.startswith("unchanged") and "Riso > 999 MΩ" in l
                            and "Riso > 999000 kΩ" in l for l in lines), text)

    def test_json_and_only_changes(self):
        earlier, later = self.pair()
        out = run("diff", earlier, later, "--json", "--only-changes")
        self.assertEqual(out.returncode, 1, out.stderr)
        d = json.loads(out.stdout)
        self.assertEqual(list(d), ["earlier", "later", "tolerance", "summary", "results"])
        self.assertEqual(d["summary"], {"unchanged": 1, "changed": 2, "new": 1, "gone": 1,
                                        "new_failures": 1, "fixed_failures": 1,
                                        "still_failing": 0})
        self.assertEqual([r["status"] for r in d["results"]], ["changed", "changed", "new", "gone"])
        bath = d["results"][1]
        self.assertEqual(bath["place"], ["Board", "Bath"])
        self.assertEqual(bath["failure"], "new failure")
        self.assertEqual(bath["earlier"]["values"], ["R = 0.50 Ω"])
        self.assertEqual(bath["later"], {"row": 3, "values": ["R = 0.90 Ω !"], "fails": True})
        self.assertIsNone(d["results"][3]["later"])
        # Written a result at a time, it is still the one object printed with an indent of 2.
        self.assertEqual(out.stdout.decode(), json.dumps(d, indent=2, ensure_ascii=False) + "\n")
        empty = self.file("nothing.zrn", structure([]))
        out = run("diff", empty, empty, "--json")
        self.assertEqual(out.stdout.decode(),
                         json.dumps(json.loads(out.stdout), indent=2, ensure_ascii=False) + "\n")
        self.assertEqual(json.loads(out.stdout)["results"], [])
        # Names that JSON escapes, and text beyond ASCII, as nlohmann escaped them.
        odd = [(1, 'Bo"ard\\', 1, "Kü\x01che\x7f", 3, "004003>999")]
        out = run("diff", self.file("o1.zrn", structure(odd)),
                  self.file("o2.zrn", structure([odd[0][:5] + ("004003>998",)])), "--json")
        d = json.loads(out.stdout)
        self.assertEqual(d["results"][0]["place"], ['Bo"ard\\', "Kü\x01che\x7f"])
        self.assertEqual(out.stdout.decode(), json.dumps(d, indent=2, ensure_ascii=False) + "\n")

    def test_tolerance_decides_what_changed(self):
        earlier = self.file("a.zrn", structure([(1, "B", 1, "P", 5, "0060011.00")]))
        later = self.file("b.zrn", structure([(1, "B", 1, "P", 5, "0060011.15")]))
        self.assertEqual(run("diff", earlier, later).returncode, 1)
        self.assertEqual(run("diff", earlier, later, "--tolerance", "20").returncode, 0)
        self.assertEqual(run("diff", earlier, later, "--tolerance=15").returncode, 0)
        self.assertEqual(run("diff", earlier, later, "--tolerance", "0").returncode, 1)

    def test_empty_inspection(self):
        empty = self.file("empty.zrn", structure([]))
        earlier, _ = self.pair()
        out = run("diff", empty, earlier, "--json")
        self.assertEqual(out.returncode, 1, out.stderr)
        self.assertEqual(json.loads(out.stdout)["summary"]["new"], 4)
        out = run("diff", empty, empty)
        self.assertEqual(out.returncode, 0, out.stderr)

    def test_garbage_options_are_usage_errors(self):
        earlier, later = self.pair()
        for args in (["--tolerance", "abc"], ["--tolerance", "-5"], ["--tolerance", "1001"],
                     ["--tolerance", ""], ["--tolerance", "10%"], ["--tolerance", "1e3"],
                     ["--tolerance", "99999999999999999999"], ["--tolerance"], ["--bogus"],
                     ["--json=1"], ["-x"]):
            with self.subTest(args=args):
                out = run("diff", earlier, later, *args)
                self.assertEqual(out.returncode, 2, out.stdout)
                self.assertIn(b"Usage: zarnctl diff OLD NEW", out.stderr)
                self.assertEqual(out.stdout, b"")
        for args in ([], [earlier], [earlier, later, later]):
            with self.subTest(args=args):
                self.assertEqual(run("diff", *args).returncode, 2)

    def test_inputs_that_cannot_be_compared_exit_2_with_the_reason(self):
        earlier, _ = self.pair()
        not_structure = self.file("notes.txt", b"hello\r\n")
        other_family = self.file("other.zrn", b"*** INSTAL STRUCTURE v11\r\n17\r\n")
        for other, reason in ((os.path.join(self.dir.name, "missing.zrn"), b"cannot read"),
                              (self.dir.name, b"cannot read"),
                              (not_structure, b"is not a structure file"),
                              (other_family, b"data family 17")):
            with self.subTest(other=other):
                out = run("diff", earlier, other)
                self.assertEqual(out.returncode, 2, out.stdout)
                self.assertIn(reason, out.stderr)
                self.assertEqual(out.stdout, b"")

    def test_an_input_not_read_whole_is_refused_unless_forced(self):
        # Compared, what was not read would show as gone: "4 gone" for a file whose results
        # failed the checksum, exit 1 as if the installation had changed.
        earlier, later = self.pair()
        whole = structure(LATER)
        cases = [(self.file("damaged.zrn", structure(LATER, checksum=1)),
                  b"the results do not match"),
                 (self.file("cut.zrn", whole[:whole.index(b"*** TABLE DATA") + 40]),
                  b"the file ends before its end marker")]
        for damaged, reason in cases:
            for old, new in ((earlier, damaged), (damaged, earlier)):
                with self.subTest(old=old, new=new):
                    out = run("diff", old, new)
                    self.assertEqual(out.returncode, 2, out.stderr)
                    self.assertIn(damaged.encode() + b": " + reason, out.stderr)
                    self.assertIn(damaged.encode() + b" not compared", out.stderr)
                    self.assertIn(b"--force", out.stderr)
                    self.assertEqual(out.stdout, b"")
                    out = run("diff", old, new, "--force")
                    self.assertEqual(out.returncode, 1, out.stderr)
                    self.assertIn(b"warning: " + damaged.encode() + b": " + reason, out.stderr)
                    self.assertIn(damaged.encode() + b" compared anyway (--force)", out.stderr)
                    self.assertIn(b"Summary:", out.stdout)
        # A file read whole is compared as before, --force or not.
        self.assertEqual(run("diff", earlier, later, "--force").returncode, 1)

if __name__ == "__main__":
    unittest.main()
