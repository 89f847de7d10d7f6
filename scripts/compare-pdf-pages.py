#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Says whether two PDF files show the same pages: a report before and after a change.

Compared: the page count (pdfinfo), the text with its layout (pdftotext -layout), and the
first and last pages (or every page with --all-pages) drawn at low resolution in grey
(pdftoppm -r 30 -gray), pixel by pixel. Two builds that draw the same pages pass even when the
PDF bytes differ (object order, compression, one image object instead of one per page).

    scripts/compare-pdf-pages.py BEFORE.pdf AFTER.pdf [--all-pages] [--tolerance N] [--fonts]

Pages drawn with other fonts differ in every line: with --fonts, two PDFs whose embedded fonts
(pdffonts) differ are not compared (a reference drawn on another machine, whose stand-ins for
Arial and Courier New this one lacks).

Exit status 0 when the pages are the same, 1 when they differ (what differs is printed), 2 when
a tool is missing or a file cannot be read, 3 with --fonts when the fonts differ.
"""
import argparse
import difflib
import re
import subprocess
import sys
import tempfile
from pathlib import Path

DPI = 30


def fail(message):
    """Ends with status 2: the pages could not be compared (not: they differ)."""
    print(f"compare-pdf-pages: {message}", file=sys.stderr)
    sys.exit(2)


def run(args):
    try:
        out = subprocess.run(args, capture_output=True, check=False)
    except FileNotFoundError:
        fail(f"{args[0]} is not installed (poppler-utils)")
    if out.returncode != 0:
        sys.stderr.write(out.stderr.decode(errors="replace"))
        fail(f"{' '.join(args)} failed")
    return out.stdout


def page_count(pdf):
    match = re.search(rb"^Pages:\s+(\d+)", run(["pdfinfo", pdf]), re.M)
    if not match:
        fail(f"no page count in {pdf}")
    return int(match.group(1))


def grey_page(pdf, page, folder):
    """The page as (width, height, bytes) of a grey image at DPI."""
    stem = Path(folder) / f"p{abs(hash((pdf, page)))}"
    run(["pdftoppm", "-r", str(DPI), "-gray", "-f", str(page), "-l", str(page), "-singlefile",
         pdf, str(stem)])
    data = Path(f"{stem}.pgm").read_bytes()
    # Binary PGM: "P5", width, height, maximum, one white-space byte, then the pixels (whose
    # bytes may themselves look like white space).
    header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+\d+\s", data)
    if not header:
        fail(f"pdftoppm gave no grey image for page {page} of {pdf}")
    width, height = int(header[1]), int(header[2])
    pixels = data[header.end():]
    if len(pixels) < width * height:
        fail(f"pdftoppm gave a short image for page {page} of {pdf}")
    return width, height, pixels[: width * height]


def fonts(pdf):
    """The names of the fonts a PDF embeds, sorted."""
    lines = run(["pdffonts", pdf]).decode(errors="replace").splitlines()[2:]
    return sorted(line.split()[0] for line in lines if line.strip())


def compare(before, after, all_pages, tolerance):
    differences = []
    pages = page_count(before), page_count(after)
    if pages[0] != pages[1]:
        differences.append(f"page count: {pages[0]} before, {pages[1]} after")

    text_before = run(["pdftotext", "-layout", before, "-"]).decode(errors="replace")
    text_after = run(["pdftotext", "-layout", after, "-"]).decode(errors="replace")
    if text_before != text_after:
        diff = list(difflib.unified_diff(text_before.splitlines(), text_after.splitlines(),
                                         "before", "after", lineterm="", n=1))
        differences.append("text differs:\n" + "\n".join(diff[:40]))

    count = min(pages)
    chosen = range(1, count + 1) if all_pages else sorted({1, count})
    with tempfile.TemporaryDirectory() as folder:
        for page in chosen:
            if page < 1:
                continue
            a = grey_page(before, page, folder)
            b = grey_page(after, page, folder)
            if a[:2] != b[:2]:
                differences.append(f"page {page}: {a[0]}x{a[1]} before, {b[0]}x{b[1]} after")
                continue
            changed = sum(1 for x, y in zip(a[2], b[2]) if abs(x - y) > tolerance)
            if changed:
                differences.append(f"page {page}: {changed} of {a[0] * a[1]} pixels differ "
                                   f"at {DPI} dpi")
    return pages, list(chosen), differences


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--all-pages", action="store_true", help="draw every page, not only "
                        "the first and the last")
    parser.add_argument("--tolerance", type=int, default=0,
                        help="grey levels a pixel may differ by (default 0)")
    parser.add_argument("--fonts", action="store_true",
                        help="compare only PDFs drawn in the same fonts (exit status 3 if not)")
    args = parser.parse_args()
    for pdf in (args.before, args.after):
        if not Path(pdf).is_file():
            print(f"compare-pdf-pages: {pdf} is no file", file=sys.stderr)
            return 2
    if args.fonts:
        named = fonts(args.before), fonts(args.after)
        if named[0] != named[1]:
            print(f"drawn in other fonts: {named[0]} before, {named[1]} after")
            return 3
    pages, drawn, differences = compare(args.before, args.after, args.all_pages, args.tolerance)
    if differences:
        print("\n".join(differences))
        return 1
    which = "every page" if args.all_pages else "pages " + " and ".join(map(str, drawn))
    print(f"same pages: {pages[0]} pages, the same text, {which} alike at {DPI} dpi")
    return 0


if __name__ == "__main__":
    sys.exit(main())
