#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The text export opened by a real spreadsheet: LibreOffice Calc reads what zarnctl export
writes, and every cell lands where the export put it, also for names that hold the column
delimiter, quotes or a leading "=", and no text becomes a formula even where Calc evaluates
formulas.

LibreOffice is run without a display, where its Text Import dialog does not come up. The import
options are the ones that dialog starts with (LibreOffice's defaults: no formula evaluation, no
special-number detection, quoted fields are not forced to text), with the export's column
delimiter, and UTF-8, which the dialog chooses itself for a file that starts with the UTF-8
byte-order mark; one read turns formula evaluation on.

Skipped (exit 77) when LibreOffice (soffice) is not installed."""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ZARNCTL = sys.argv.pop(1)
FIXTURE = sys.argv.pop(1)
SOFFICE = shutil.which("soffice")

COLUMNS = {"tab": "\t", "semicolon": ";"}
ROWS = {"crlf": "\r\n", "cr": "\r", "lf": "\n"}
FORMATS = [("tab", "crlf"), ("semicolon", "lf"), ("tab", "cr"), ("semicolon", "crlf")]
BOM = b"\xef\xbb\xbf"

# Texts a user may type, put where the layout writes them: heading, tree, result line and
# protocol table. Each (line of the fixture, bytes there, bytes put instead).
HOSTILE = [
    (2, b"Elektro Meritve d.o.o.", b"Tab\there"),
    (3, b"Glavna cesta 5", b'"Quoted" hall'),
    (4, b"Tel. 01 234 56 78", b'=HYPERLINK("http://example.invalid";"click me")'),
    (5, b"Footer one", b"=1+1"),
    (8, b"Hi\xc5\xa1a Novak", b"semi;colon"),
    (250, b"Kitchen\t13\t1\t", b'Kit "chen";\t13\t1\t'),
    (294, b"\x02Block 1\x02Kitchen\x026,13", b'\x02Block 1\x02=A1;"x"\tb\x026,13'),
    (399, b"Kitchen", b"=2+3"),
    (400, b"B16", b'B16 "C"'),
]


def trimmed(row):
    """A row without its trailing empty cells (the spreadsheet pads rows to one width)."""
    while row and row[-1] == "":
        row = row[:-1]
    return row


def export_cells(data, col, row):
    """The cells as the common CSV rule reads them: delimiter-separated, a field in double
    quotes may hold the delimiter, a doubled quote is one quote."""
    assert data.startswith(BOM), "the export says it is UTF-8"
    lines = data[len(BOM):].decode("utf-8").split(ROWS[row])
    assert lines[-1] == "", "the export ends with a row delimiter"
    return [trimmed(r) for r in csv.reader(lines[:-1], delimiter=COLUMNS[col], quotechar='"',
                                           strict=True)]


def calc_cells(paths, col, workdir, text_columns, evaluate=False):
    """The files opened as CSV as described above and saved again as comma-separated CSV."""
    formats = "/".join(f"{c}/2" for c in range(1, 21)) if text_columns else ""
    separator = ord(COLUMNS[col])
    # 1 separator, 2 quote, 3 UTF-8, 4 first line, 5 column formats, 6 language,
    # 7 quoted field as text, 8 detect special numbers, 9-12 export only, 13 evaluate formulas
    infilter = (f"Text - txt - csv (StarCalc):{separator},34,76,1,{formats},0,false,false,"
                f"false,false,false,-1,{'true' if evaluate else 'false'}")
    outdir = os.path.join(workdir, f"calc-{col}-{text_columns}-{evaluate}")
    subprocess.run([SOFFICE, "--headless", "--norestore", "--nolockcheck",
                    f"-env:UserInstallation=file://{workdir}/profile",
                    f"--infilter={infilter}",
                    "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1",
                    "--outdir", outdir, *paths],
                   check=True, capture_output=True, timeout=540)
    result = {}
    for path in paths:
        name = os.path.splitext(os.path.basename(path))[0] + ".csv"
        with open(os.path.join(outdir, name), newline="", encoding="utf-8") as f:
            result[path] = [trimmed(r) for r in csv.reader(f)]
    return result


class Spreadsheet(unittest.TestCase):
    def export(self, fixture, tmp, prefix):
        exports = {}
        for col, row in FORMATS:
            path = os.path.join(tmp, f"{prefix}-{col}-{row}.txt")
            out = subprocess.run([ZARNCTL, "export", fixture, "-o", path, "--col", col,
                                  "--row", row], capture_output=True)
            self.assertEqual(out.returncode, 0, out.stderr)
            with open(path, "rb") as f:
                exports[path] = (col, export_cells(f.read(), col, row))
        return exports

    def read_back(self, exports, tmp, text_columns=True, evaluate=False):
        calc = {}
        for col in COLUMNS:
            paths = [p for p, (c, _) in exports.items() if c == col]
            calc.update(calc_cells(paths, col, tmp, text_columns, evaluate))
        return calc

    def hostile(self, tmp):
        with open(FIXTURE, "rb") as f:
            lines = f.read().split(b"\r\n")
        for number, before, after in HOSTILE:
            self.assertEqual(lines[number], before)
            lines[number] = after
        fixture = os.path.join(tmp, "hostile.zrn")
        with open(fixture, "wb") as f:
            f.write(b"\r\n".join(lines))
        return self.export(fixture, tmp, "hostile")

    def test_every_cell_where_the_export_put_it(self):
        with tempfile.TemporaryDirectory() as tmp:
            exports = self.export(FIXTURE, tmp, "site")
            calc = self.read_back(exports, tmp)
            for path, (_, cells) in exports.items():
                with self.subTest(os.path.basename(path)):
                    self.assertEqual(calc[path], cells)
                    self.assertEqual(cells[0], ["Elektro Meritve d.o.o.", "", "Hiša Novak"])
                    self.assertIn(["", "Kitchen"], cells)
                    self.assertIn(["No.", "Place", "Function", "Results", "Parameters"], cells)
                    self.assertIn(["1", "Kitchen", "Insulation-resistance", "Riso > 1999 MΩ",
                                   "Um = 500 V"], cells)
                    self.assertIn(["4", "Garage", "Continuity-200 mA", "PASS"], cells)
                    self.assertIn(["1", "Kitchen", "B16", "16", "1.2", "0.35,0.36", "", "", "",
                                   ">1999", "ok"], cells)
                    self.assertEqual(cells[-1], ["E2", "0.8"])
                    self.assertFalse(any("skipped" in c for r in cells for c in r))

    def test_delimiters_quotes_and_formulas_in_names_stay_in_their_cells(self):
        with tempfile.TemporaryDirectory() as tmp:
            exports = self.hostile(tmp)
            # Text columns, and LibreOffice's own column type guess: "=" stays text in both.
            for text_columns in (True, False):
                calc = self.read_back(exports, tmp, text_columns)
                for path, (_, cells) in exports.items():
                    with self.subTest(os.path.basename(path), text_columns=text_columns):
                        self.assertEqual(cells[0], ["Tab\there", "", "semi;colon"])
                        self.assertEqual(cells[1], ['"Quoted" hall', "", "Kranj"])
                        self.assertEqual(cells[2],
                                         ['\'=HYPERLINK("http://example.invalid";"click me")'])
                        self.assertEqual(cells[3], ["'=1+1"])
                        self.assertIn(["", 'Kit "chen";'], cells)
                        self.assertIn(["1", '\'=A1;"x"\tb', "Insulation-resistance",
                                       "Riso > 1999 MΩ", "Um = 500 V"], cells)
                        self.assertIn(["1", "'=2+3", 'B16 "C"', "16", "1.2", "0.35,0.36",
                                       "", "", "", ">1999", "ok"], cells)
                        if text_columns:
                            self.assertEqual(calc[path], cells)
                        else:
                            for row in (0, 1, 2, 3):
                                self.assertEqual(calc[path][row], cells[row])
                            self.assertIn(cells[cells.index(["", 'Kit "chen";'])], calc[path])

    def test_no_text_becomes_a_formula_where_formulas_are_evaluated(self):
        with tempfile.TemporaryDirectory() as tmp:
            exports = self.hostile(tmp)
            calc = self.read_back(exports, tmp, text_columns=False, evaluate=True)
            for path, (_, cells) in exports.items():
                with self.subTest(os.path.basename(path)):
                    # Every guarded text reads back as written, in its place: nothing was
                    # computed or made a link.
                    guarded = ['\'=HYPERLINK("http://example.invalid";"click me")', "'=1+1",
                               "'=2+3", '\'=A1;"x"\tb']
                    found = 0
                    for row, texts in enumerate(cells):
                        for column, text in enumerate(texts):
                            if text in guarded:
                                found += 1
                                self.assertEqual(calc[path][row][column], text)
                    self.assertGreaterEqual(found, len(guarded))
                    flat = [c for r in calc[path] for c in r]
                    self.assertNotIn("click me", flat)
                    # The measured values are unchanged.
                    self.assertIn("Riso > 1999 MΩ", flat)
                    self.assertIn("Um = 500 V", flat)


if __name__ == "__main__":
    if not SOFFICE:
        print("soffice not found: install libreoffice-calc-nogui to run this test")
        sys.exit(77)
    unittest.main()
