#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""zarnctl protocol report end to end: the protocol of a filled and typed-into structure file
written as PDF (every value and a tick for every ticked box, read back by pdftotext), the
inspection report (the protocol then the results, numbered through), a fixed protocol's pages
against the pages an earlier build drew and a changed field changing its page alone, option
values that make no sense, failures that leave the earlier PDF as it was, and a CUPS queue."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ZARNCTL = sys.argv.pop(1)
DATA = sys.argv.pop(1)  # the program's data folder (language files)
PAGES = sys.argv.pop(1)  # tests/data/print: protocol_pages.zrn and the PDF drawn of it
COMPARE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts",
                       "compare-pdf-pages.py")
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
# The received site of the protocol tests (one block, three leaves); that module takes its own
# two arguments as it is read.
_argv, sys.argv = sys.argv, [sys.argv[0], ZARNCTL, DATA]
from zarnctl_protocol_test import SITE, result, structure_file  # noqa: E402
sys.argv = _argv

# A machine without printers: the stand-in A4 paper at 300 dpi, whatever the machine has.
NO_PRINTERS = dict(os.environ, CUPS_SERVER="/nonexistent/zarn-no-cups.sock")
# Block check boxes ticked by the test (the fill leaves the remembered defaults: none).
TICKED = (1, 7, 29)


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def page_count(pdf):
    return int(re.search(r"Pages:\s+(\d+)", tool("pdfinfo", pdf)).group(1))


def pages_text(pdf):
    text = tool("pdftotext", "-layout", pdf, "-").split("\f")
    return text[:-1] if text and not text[-1].strip() else text


def setUpModule():
    global WORK, PROGRAM, TYPED
    for name in ("pdfinfo", "pdftotext"):
        if not shutil.which(name):
            raise unittest.SkipTest("poppler-utils (pdfinfo, pdftotext) are not installed")
    WORK = tempfile.mkdtemp(prefix="zarnctl-protocol-report-")
    PROGRAM = os.path.join(WORK, "prog")
    shutil.copytree(DATA, PROGRAM)
    site = os.path.join(WORK, "site.zrn")
    with open(site, "wb") as f:
        f.write(SITE)
    filled = os.path.join(WORK, "filled.zrn")
    r = ctl("protocol", "fill", site, "-o", filled)
    assert r.returncode == 0, r.stderr
    # Every edit of the object page and the block page typed, and a few boxes ticked.
    args = ["--page", "1"]
    for e in range(1, 15):
        args += ["--field", f"edit:{e}", "--value", f"objval{e}"]
    args += ["--page", "2"]
    for e in range(1, 7):
        args += ["--field", f"edit:{e}", "--value", f"blkval{e}"]
    for b in TICKED:
        args += ["--field", f"check:{b}", "--value", "1"]
    args += ["--page", "3", "--field", "cell:1,2,2", "--value", "typedfuse"]
    TYPED = os.path.join(WORK, "typed.zrn")
    r = ctl("protocol", "set", filled, "-o", TYPED, *args)
    assert r.returncode == 0, r.stderr


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


def ctl(*args, env=None, cwd=None):
    return subprocess.run([ZARNCTL, "--program-dir", PROGRAM, *args], capture_output=True,
                          text=True, timeout=120, env=env, cwd=cwd)


def out(name):
    return os.path.join(WORK, name)


class Pdf(unittest.TestCase):
    def test_every_value_and_a_tick_for_every_ticked_box(self):
        pdf = out("protocol.pdf")
        r = ctl("protocol", "report", TYPED, "-o", pdf)
        self.assertEqual(r.returncode, 0, r.stderr)
        n = page_count(pdf)
        self.assertIn(f"wrote {pdf}: {n} of {n} pages", r.stdout)
        text = "\n".join(pages_text(pdf))
        for value in [f"objval{e}" for e in range(1, 15)] + [f"blkval{e}" for e in range(1, 7)]:
            self.assertIn(value, text)
        # The schedule as filled from the results, and the value typed into it.
        for value in ("L1", "L2", "L3", "0.25", "3.1", "> 999", "typedfuse", "MΩ"):
            self.assertIn(value, text)
        # A tick stands before its box's caption, at the start of the line ("Site X" is the
        # site's name).
        self.assertEqual(len(re.findall(r"(?m)^\s*X\s", text)), len(TICKED))
        # The ticked boxes of the shipped English captions.
        for caption in ("The size of the switch block is adequate",
                        "Conductor connections are sound",
                        "Electrical equipment, devices and wiring comply"):
            self.assertRegex(text, rf"(?m)^\s*X\s+{re.escape(caption)}")
        self.assertRegex(text, r"(?m)^\s*The size of the meter space is adequate")
        # The stamp and the signatures' places.
        for caption in ("Stamp:", "Tested by:", "Responsible person:"):
            self.assertIn(caption, text)

    def test_the_inspection_report_is_the_protocol_then_the_results(self):
        protocol, results, both = out("p.pdf"), out("r.pdf"), out("both.pdf")
        self.assertEqual(ctl("protocol", "report", TYPED, "-o", protocol).returncode, 0)
        self.assertEqual(ctl("report", TYPED, "--node", "1", "-o", results).returncode, 0)
        r = ctl("protocol", "report", TYPED, "--with-results", "--node", "1", "-o", both)
        self.assertEqual(r.returncode, 0, r.stderr)
        p, n = page_count(protocol), page_count(results)
        self.assertEqual(page_count(both), p + n)
        pages = pages_text(both)
        for i, page in enumerate(pages, start=1):
            self.assertIn(f"-{i}-", page)
            self.assertEqual("objval1" in page, i == 1)
        self.assertIn("Results", pages[p])

    def every_board(self, name, structure):
        """The inspection report of `structure` against its protocol and the report of each
        root with results; the number of those roots."""
        protocol, every = out(f"{name}-p.pdf"), out(f"{name}-every.pdf")
        self.assertEqual(ctl("protocol", "report", structure, "-o", protocol).returncode, 0)
        boards = []
        for node in range(1, 100):
            view = ctl("view", structure, "--node", str(node), "--json")
            if view.returncode != 0:
                break
            if not json.loads(view.stdout)["rows"]:
                continue
            pdf = out(f"{name}-r{node}.pdf")
            r = ctl("report", structure, "--node", str(node), "-o", pdf)
            self.assertEqual(r.returncode, 0, r.stderr)
            boards.append((json.loads(ctl("show", structure, "--json").stdout)
                           ["tree"][node - 1]["name"], pdf))
        r = ctl("protocol", "report", structure, "--with-results", "-o", every)
        self.assertEqual(r.returncode, 0, r.stderr)
        p = page_count(protocol)
        self.assertEqual(page_count(every), p + sum(page_count(b) for _, b in boards))

        # Each board's results as they print alone, in the tree's order; only the page
        # numbers run on, and every page of a board's results names the board.
        # The title moves the layout's columns: the words are compared, line by line.
        def unnumbered(page):
            page = re.sub(r"(?m)^\s*-\d+-\s*$", "", page)
            return [" ".join(line.split()) for line in page.splitlines() if line.strip()]

        def untitled(page, board):
            title = re.compile(rf"(?m)^\s*Board: {re.escape(board)}\s*$")
            self.assertRegex(page, title)
            return unnumbered(title.sub("", page, count=1))

        pages = pages_text(every)[p:]
        alone = [(page, name) for name, board in boards for page in pages_text(board)]
        self.assertEqual([untitled(x, name) for x, (_, name) in zip(pages, alone)],
                         [unnumbered(x) for x, _ in alone])
        one = out(f"{name}-one.pdf")
        r = ctl("protocol", "report", structure, "--with-results", "--node", "1", "-o", one)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(page_count(one), p + page_count(boards[0][1]))
        return len(boards)

    def test_the_inspection_report_has_the_results_of_every_board(self):
        # A demonstration site of two blocks, its protocol filled.
        demo = out("demo")
        r = ctl("demo", demo, "--records", "30")
        if r.returncode != 0:
            self.skipTest("zarnctl demo needs zarn-sim beside zarnctl: " + r.stderr.strip())
        filled = out("demo-filled.zrn")
        r = ctl("protocol", "fill", os.path.join(demo, "demo.zrn"), "-o", filled)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertGreaterEqual(self.every_board("demo", filled), 2)

    def test_boards_without_results_print_no_page(self):
        # rich.zrn has three roots, two of them without results.
        rich = os.path.join(PAGES, "..", "structfile", "rich.zrn")
        self.assertEqual(self.every_board("rich", rich), 1)

    def test_findings_are_printed_unless_left_out(self):
        # The typed site's checks find a low Riso on L1, among others.
        def text(*extra, env=None):
            pdf = out("findings.pdf")
            r = ctl("protocol", "report", TYPED, "-o", pdf, *extra, env=env)
            self.assertEqual(r.returncode, 0, r.stderr)
            return "\n".join(pages_text(pdf))

        # What `protocol check` finds is what the print marks and lists.
        r = ctl("protocol", "check", TYPED, "--json")
        findings = json.loads(r.stdout)["findings"]
        self.assertTrue(findings, r.stdout + r.stderr)
        shown = text()
        self.assertIn("Schedule of test results", shown)
        self.assertIn("RCD tests", shown)
        self.assertRegex(shown, r"0\.25 !")
        self.assertIn(f"Findings of the checks: {len(findings)}", shown)
        for f in findings:
            self.assertRegex(shown, rf"(?m)^\s*{re.escape(f['marker'])}\s+"
                                    rf"{re.escape(f['message'][:40])}")
        bare = text("--no-findings")
        self.assertNotIn("Findings of the checks", bare)
        self.assertNotRegex(bare, r"(?m)(^|\s)!(\s|$)")
        self.assertIn("0.25", bare)
        # The setting of the desktop's switch holds for zarnctl too; --findings overrides it.
        settings = os.path.join(PROGRAM, "ZARN.INI")
        with open(settings, "w") as f:
            f.write("[MARGINS]\nPrintFindings=0\n")
        try:
            self.assertNotIn("Findings of the checks", text())
            self.assertIn(f"Findings of the checks: {len(findings)}", text("--findings"))
        finally:
            os.remove(settings)

    def test_a_fixed_protocol_draws_the_same_pages(self):
        # The reference was drawn without printers; the logo and picture paths in the file
        # are relative to tests/data/print.
        pdf = out("pages.pdf")
        r = ctl("protocol", "report", "protocol_pages.zrn", "-o", pdf, env=NO_PRINTERS,
                cwd=PAGES)
        self.assertEqual(r.returncode, 0, r.stderr)
        reference = os.path.join(PAGES, "protocol_pages.pdf")
        if not shutil.which("pdftoppm") or not shutil.which("pdffonts"):
            self.skipTest("poppler-utils (pdftoppm, pdffonts) are not installed")
        # The pages were drawn with the fonts that stand in for Arial there; a machine that
        # picks other ones draws other pages.
        same = subprocess.run([sys.executable, COMPARE, "--all-pages", "--fonts", reference, pdf],
                              capture_output=True, text=True, timeout=120)
        if same.returncode == 3:
            self.skipTest(same.stdout.strip())
        self.assertEqual(same.returncode, 0, same.stdout + same.stderr)

    def test_a_changed_field_changes_its_page_alone(self):
        if not shutil.which("pdfseparate") or not shutil.which("pdftoppm"):
            self.skipTest("poppler-utils (pdfseparate, pdftoppm) are not installed")
        before, after = out("before.pdf"), out("after.pdf")
        changed = out("changed.zrn")
        r = ctl("protocol", "set", TYPED, "-o", changed, "--page", "2", "--field", "check:2",
                "--value", "1")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(ctl("protocol", "report", TYPED, "-o", before).returncode, 0)
        self.assertEqual(ctl("protocol", "report", changed, "-o", after).returncode, 0)
        # The title is the file's name: both are called alike.
        count = page_count(before)
        self.assertEqual(page_count(after), count)
        differing = []
        for n in range(1, count + 1):
            a, b = out(f"b{n}.pdf"), out(f"a{n}.pdf")
            tool("pdfseparate", "-f", str(n), "-l", str(n), before, a)
            tool("pdfseparate", "-f", str(n), "-l", str(n), after, b)
            same = subprocess.run([sys.executable, COMPARE, "--all-pages", a, b],
                                  capture_output=True, text=True, timeout=120)
            self.assertIn(same.returncode, (0, 1), same.stderr)
            if same.returncode == 1:
                differing.append(n)
        # The block page is page 2 (the object page fits on one).
        self.assertEqual(differing, [2])


class Errors(unittest.TestCase):
    def setUp(self):
        self.pdf = out("earlier.pdf")
        with open(self.pdf, "wb") as f:
            f.write(b"earlier bytes")

    def assertEarlierKept(self):
        with open(self.pdf, "rb") as f:
            self.assertEqual(f.read(), b"earlier bytes")
        self.assertEqual(sorted(n for n in os.listdir(WORK) if n.startswith("earlier")),
                         ["earlier.pdf"])

    def test_garbage_options_exit_2_and_write_nothing(self):
        cases = [
            [],
            [TYPED],                                      # neither -o nor --printer
            [TYPED, "-o", self.pdf, "--printer", "zarn-test"],
            [TYPED, "-o", TYPED],                         # OUT is FILE
            [TYPED, "-o", ""],
            [TYPED, "-o", self.pdf, "--pages", "x"],
            [TYPED, "-o", self.pdf, "--pages", "3-1"],
            [TYPED, "-o", self.pdf, "--pages", "0-1"],
            [TYPED, "-o", self.pdf, "--pages", "1-999"],   # beyond the last page
            [TYPED, "-o", self.pdf, "--paper", "Z9"],
            [TYPED, "-o", self.pdf, "--copies", "2"],      # copies are for a printer
            [TYPED, "-o", self.pdf, "--node", "1"],        # a node without --with-results
            [TYPED, "-o", self.pdf, "--with-results=1"],
            [TYPED, "-o", self.pdf, "--findings", "--no-findings"],
            [TYPED, "-o", self.pdf, "--no-findings=1"],
            [TYPED, "-o", self.pdf, "--bogus"],
            [TYPED, TYPED, "-o", self.pdf],
            [TYPED, "--printer", "no-such-queue-zarn"],
            [TYPED, "--printer", "zarn-test", "--copies", "0"],
            [TYPED, "--printer", "zarn-test", "--paper", "A4"],
        ]
        for args in cases:
            with self.subTest(args=args):
                r = ctl("protocol", "report", *args)
                self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                self.assertTrue(r.stderr.strip())
                self.assertEarlierKept()
        with open(TYPED, "rb") as f:
            self.assertTrue(f.read().startswith(b"*** INSTAL STRUCTURE"))

    def test_failures_exit_1_and_leave_the_earlier_pdf(self):
        site = out("site-only.zrn")
        with open(site, "wb") as f:
            f.write(SITE)
        r = ctl("protocol", "report", site, "-o", self.pdf)
        self.assertEqual(r.returncode, 1)
        self.assertIn("no protocol pages", r.stderr)
        self.assertEarlierKept()
        r = ctl("protocol", "report", out("missing.zrn"), "-o", self.pdf)
        self.assertEqual(r.returncode, 1)
        self.assertEarlierKept()
        # Margins that leave no room are the settings' fault, named as such.
        ini = os.path.join(PROGRAM, "ZARN.INI")
        with open(ini, "w") as f:
            f.write("[MARGINS]\nMarginTop=15\nMarginBottom=15\n")
        try:
            r = ctl("protocol", "report", TYPED, "-o", self.pdf)
        finally:
            os.remove(ini)
        self.assertEqual(r.returncode, 1)
        self.assertIn("MARGINS", r.stderr)
        self.assertEarlierKept()
        # A folder where the PDF would go, and a PDF inside a file.
        for target in (WORK, os.path.join(TYPED, "out.pdf")):
            with self.subTest(target=target):
                r = ctl("protocol", "report", TYPED, "-o", target)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(target, r.stderr)


class Printer(unittest.TestCase):
    QUEUE = "zarn-test"

    def test_prints_on_a_cups_queue(self):
        if not shutil.which("lpstat") or subprocess.run(["lpstat", "-p", self.QUEUE],
                                                        capture_output=True).returncode != 0:
            self.skipTest(f"no CUPS queue {self.QUEUE} (scripts/cups-test-queue.sh start)")

        def ids():
            listed = subprocess.run(["lpstat", "-W", "all", "-o", self.QUEUE],
                                    capture_output=True, text=True).stdout
            return set(int(n) for n in re.findall(rf"^{self.QUEUE}-(\d+)", listed, re.M))

        before = ids()
        r = ctl("protocol", "report", TYPED, "--with-results", "--printer", self.QUEUE)
        self.assertEqual(r.returncode, 0, r.stderr)
        fresh = ids() - before
        self.assertEqual(len(fresh), 1)
        job = fresh.pop()
        self.assertRegex(r.stdout, rf"sent (\d+) of \1 pages to {self.QUEUE}")
        # What the queue received: the job's document, kept by the scheduler.
        spooled = f"/var/spool/cups/d{job:05d}-001"
        # The scheduler holds the document once it has taken the job, before zarnctl ends.
        self.assertTrue(os.path.exists(spooled), f"{spooled} is missing (PreserveJobFiles off?)")
        text = tool("pdftotext", "-layout", spooled, "-")
        for value in ("objval1", "objval14", "blkval6", "typedfuse", "Results"):
            self.assertIn(value, text)
        sent = int(re.search(r"sent (\d+)", r.stdout).group(1))
        self.assertEqual(page_count(spooled), sent)


# Names with letters of both code pages and one of neither: a name the code page cannot hold is
# kept as UTF-8, as the desktop keeps it when it is typed.
NAMES = ("Küche ä", "Straße", "Bad Ω", "Terasa č")


def accented_site(code_page):
    def stored(name):
        try:
            return name.encode(code_page).decode("latin-1")
        except UnicodeEncodeError:
            return name.encode("utf-8").decode("latin-1")

    nodes = [(stored("Verteiler ä"), 1, 1)] + [(stored(n), 13, e + 1) for e, n in enumerate(NAMES)]
    rows = [result(1, 1, 3, "0040030.2", p="005005500"),  # below the limit at 500 V
            result(1, 1, 5, "0060010.4"), result(1, 3, 3, "004003>999"),
            result(1, 3, 5, "006001OVER"),  # an open loop
            result(1, 4, 3, "004003>999"), result(1, 4, 1, "001001OVER")]  # no continuity
    return structure_file(nodes, rows).decode().encode("latin-1")


class Languages(unittest.TestCase):
    """A German and a Slovenian fill, check and print of a board whose circuits are named
    with accents: every message in the words of the language, every name whole."""
    CASES = {
        "German": (3, "cp1252", "Die Füllung hat 1 Messwert(e) durch die Ergebnisse ersetzt:",
                   "Befunde der Prüfungen", "Zschleife",
                   ["Stromkreis Küche ä: Riso 0,2 MΩ liegt unter 1 MΩ, dem Grenzwert bei 500 V "
                    "Prüfspannung",
                    "Stromkreis Straße: nicht gemessen (kein Isolationswiderstand)",
                    "Stromkreis Bad Ω: Zloop über dem Messbereich",
                    "Stromkreis Terasa č: R LOW über dem Messbereich"]),
        "Slovenian": (2, "cp1250",
                      "Izpolnjevanje je 1 izmerjenih vrednosti zamenjalo z rezultati:",
                      "Ugotovitve preverjanj", "Zzanke",
                      ["Tokokrog Küche ä: Riso 0,2 MΩ je pod 1 MΩ, mejo pri preskusni napetosti "
                       "500 V",
                       "Tokokrog Straße: ni izmerjeno (ni izolacijske upornosti)",
                       "Tokokrog Bad Ω: Zloop nad merilnim območjem",
                       "Tokokrog Terasa č: R LOW nad merilnim območjem"]),
    }

    def run_in(self, program, *args):
        return subprocess.run([ZARNCTL, "--program-dir", program, *args], capture_output=True,
                              timeout=120)

    def program(self, language):
        folder = out(f"prog-{language}")
        if not os.path.isdir(folder):
            shutil.copytree(DATA, folder)
        with open(os.path.join(folder, "ZARN.INI"), "w") as f:
            f.write(f"[SETUP]\nLanguage={language}\n")
        return folder

    def test_fill_check_and_print_speak_the_language_with_every_name_whole(self):
        for name, (language, code_page, replaced, heading, zloop, messages) in self.CASES.items():
            with self.subTest(name):
                program = self.program(language)
                site = out(f"accents-{name}.zrn")
                with open(site, "wb") as f:
                    f.write(accented_site(code_page))
                filled, typed, again = (out(f"{s}-{name}.zrn") for s in ("filled", "typed", "again"))
                r = self.run_in(program, "protocol", "fill", site, "-o", filled)
                self.assertEqual(r.returncode, 0, r.stderr)
                # The fill's message: a value typed over the results' is replaced and named.
                r = self.run_in(program, "protocol", "set", filled, "-o", typed, "--page", "3",
                                "--field", "cell:1,2,5", "--value", "9,9")
                self.assertEqual(r.returncode, 0, r.stderr)
                r = self.run_in(program, "protocol", "fill", typed, "-o", again)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr.decode().splitlines(),
                                 [replaced, "Verteiler ä / Küche ä, Riso: 9,9 → 0,2"])
                # The checks, on the terminal and as JSON.
                r = self.run_in(program, "protocol", "check", again, "--json")
                found = [f["message"] for f in json.loads(r.stdout)["findings"]]
                for m in messages:
                    self.assertIn(m, found)
                r = self.run_in(program, "protocol", "check", again)
                text = r.stdout.decode()
                for m in messages:
                    self.assertIn(m, text)
                # The printed protocol: the names, the headings of the language in use, the
                # findings listed.
                pdf = out(f"accents-{name}.pdf")
                r = self.run_in(program, "protocol", "report", again, "-o", pdf)
                self.assertEqual(r.returncode, 0, r.stderr)
                printed = "\n".join(pages_text(pdf))
                for word in NAMES + (heading, zloop):
                    self.assertIn(word, printed)
                squeezed = re.sub(r"\s+", " ", printed)
                for m in messages:
                    self.assertIn(m[:40], squeezed)
                for garbled in ("Ã", "Î", "Å", "\ufffd"):
                    self.assertNotIn(garbled, printed + text + "".join(found))

    def test_a_refill_that_brings_nothing_new_changes_no_byte(self):
        # Filled in English, filled again in German: "0.2" stays "0.2", the file is the same.
        english, german = self.program(1), self.program(3)
        site = out("refill.zrn")
        with open(site, "wb") as f:
            f.write(accented_site("cp1252"))
        first, second = out("refill-en.zrn"), out("refill-de.zrn")
        self.assertEqual(self.run_in(english, "protocol", "fill", site, "-o", first).returncode, 0)
        r = self.run_in(german, "protocol", "fill", first, "-o", second)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, b"")
        with open(first, "rb") as a, open(second, "rb") as b:
            self.assertEqual(a.read(), b.read())


if __name__ == "__main__":
    unittest.main(verbosity=2)
