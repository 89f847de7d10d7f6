#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zarnctl report end to end: a structure received from the simulated instrument is written as
PDF (page count by pdfinfo, texts by pdftotext), page ranges, landscape, printer queues and
option values that make no sense."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ZARNCTL = sys.argv.pop(1)
SIM = sys.argv.pop(1)
DATA = sys.argv.pop(1)
RICH = os.path.join(sys.argv.pop(1), "rich.zrn")
# A fixed report and its pages as an earlier build drew them (a logo, multi-line cells, page
# numbers, comments that wrap and run onto a page of their own).
PAGES = sys.argv.pop(1)
ROWS = 120
COMPARE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts",
                       "compare-pdf-pages.py")


def run(*args, program_dir=None, env=None):
    pre = ["--program-dir", program_dir] if program_dir else []
    return subprocess.run([ZARNCTL, *pre, *args], capture_output=True, text=True, timeout=120,
                          env=env)


# A machine without printers: the print system cannot be reached.
NO_PRINTERS = dict(os.environ, CUPS_SERVER="/nonexistent/zarn-no-cups.sock")


def page_size(pdf):
    return tuple(map(float, re.search(r"Page size:\s+([\d.]+) x ([\d.]+)",
                                      tool("pdfinfo", pdf)).groups()))


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def pages(pdf):
    return int(re.search(r"Pages:\s+(\d+)", tool("pdfinfo", pdf)).group(1))


def text(pdf):
    return tool("pdftotext", "-layout", pdf, "-")


def program_dir(path):
    """A program directory of its own at `path`: the shipped data files, to change at will."""
    os.makedirs(path, exist_ok=True)
    for name in os.listdir(DATA):
        if os.path.isfile(os.path.join(DATA, name)):
            shutil.copy(os.path.join(DATA, name), path)
    return path


def setUpModule():
    global WORK, SITE, PROGRAM
    if not shutil.which("pdfinfo") or not shutil.which("pdftotext"):
        raise unittest.SkipTest("poppler-utils (pdfinfo, pdftotext) are not installed")
    WORK = tempfile.mkdtemp(prefix="zarnctl-report-")
    # A program directory of its own, so the test can set margins.
    PROGRAM = program_dir(os.path.join(WORK, "program"))
    # ROWS results of one place (node 1.1), received as from an instrument.
    records = [{"block": 1, "element": 1, "function": 7,
                "items": [{"letter": "R", "quantity": 1, "unit": 5, "text": f"{i}.5"}]}
               for i in range(1, ROWS + 1)]
    fixture = os.path.join(WORK, "fixture.json")
    with open(fixture, "w") as f:
        json.dump({"type_code": 16, "records": records}, f)
    sim = subprocess.Popen([SIM, "--fixture", fixture, "--once"], stdout=subprocess.PIPE, text=True)
    device = sim.stdout.readline().strip()
    SITE = os.path.join(WORK, "site.zrn")
    out = run("receive", "--port", device, "-o", SITE)
    sim.wait(timeout=30)
    assert out.returncode == 0, out.stderr


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


class Pdf(unittest.TestCase):
    def out(self, name):
        return os.path.join(WORK, name)

    def test_every_row_on_numbered_pages(self):
        pdf = self.out("all.pdf")
        r = run("report", SITE, "--node", "1.1", "-o", pdf)
        self.assertEqual(r.returncode, 0, r.stderr)
        n = pages(pdf)
        self.assertGreaterEqual(n, 2)
        self.assertIn(f"{n} of {n} pages", r.stdout)
        t = text(pdf)
        for expected in ("Operator:", "Results", "R = 1.5", f"R = {ROWS}.5", "-1-", f"-{n}-"):
            self.assertIn(expected, t)
        # The heading row is repeated on every page.
        self.assertEqual(len(re.findall(r"Results", t)), n)

    def test_the_pages_of_a_fixed_report_stay_the_same(self):
        # Without printers the paper is the stand-in A4 at 300 dpi, whatever the machine has;
        # the logo's path in the file is relative to the working folder.
        program = program_dir(self.out("defaults"))
        pdf = self.out("pages.pdf")
        r = subprocess.run([ZARNCTL, "--program-dir", program, "report", "report_pages.zrn",
                            "--node", "1", "-o", pdf], capture_output=True, text=True,
                           timeout=120, cwd=PAGES, env=NO_PRINTERS)
        self.assertEqual(r.returncode, 0, r.stderr)
        if not shutil.which("pdftoppm") or not shutil.which("pdffonts"):
            self.skipTest("poppler-utils (pdftoppm, pdffonts) are not installed")
        reference = os.path.join(PAGES, "report_pages.pdf")
        # The pages were drawn with the fonts that stand in for Courier New and Arial here;
        # a machine that picks other ones draws other pages.
        same = subprocess.run([sys.executable, COMPARE, "--all-pages", "--fonts", reference, pdf],
                              capture_output=True, text=True, timeout=120)
        if same.returncode == 3:
            self.skipTest(same.stdout.strip())
        self.assertEqual(same.returncode, 0, same.stdout + same.stderr)

    def test_page_range(self):
        pdf = self.out("range.pdf")
        r = run("report", SITE, "--node", "1.1", "--pages", "2-2", "-o", pdf)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(pages(pdf), 1)
        t = text(pdf)
        self.assertIn("-2-", t)
        self.assertNotIn("-1-", t)

    def test_landscape(self):
        pdf = self.out("landscape.pdf")
        self.assertEqual(run("report", SITE, "--node", "1.1", "--landscape", "-o", pdf).returncode, 0)
        w, h = page_size(pdf)
        self.assertGreater(w, h)

    def test_a4_in_both_orientations_without_a_printer(self):
        for args, size in (([], (595.0, 842.0)), (["--landscape"], (842.0, 595.0))):
            with self.subTest(args=args):
                pdf = self.out("noprinter.pdf")
                r = run("report", SITE, "--node", "1.1", *args, "-o", pdf, env=NO_PRINTERS)
                self.assertEqual(r.returncode, 0, r.stderr)
                w, h = page_size(pdf)
                self.assertAlmostEqual(w, size[0], delta=1.5)
                self.assertAlmostEqual(h, size[1], delta=1.5)

    def test_paper_for_a_pdf(self):
        # Letter and A5 whatever printer the machine has, turned with --landscape; the
        # title is the file's name without its folders.
        for args, size in ((["--paper", "Letter"], (612.0, 792.0)),
                           (["--paper", "a5"], (420.0, 595.0)),
                           (["--paper", "LETTER", "--landscape"], (792.0, 612.0))):
            with self.subTest(args=args):
                pdf = self.out("paper.pdf")
                r = run("report", SITE, "--node", "1.1", *args, "-o", pdf)
                self.assertEqual(r.returncode, 0, r.stderr)
                w, h = page_size(pdf)
                self.assertAlmostEqual(w, size[0], delta=1.5)
                self.assertAlmostEqual(h, size[1], delta=1.5)
                self.assertRegex(tool("pdfinfo", pdf), r"(?m)^Title:\s+site\.zrn$")

    def test_default_node_is_the_first_root(self):
        pdf = self.out("rich.pdf")
        r = run("report", RICH, "-o", pdf)
        self.assertEqual(r.returncode, 0, r.stderr)
        t = text(pdf)
        self.assertIn("Socket", t)
        self.assertIn("Earth resistance", t)

    def test_bad_margin_setting_writes_nothing(self):
        cases = {
            "no number": ("MarginLeft=wide", "left margin"),
            # Millimetres typed where centimetres belong leave no room to print.
            "no room": ("MarginTop=15\nMarginBottom=15", "top and bottom margins"),
        }
        pdf = self.out("margin.pdf")
        for name, (setting, named) in cases.items():
            with self.subTest(name):
                with open(pdf, "wb") as f:
                    f.write(b"old")
                with open(os.path.join(PROGRAM, "ZARN.INI"), "w") as f:
                    f.write(f"[MARGINS]\n{setting}\n")
                try:
                    r = run("report", SITE, "--node", "1.1", "-o", pdf, program_dir=PROGRAM)
                finally:
                    os.remove(os.path.join(PROGRAM, "ZARN.INI"))
                self.assertEqual(r.returncode, 1)
                self.assertIn(named, r.stderr)
                self.assertIn("MARGINS", r.stderr)
                with open(pdf, "rb") as f:
                    self.assertEqual(f.read(), b"old")

    def test_margins_from_the_settings(self):
        default = self.out("default.pdf")
        self.assertEqual(run("report", SITE, "--node", "1.1", "-o", default).returncode, 0)
        with open(os.path.join(PROGRAM, "ZARN.INI"), "w") as f:
            f.write("[MARGINS]\nMarginTop=8,0\nMarginBottom=8.0\n")
        try:
            pdf = self.out("deep.pdf")
            r = run("report", SITE, "--node", "1.1", "-o", pdf, program_dir=PROGRAM)
        finally:
            os.remove(os.path.join(PROGRAM, "ZARN.INI"))
        self.assertEqual(r.returncode, 0, r.stderr)
        # 8 cm instead of 2.54 cm at top and bottom, with a decimal comma and a point: fewer
        # rows on a page.
        self.assertGreater(pages(pdf), pages(default))

    def test_unwritable_output(self):
        r = run("report", SITE, "-o", os.path.join(WORK, "no", "such", "dir", "x.pdf"))
        self.assertEqual(r.returncode, 1)
        # The target and the system's reason, never a hidden temporary name.
        self.assertIn("cannot write " + os.path.join(WORK, "no", "such", "dir", "x.pdf"), r.stderr)
        self.assertIn("No such file or directory", r.stderr)
        self.assertNotIn(".tmp", r.stderr)


class Options(unittest.TestCase):
    def test_garbage_values_exit_2(self):
        pdf = os.path.join(WORK, "garbage.pdf")
        cases = [
            ["--pages", "3-1", "-o", pdf], ["--pages", "x", "-o", pdf],
            ["--pages", "0-2", "-o", pdf], ["--pages", "2-", "-o", pdf],
            ["--pages", "99-99", "-o", pdf], ["--pages", "-1", "-o", pdf],
            ["--printer", "zarn-test", "--copies", "0"], ["--printer", "zarn-test", "--copies", "abc"],
            ["--printer", "zarn-test", "--copies", "1000"],
            ["--printer", "no-such-queue-here"], ["-o", pdf, "--copies", "2"],
            [], ["-o", pdf, "--printer", "zarn-test"], ["-o", ""],
            ["--node", "a.b", "-o", pdf], ["--bogus", "-o", pdf],
            ["--paper", "A99", "-o", pdf], ["--paper", "", "-o", pdf],
            ["--paper", "A4", "--printer", "zarn-test"],
        ]
        for args in cases:
            with self.subTest(args=args):
                r = run("report", SITE, "--node", "1.1", *args) if "--node" not in args \
                    else run("report", SITE, *args)
                self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                self.assertTrue(r.stderr.strip())
        self.assertFalse(os.path.exists(pdf))

    def test_missing_node_or_file_exit_1(self):
        self.assertEqual(run("report", SITE, "--node", "9", "-o", "x.pdf").returncode, 1)
        self.assertEqual(run("report", os.path.join(WORK, "none.zrn"), "-o", "x.pdf").returncode, 1)


def jobs(queue):
    return subprocess.run(["lpstat", "-W", "all", "-o", queue], capture_output=True,
                          text=True).stdout


class Printer(unittest.TestCase):
    QUEUE = "zarn-test"
    REJECTING = "zarn-test-rejecting"

    def need(self, queue):
        if not shutil.which("lpstat") or subprocess.run(["lpstat", "-p", queue],
                                                        capture_output=True).returncode != 0:
            self.skipTest(f"no CUPS queue {queue} (scripts/cups-test-queue.sh start)")

    def test_a_rejecting_queue_is_an_error(self):
        self.need(self.REJECTING)
        before = jobs(self.REJECTING)
        r = run("report", SITE, "--node", "1.1", "--printer", self.REJECTING)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertNotIn("sent", r.stdout)
        self.assertIn(self.REJECTING, r.stderr)
        self.assertIn("not accept", r.stderr)
        self.assertEqual(jobs(self.REJECTING), before)

    def test_lays_out_for_the_queues_paper(self):
        # A queue that prints on Letter gets Letter pages, and the job is called after the
        # file, not its folders.
        queue = "zarn-test-letter"
        self.need(queue)
        before = set(re.findall(rf"^{queue}-(\d+)", jobs(queue), re.M))
        r = run("report", SITE, "--node", "1.1", "--printer", queue, "--pages", "1-1")
        self.assertEqual(r.returncode, 0, r.stderr)
        after = set(re.findall(rf"^{queue}-(\d+)", jobs(queue), re.M))
        fresh = after - before
        self.assertEqual(len(fresh), 1, jobs(queue))
        job = int(fresh.pop())
        spooled = f"/var/spool/cups/d{job:05d}-001"
        if not os.access(spooled, os.R_OK):
            self.skipTest(f"{spooled} cannot be read (PreserveJobFiles off, or not root)")
        w, h = page_size(spooled)
        self.assertAlmostEqual(w, 612.0, delta=1.5)
        self.assertAlmostEqual(h, 792.0, delta=1.5)
        # The document's title, which is also the job's name.
        self.assertRegex(tool("pdfinfo", spooled), r"(?m)^Title:\s+site\.zrn$")

    def test_prints_on_a_queue(self):
        self.need(self.QUEUE)
        r = run("report", SITE, "--node", "1.1", "--printer", self.QUEUE, "--pages", "1-2",
                "--copies", "2", "--no-collate")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(f"sent 2 of", r.stdout)
        self.assertIn("2 copies", r.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
